// One guest program runs a table of RX functions, good and failing, and writes down after
// each what the registers say (RXCS, RXDB, the error code or the RX211's extended status)
// and what DMA moved; it runs in SIMH's pdp11 (an 11/40 with 64 KiB) and in zq on the same
// images, and the two records must be the same word for word.
//
// Left out of the table because the two differ on purpose: the RX211's function, drive,
// density and address bits, which SIMH reads back in RXCS and DEC's controller does not;
// a bit of RXES (an error, deleted data) that SIMH keeps into a later fill, empty or RX11
// function 4, where zq starts each function but the status reads without them;
// memory from 160000 up, which is SIMH's 64 KiB and not zq's 56 KiB; set density on a
// write-locked drive, which SIMH erases anyway; INIT with drive 0 empty, an error in SIMH
// and none in zq (RT-11's handlers could not reach drive 1 otherwise).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"
#include "host_files.h"
#include "processor.h"
#include "rx_controller.h"
#include "scratch_folder.h"
#include "shared_folder.h"
#include "simh_record.h"

namespace {

namespace fs = std::filesystem;
using namespace zq::dec;

constexpr uint16_t kResults = 020000;  // the record, then the DMA buffers
constexpr uint16_t kResultsEnd = 022000;

// One step of the table, four words in the program: a kind (1 sector function with sector
// and track, 2 DMA function with word count and bus address, or set density with its key,
// 3 function alone, 4 RX11 fill of 128 bytes, 5 RX11 empty with the sum of its bytes), the
// RXCS word that starts it and its two values.
struct Step {
  int kind;
  uint16_t csr;
  uint16_t a = 0, b = 0;
};

std::string program(bool rx211, const std::vector<Step>& steps) {
  std::ostringstream s;
  s << "RXCS = 177170\nRXDB = 177172\nRX211 = " << (rx211 ? 1 : 0) << "\n"
    << R"(
	. = 1000
START:	MOV	#START,SP
	MOV	#20000,R5	; the record
	MOV	#STEPS,R4
	JSR	PC,WDONE	; the INIT of the start
NEXT:	MOV	(R4)+,R0	; the step's kind
	BEQ	END
	MOV	(R4)+,R1	; its RXCS word
	DEC	R0
	BEQ	SECTOR
	DEC	R0
	BEQ	DMA
	DEC	R0
	BEQ	ALONE
	DEC	R0
	BEQ	FILL
	BR	EMPTY
SECTOR:
DMA:	MOV	R1,@#RXCS
	JSR	PC,WTR
	BCS	8$
	MOV	(R4)+,@#RXDB	; sector, word count or key
	JSR	PC,WTR
	BCS	9$
	MOV	(R4)+,@#RXDB	; track, or bus address
	BR	RECORD
8$:	TST	(R4)+		; the function ended before it took them
9$:	TST	(R4)+
	BR	RECORD
ALONE:	CMP	(R4)+,(R4)+	; a step without values
	MOV	R1,@#RXCS
	BR	RECORD
FILL:	CMP	(R4)+,(R4)+
	MOV	R1,@#RXCS
	MOV	#7,R2
1$:	JSR	PC,WTR
	BCS	RECORD
	MOVB	R2,@#RXDB
	ADD	#35,R2
	BR	1$
EMPTY:	CMP	(R4)+,(R4)+
	MOV	R1,@#RXCS
	CLR	R2
1$:	JSR	PC,WTR
	BCS	2$
	MOVB	@#RXDB,R3
	BIC	#177400,R3
	ADD	R3,R2
	ROL	R2
	ADC	R2
	BR	1$
2$:	MOV	R2,(R5)+
RECORD:	JSR	PC,WDONE
	MOV	@#RXCS,R0
	BIC	#073437,R0	; ERR, RX02, TR, IE, DONE
	MOV	R0,(R5)+
	MOV	@#RXDB,(R5)+
	TST	#RX211
	BNE	3$
	MOV	#17,@#RXCS	; read error code
	JSR	PC,WDONE
	MOV	@#RXDB,(R5)+
	BR	NEXT
3$:	MOV	#17,@#RXCS	; read extended status
	JSR	PC,WTR
	MOV	#ESTAT,@#RXDB
	JSR	PC,WDONE
	MOV	ESTAT,(R5)+
	MOV	ESTAT+2,(R5)+
	MOV	ESTAT+4,(R5)+
	MOV	ESTAT+6,(R5)+
	BR	NEXT
; TR (C clear) or DONE without TR (C set).
WTR:	BITB	#240,@#RXCS
	BEQ	WTR
	TSTB	@#RXCS
	BMI	1$
	SEC
	RTS	PC
1$:	CLC
	RTS	PC
WDONE:	BIT	#40,@#RXCS
	BEQ	WDONE
	RTS	PC
END:	HALT
ESTAT:	.BLKW	4
STEPS:
)";
  for (const Step& step : steps) s << "\t.WORD\t" << step.kind << "," << std::oct << step.csr << "," << step.a << "," << step.b << std::dec << "\n";
  s << "\t.WORD\t0\n\t.END\tSTART\n";
  return s.str();
}

std::vector<uint8_t> imageOf(RxDensity density) {
  std::vector<uint8_t> bytes(rxImageBytes(density));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 5 + i / 256);
  return bytes;
}

class RxSimhAgreement : public ::testing::Test {
 protected:
  // The record of the program in SIMH, by address.
  std::vector<uint16_t> inSimh(bool rx211, const pdp11asm::Assembly& a) {
    const std::string setup =
        rx211 ? "set rx disabled\nset ry enabled\nset ry0 double\nset ry1 single\n"
                "attach ry0 drive0.dsk\nattach ry1 drive1.dsk\nset ry1 locked\nd ry stop_ioe 0\n"
              : "set ry disabled\nset rx enabled\nattach rx0 drive0.dsk\nattach rx1 drive1.dsk\n"
                "set rx1 locked\nd rx stop_ioe 0\n";
    return dectest::recordInSimh(dir_.path(), setup, a, kResults, kResultsEnd);
  }

  // The record of the program in zq, on copies of the same images.
  std::vector<uint16_t> inZq(bool rx211, const pdp11asm::Assembly& a) {
    zq::initialiseProcessor();
    RxController rx(rx211 ? RxModel::rx211 : RxModel::rx11);
    rx.attachToBus();
    for (int unit = 0; unit < 2; ++unit) {
      const fs::path copy = dir_ / ("zq" + std::to_string(unit) + ".dsk");
      fs::copy_file(dir_ / ("drive" + std::to_string(unit) + ".dsk"), copy,
                    fs::copy_options::overwrite_existing);
      if (unit == 1) fs::permissions(copy, fs::perms::owner_read);
      const char* failure = nullptr;
      EXPECT_EQ(rx.attachDrive(unit, DriveImage::open(copy.string(), failure)), "");
    }
    return dectest::recordInZq(a, kResults, kResultsEnd);
  }

  void agree(bool rx211, const std::vector<Step>& steps) {
    KIT_NEED_TOOL(std::system("command -v pdp11 >/dev/null 2>&1") == 0,
                  "pdp11 (SIMH, Debian package simh) is not on PATH");
    kittest::writeBytes(dir_ / "drive0.dsk", imageOf(rx211 ? RxDensity::double_ : RxDensity::single));
    kittest::writeBytes(dir_ / "drive1.dsk", imageOf(RxDensity::single));
    const pdp11asm::Assembly a = pdp11asm::assembleOrThrow(program(rx211, steps));
    const std::vector<uint16_t> zqRecord = inZq(rx211, a);
    const std::vector<uint16_t> simhRecord = inSimh(rx211, a);
    ASSERT_EQ(simhRecord.size(), zqRecord.size());
    for (size_t i = 0; i < zqRecord.size(); ++i)
      EXPECT_EQ(zqRecord[i], simhRecord[i])
          << std::oct << "word at " << kResults + 2 * i << ": zq " << zqRecord[i] << ", SIMH " << simhRecord[i];
    EXPECT_NE(zqRecord[0], 0);  // the program did write its record
  }

  kittest::ScratchFolder dir_{"rx-simh"};
};

TEST_F(RxSimhAgreement, Rx11) {
  agree(false, {
                   {1, 0007, 1, 1},     // read track 1 sector 1
                   {5, 0003},           // empty it
                   {1, 0007, 1, 77},    // track past 76
                   {1, 0007, 0, 3},     // sector 0
                   {1, 0007, 27, 3},    // sector 27
                   {4, 0001},           // fill 128 bytes
                   {1, 0005, 5, 5},     // write them
                   {1, 0007, 5, 5},     // read them back
                   {5, 0003},
                   {1, 0025, 5, 5},     // write to the write-locked drive 1
                   {1, 0027, 26, 76},   // read drive 1's last sector
                   {5, 0003},
                   {3, 0011},           // function 4, none on the RX11
                   {1, 0015, 6, 6},     // write deleted data
                   {3, 0013},           // read status
                   {3, 0040000},        // INIT
               });
}

TEST_F(RxSimhAgreement, Rx211) {
  agree(true, {
                  {1, 0407, 1, 1},           // read, double density
                  {2, 0403, 128, 021000},    // empty a whole sector
                  {1, 0007, 1, 1},           // single density on the double diskette
                  {1, 0427, 1, 1},           // double density on drive 1's single one
                  {1, 0027, 26, 76},         // single density there
                  {2, 0003, 64, 021400},     // empty it
                  {1, 0407, 1, 77},          // track past 76
                  {1, 0407, 0, 1},           // sector 0
                  {2, 0403, 129, 021000},    // word count past the sector
                  {1, 0407, 2, 2},
                  {2, 0401, 3, 021400},      // fill three words
                  {1, 0405, 5, 5},           // write them
                  {1, 0407, 5, 5},           // read them back
                  {2, 0403, 128, 021000},
                  {1, 0025, 5, 5},           // write to the write-locked drive
                  {1, 0407, 2, 2},
                  {2, 0403 | 010000, 1, 0},  // DMA above 64 KiB
                  {1, 0407, 2, 2},
                  {3, 0013},                 // read status
                  {2, 0411, 0110, 0},        // set density with a wrong key
                  {3, 0040000},              // INIT
              });
}

}  // namespace
