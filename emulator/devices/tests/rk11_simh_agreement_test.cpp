// One guest program runs a table of RK11 functions, good and failing, and writes down after
// each what the registers say (RKCS, RKER, RKWC, RKBA, RKDA, RKDS without its sector
// counter) and two words of the buffer; it runs in SIMH's pdp11 (an 11/40) and in zq on the
// same images, and the two records must be the same word for word.
//
// Left out because the two differ on purpose: a drive not given (SIMH has all eight, zq
// only those on the command line), memory from 160000 up (SIMH's 64 KiB, zq's 56 KiB), the
// sector counter (random in SIMH), and the words of a format read, which SIMH 3.8 gives as
// the bare cylinder number and zq, as DEC's controller and later SIMH, in RKDA's bits 12-5.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"
#include "controller_test_support.h"
#include "processor.h"
#include "rk11.h"
#include "shared_folder.h"
#include "simh_record.h"

namespace {

namespace fs = std::filesystem;
using zq::dec::Rk11;

constexpr uint16_t kResults = 020000;
constexpr uint16_t kResultsEnd = 022000;

// A step: the RKCS word that starts it (function and GO, perhaps FMT, SSE), RKDA, RKBA,
// RKWC. Each starts after a control reset; seeks and drive resets are waited for to their
// search complete.
struct Step {
  uint16_t cs, da, ba, wc;
};

constexpr uint16_t da(int drive, int cylinder, int surface, int sector) {
  return uint16_t(drive << 13 | cylinder << 5 | surface << 4 | sector);
}

std::string program(const std::vector<Step>& steps) {
  std::ostringstream s;
  s << R"(
RKDS = 177400
RKER = 177402
RKCS = 177404
RKWC = 177406
RKBA = 177410
RKDA = 177412
	. = 1000
START:	MOV	#START,SP
	MOV	#20000,R5
	MOV	#STEPS,R4
NEXT:	MOV	(R4)+,R3
	BEQ	END
	MOV	#125252,@#10000
	MOV	#125252,@#10006
	MOV	#1,@#RKCS	; control reset
1$:	TSTB	@#RKCS
	BPL	1$
	MOV	(R4)+,@#RKDA
	MOV	(R4)+,@#RKBA
	MOV	(R4)+,@#RKWC
	MOV	R3,@#RKCS
2$:	TSTB	@#RKCS
	BPL	2$
	MOV	R3,R0
	BIC	#177761,R0
	CMP	R0,#10		; seek
	BEQ	3$
	CMP	R0,#14		; drive reset
	BNE	4$
3$:	TST	@#RKCS		; not after an error
	BMI	4$
	BIT	#20000,@#RKCS
	BEQ	3$
4$:	MOV	@#RKCS,(R5)+
	MOV	@#RKER,(R5)+
	MOV	@#RKWC,(R5)+
	MOV	@#RKBA,(R5)+
	MOV	@#RKDA,(R5)+
	MOV	@#RKDS,R0
	BIC	#37,R0		; the sector counter and on-sector
	MOV	R0,(R5)+
	MOV	@#10000,(R5)+
	MOV	@#10006,(R5)+
	BR	NEXT
END:	HALT
	. = 4000
DATA:	.WORD	123456,154321,11111,22222
STEPS:
)";
  for (const Step& step : steps)
    s << "\t.WORD\t" << std::oct << step.cs << "," << step.da << "," << step.ba << "," << step.wc
      << std::dec << "\n";
  s << "\t.WORD\t0\n\t.END\tSTART\n";
  return s.str();
}

class Rk11SimhAgreement : public dectest::ControllerTest {
 protected:
  std::vector<uint16_t> inSimh(const pdp11asm::Assembly& a) {
    return dectest::recordInSimh(dir_.path(),
                                 "attach rk0 simh0.dsk\nattach -r rk1 simh1.dsk\nd rk stop_ioe 0\n",
                                 a, kResults, kResultsEnd);
  }

  std::vector<uint16_t> inZq(const pdp11asm::Assembly& a) {
    zq::initialiseProcessor();
    Rk11 rk;
    rk.attachToBus();
    EXPECT_EQ(rk.attachDrive(0, open(dir_ / "zq0.dsk")), "");
    EXPECT_EQ(rk.attachDrive(1, open(dir_ / "zq1.dsk")), "");
    rk.attachDriveWithoutPack(2);
    return dectest::recordInZq(a, kResults, kResultsEnd);
  }
};

TEST_F(Rk11SimhAgreement, FunctionsAndErrors) {
  KIT_NEED_TOOL(std::system("command -v pdp11 >/dev/null 2>&1") == 0,
                "pdp11 (SIMH, Debian package simh) is not on PATH");
  makeImage("simh0.dsk", Rk11::kImageBytes);
  makeImage("simh1.dsk", Rk11::kImageBytes, true);
  makeImage("zq0.dsk", Rk11::kImageBytes);
  makeImage("zq1.dsk", Rk11::kImageBytes, true);
  constexpr uint16_t kRead = 05, kWrite = 03, kWriteCheck = 07, kSeek = 011, kReadCheck = 013,
                     kDriveReset = 015, kWriteLock = 017, kFormat = 02000, kStopOnSoft = 0400;
  const pdp11asm::Assembly a = pdp11asm::assembleOrThrow(program({
      {kRead, da(0, 0, 0, 5), 010000, uint16_t(-256)},
      {kRead, da(0, 7, 1, 11), 010000, uint16_t(-512)},     // across surface and cylinder
      {kRead, da(0, 1, 0, 0), 010000, uint16_t(-3)},        // an odd word count
      {kRead, da(0, 202, 1, 11), 010000, uint16_t(-512)},   // past the last block
      {kRead, da(0, 203, 0, 0), 010000, uint16_t(-256)},    // no cylinder 203
      {kRead, da(0, 0, 0, 12), 010000, uint16_t(-256)},     // no sector 12
      {kRead, da(2, 0, 0, 0), 010000, uint16_t(-256)},      // a drive without a pack
      {kWrite, da(1, 0, 0, 0), 04000, uint16_t(-256)},     // the write-locked drive
      {kReadCheck, da(0, 0, 0, 3), 010000, uint16_t(-256)},
      {kSeek | kFormat, da(0, 0, 0, 0), 03000, 0},         // programming error
      {kWrite, da(0, 3, 0, 2), 04000, uint16_t(-3)},       // three words, zeros after
      {kRead, da(0, 3, 0, 2), 010000, uint16_t(-256)},
      {kWriteCheck, da(0, 3, 0, 2), 04000, uint16_t(-3)},  // equal
      {kWriteCheck, da(0, 3, 0, 2), 04002, uint16_t(-3)},  // different: a soft error
      {kWriteCheck | kStopOnSoft, da(0, 3, 0, 2), 04002, uint16_t(-3)},
      {kSeek, da(0, 100, 1, 0), 0, 0},
      {kWriteLock, da(0, 0, 0, 0), 0, 0},
      {kWrite, da(0, 5, 0, 0), 04000, uint16_t(-4)},       // locked by the function
      {kDriveReset, da(0, 0, 0, 0), 0, 0},
      {kWrite, da(0, 5, 0, 0), 04000, uint16_t(-4)},       // free again
      {kSeek, da(2, 10, 0, 0), 0, 0},                      // a seek without a pack
  }));
  const std::vector<uint16_t> zqRecord = inZq(a);
  const std::vector<uint16_t> simhRecord = inSimh(a);
  ASSERT_EQ(simhRecord.size(), zqRecord.size());
  for (size_t i = 0; i < zqRecord.size(); ++i)
    EXPECT_EQ(zqRecord[i], simhRecord[i]) << std::oct << "word at " << kResults + 2 * i
                                          << " (step " << std::dec << i / 8 << "): zq " << std::oct
                                          << zqRecord[i] << ", SIMH " << simhRecord[i];
  EXPECT_NE(zqRecord[0], 0);
}

}  // namespace
