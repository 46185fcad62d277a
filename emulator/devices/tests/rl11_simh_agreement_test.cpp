// One guest program runs a table of RL11 functions, good and failing, and writes down after
// each what the registers say (RLCS, RLBA, RLDA, two words of RLMP) and three words of the
// buffer; it runs in SIMH's pdp11 (an 11/40) and in zq on the same images (an RL01, and an
// RL02 at the 10478080 bytes SIMH leaves, write-locked), and the records must be the same.
//
// Left out because the two differ on purpose: a drive not given, and one without a
// cartridge (SIMH 3.8 shows it ready and without state bits; zq, as DEC's drive, not
// ready); a header check on the wrong surface (SIMH compares the cylinder only); function 0
// (SIMH runs the RLV12's maintenance test); read without header check (SIMH 3.8 reads at
// RLDA's sector, zq and later SIMH at the sector under the heads); get status without its
// marker bit (SIMH 3.8 gives the status, zq and later SIMH operation incomplete); and memory
// from 160000 up. A seek is waited for to drive ready, which
// SIMH gives later than controller ready and zq with it.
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
#include "rl11.h"
#include "shared_folder.h"
#include "simh_record.h"

namespace {

namespace fs = std::filesystem;
using zq::dec::Rl11;

constexpr uint16_t kResults = 020000;
constexpr uint16_t kResultsEnd = 022000;

// A step: RLDA, RLBA, RLMP, then the RLCS word that starts it (function and drive).
struct Step {
  uint16_t cs, da, ba, mp;
};

constexpr uint16_t rlda(int cylinder, int head, int sector) {
  return uint16_t(cylinder << 7 | head << 6 | sector);
}

std::string program(const std::vector<Step>& steps) {
  std::ostringstream s;
  s << R"(
RLCS = 174400
RLBA = 174402
RLDA = 174404
RLMP = 174406
	. = 1000
START:	MOV	#START,SP
	MOV	#20000,R5
	MOV	#STEPS,R4
NEXT:	MOV	(R4)+,R3
	BEQ	END
	MOV	#125252,@#10000
	MOV	#125252,@#10006
	MOV	#125252,@#10404
	MOV	(R4)+,@#RLDA
	MOV	(R4)+,@#RLBA
	MOV	(R4)+,@#RLMP
	MOV	R3,@#RLCS
2$:	TSTB	@#RLCS
	BPL	2$
	MOV	R3,R0
	BIC	#177761,R0
	CMP	R0,#6		; a seek: wait for the drive too
	BNE	4$
3$:	TST	@#RLCS
	BMI	4$
	BIT	#1,@#RLCS
	BEQ	3$
4$:	MOV	@#RLCS,(R5)+
	MOV	@#RLBA,(R5)+
	MOV	@#RLDA,(R5)+
	MOV	@#RLMP,(R5)+
	MOV	@#RLMP,(R5)+
	MOV	@#10000,(R5)+
	MOV	@#10006,(R5)+
	MOV	@#10404,(R5)+
	BR	NEXT
END:	HALT
	. = 4000
DATA:	.WORD	123456,154321,11111,22222
STEPS:
)";
  for (const Step& step : steps)
    s << "\t.WORD\t" << std::oct << step.cs << "," << step.da << "," << step.ba << "," << step.mp
      << std::dec << "\n";
  s << "\t.WORD\t0\n\t.END\tSTART\n";
  return s.str();
}

class Rl11SimhAgreement : public dectest::ControllerTest {
 protected:
  std::vector<uint16_t> inSimh(const pdp11asm::Assembly& a) {
    return dectest::recordInSimh(dir_.path(),
                                 "attach rl0 simh0.dsk\nattach -r rl1 simh1.dsk\nd rl stop_ioe 0\n",
                                 a, kResults, kResultsEnd);
  }

  std::vector<uint16_t> inZq(const pdp11asm::Assembly& a) {
    zq::initialiseProcessor();
    Rl11 rl;
    rl.attachToBus();
    EXPECT_EQ(rl.attachDrive(0, open(dir_ / "zq0.dsk")), "");
    EXPECT_EQ(rl.attachDrive(1, open(dir_ / "zq1.dsk")), "");
    rl.attachDriveWithoutPack(2);
    return dectest::recordInZq(a, kResults, kResultsEnd);
  }
};

TEST_F(Rl11SimhAgreement, FunctionsAndErrors) {
  KIT_NEED_TOOL(std::system("command -v pdp11 >/dev/null 2>&1") == 0,
                "pdp11 (SIMH, Debian package simh) is not on PATH");
  makeImage("simh0.dsk", Rl11::kRl01Bytes);
  makeImage("simh1.dsk", 10478080, true);
  makeImage("zq0.dsk", Rl11::kRl01Bytes);
  makeImage("zq1.dsk", 10478080, true);
  auto cs = [](int drive, int function) { return uint16_t(drive << 8 | function << 1); };
  constexpr int kWriteCheck = 1, kStatus = 2, kSeek = 3, kHeader = 4, kWrite = 5, kRead = 6;
  const pdp11asm::Assembly a = pdp11asm::assembleOrThrow(program({
      {cs(0, kStatus), 013, 0, 0},
      {cs(1, kStatus), 013, 0, 0},                          // an RL02, write-locked
      {cs(0, kHeader), 0, 0, 0},
      {cs(0, kSeek), uint16_t(10 << 7 | 020 | 4 | 1), 0, 0},  // 10 cylinders in, head 1
      {cs(0, kHeader), 0, 0, 0},
      {cs(0, kRead), rlda(10, 1, 4), 010000, uint16_t(-256)},
      {cs(0, kRead), rlda(10, 1, 7), 010000, uint16_t(-5)},  // an odd word count
      {cs(0, kRead), rlda(10, 1, 39), 010000, uint16_t(-256)},  // past the track's end
      {cs(0, kRead), rlda(11, 1, 0), 010000, uint16_t(-128)},   // another cylinder
      {cs(0, kRead), rlda(10, 1, 40), 010000, uint16_t(-128)},  // no sector 40
      {cs(0, kWrite), rlda(10, 1, 10), 04000, uint16_t(-130)},  // 130 words, zeros after
      {cs(0, kRead), rlda(10, 1, 10), 010000, uint16_t(-256)},
      {cs(0, kWriteCheck), rlda(10, 1, 10), 04000, uint16_t(-130)},
      {cs(0, kWriteCheck), rlda(10, 1, 10), 04002, uint16_t(-130)},  // different
      {cs(1, kWrite), rlda(0, 0, 0), 04000, uint16_t(-128)},     // write-locked
      {cs(1, kStatus), 03, 0, 0},
      {cs(1, kSeek), uint16_t(600 << 7 | 020 | 4 | 1), 0, 0},     // clamped at 511
      {cs(1, kHeader), 0, 0, 0},
      {cs(1, kRead), rlda(511, 1, 20), 010000, uint16_t(-128)},  // zeros past the file's end
      {cs(0, kSeek), uint16_t(300 << 7 | 1), 0, 0},               // out to cylinder 0
      {cs(0, kHeader), 0, 0, 0},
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
