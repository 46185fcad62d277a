// Real guest software on the headless machine: the project's bootstrap on volumes and
// paper tapes, the demonstration volume, and paper-tape BASIC.
#include "machine_test_support.h"

#include <algorithm>

#include "media.h"
#include "shared_folder.h"

namespace zqtest {
namespace {

const fs::path kBootDirectory = ZQ_BOOT_DIRECTORY;
const fs::path kMediaDirectory = ZQ_MEDIA_DIRECTORY;
const fs::path kFixtures = kittest::sharedFolder() / "fixtures";

class GuestTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    if (!fs::exists(kBootDirectory / "zqboot.sav")) GTEST_SKIP() << "zqboot.sav is not built";
    zq::setProgramDirectory(kBootDirectory.string());
  }

  // Boots `image` (written to a file) as unit 0 and runs until a HALT (the halt hook is
  // left empty so that the test sees the machine) or the instruction limit.
  zq::RunResult boot(const std::vector<uint8_t>& image, uint64_t limit = 2'000'000) {
    kittest::writeBytes(directory_ / "unit0.dsk", image);
    return bootFile(directory_ / "unit0.dsk", limit);
  }
  zq::RunResult bootFile(const fs::path& path, uint64_t limit = 2'000'000) {
    zq::prepareEmulator({path.string()});
    zq::machineHooks().halt = {};
    return zq::runProcessor(limit);
  }
  // Feeds the text to the keyboard and runs until the guest has taken every key and then
  // idles in WAIT, halts, or (for a guest that polls) shows `expect` in the window.
  void type(std::string_view text, std::string_view expect = {}, uint64_t limit = 50'000'000) {
    for (char c : text) console.push(plain(0, uint8_t(c)));
    zq::machineHooks().idleWait = {};
    // Counted in instructions run: a run that stops in the guest's WAIT (after any countdown
    // of the machine's, the idle detector's included) runs far fewer than it may.
    for (uint64_t ran = 0; ran < limit;) {
      const zq::RunResult r = zq::runProcessor(100'000);
      ran += std::max<uint64_t>(r.instructions, 1);
      const bool keysTaken =
          console.pending() == 0 && !zq::hostKeyQueued() && !(zq::memory[0177560] & 0200);
      if (r.reason == zq::StopReason::halted) return;
      if (keysTaken && !expect.empty() && window().find(expect) != std::string::npos) return;
      if (keysTaken && expect.empty() && r.reason == zq::StopReason::idle) return;
    }
  }
};

// A boot block that records what it was started with: R0 in R3, SP in R4, its own
// address (from a PC-relative MOV) in R5.
constexpr const char* kRecordingBootBlock = R"(
        . = 0
        NOP
        MOV R0,R3
        MOV SP,R4
        MOV PC,R5
        HALT
        . = 776
        .WORD 1
)";

TEST_F(GuestTest, BootstrapFitsBelowTheIoPage) {
  std::ifstream in(fs::path(ZQ_BOOT_SOURCE_DIRECTORY) / "zqboot.mac");
  const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const pdp11asm::Assembly a = pdp11asm::assembleOrThrow(source);
  EXPECT_LE(a.symbols.at("LIMIT"), 0160000);
  EXPECT_EQ(a.symbols.at("START"), a.symbols.at("HIGH"));
  EXPECT_EQ(fs::file_size(kBootDirectory / "zqboot.sav"), 512u);
}

TEST_F(GuestTest, VolumeBootBlockRunsAtZeroWithUnitZeroInR0) {
  std::vector<uint8_t> image = assembleBytes(kRecordingBootBlock, 0, 01000);
  image.resize(4 * 512, 0);
  zq::memory[0] = 0;
  const zq::RunResult r = boot(image);
  ASSERT_EQ(r.reason, zq::StopReason::halted);
  EXPECT_EQ(zq::cpu.registers[zq::kPC], 012);
  EXPECT_EQ(zq::cpu.registers[3], 0);
  EXPECT_EQ(zq::cpu.registers[4], 02000);
  EXPECT_EQ(zq::cpu.registers[5], 010);
  EXPECT_EQ(zq::readWordRaw(0776), 1);
  EXPECT_EQ(window(), std::string(24, '\n'));
}

TEST_F(GuestTest, BlocksWithoutABootProgram) {
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    const char* message;
  } cases[] = {
      {"zeros", std::vector<uint8_t>(2048, 0), "?ZQBOOT-F-No boot on volume"},
      {"formatted diskette fill", std::vector<uint8_t>(2048, 040), "?ZQBOOT-F-No boot on volume"},
      {"empty file", {}, "?ZQBOOT-F-Unit 0 not readable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen().clearWindow();
    const zq::RunResult r = boot(c.image);
    EXPECT_EQ(r.reason, zq::StopReason::halted);
    EXPECT_EQ(row(1), c.message);
    EXPECT_EQ(row(2), "");
  }
}

TEST_F(GuestTest, NoUnitZeroIsNotReadable) {
  zq::prepareEmulator({"A:"});
  zq::machineHooks().halt = {};
  EXPECT_EQ(zq::runProcessor(100000).reason, zq::StopReason::halted);
  EXPECT_EQ(row(1), "?ZQBOOT-F-Unit 0 not readable");
  // The halt loops: continuing halts again.
  EXPECT_EQ(zq::runProcessor(100000).reason, zq::StopReason::halted);
}

// A program at 001000 that sums its table into R1 and halts. Its frames are cut so that
// headers and data straddle block boundaries, and the last block of the tape is short.
constexpr const char* kTapeProgram = R"(
        . = 1000
        CLR R1
        MOV #TABLE,R2
        MOV #400.,R3
    1$: ADD (R2)+,R1
        SOB R3,1$
        HALT
TABLE:
)";

std::vector<uint8_t> tapeProgram(uint16_t* sum) {
  std::vector<uint8_t> program = assembleBytes(kTapeProgram, 01000, 01000 + 16);
  *sum = 0;
  for (int i = 0; i < 400; ++i) {
    const uint16_t word = uint16_t(i * 0101 + 7);
    program.push_back(uint8_t(word));
    program.push_back(uint8_t(word >> 8));
    *sum = uint16_t(*sum + word);
  }
  return program;
}

TEST_F(GuestTest, PaperTapeIsLoadedFrameByFrameAndStarted) {
  uint16_t sum;
  const std::vector<uint8_t> program = tapeProgram(&sum);
  for (int frameData : {1, 61, 500, 2000}) {
    SCOPED_TRACE(frameData);
    std::vector<uint8_t> tape = zqboot::buildTape(program, 01000, 01000, 37, frameData);
    ASSERT_NE(tape.size() % 512, 0u);
    const zq::RunResult r = boot(tape, 5'000'000);
    ASSERT_EQ(r.reason, zq::StopReason::halted);
    EXPECT_EQ(zq::cpu.registers[1], sum);
    EXPECT_EQ(zq::cpu.registers[zq::kPC], 01020);
    EXPECT_EQ(window(), std::string(24, '\n'));
  }
}

TEST_F(GuestTest, PaperTapeFaults) {
  uint16_t sum;
  const std::vector<uint8_t> program = tapeProgram(&sum);
  const std::vector<uint8_t> good = zqboot::buildTape(program, 01000, 01000, 10, 100);

  std::vector<uint8_t> badSum = good;
  badSum[10 + 6 + 50] ^= 1;  // a data byte of the first frame
  // Frames of 100 data bytes are 107 bytes long, after a leader of 10.
  std::vector<uint8_t> cutInFrame(good.begin(), good.begin() + 700);
  std::vector<uint8_t> cutBetweenFrames(good.begin(), good.begin() + 10 + 6 * 107);

  struct Case {
    const char* name;
    std::vector<uint8_t> tape;
    const char* message;
  } cases[] = {
      {"checksum", badSum, "?ZQBOOT-F-Checksum error"},
      {"cut inside a frame", cutInFrame, "?ZQBOOT-F-Checksum error"},
      {"cut between frames", cutBetweenFrames, "?ZQBOOT-F-Unit 0 not readable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen().clearWindow();
    zq::cpu.registers[1] = 0;
    const zq::RunResult r = boot(c.tape, 5'000'000);
    EXPECT_EQ(r.reason, zq::StopReason::halted);
    EXPECT_EQ(row(1), c.message);
    EXPECT_GE(zq::cpu.registers[zq::kPC], 0157000) << "halted in the bootstrap";
  }
}

// A tape whose transfer address is odd is loaded and not started: the bootstrap asks where
// to start it. Enter alone starts at 200; a typed octal address starts there; anything
// else asks again.
TEST_F(GuestTest, OddTransferAddressAsksForTheStartAddress) {
  const std::vector<uint8_t> program = assembleBytes(R"(
        . = 200
        MOV #200,R1
        HALT
        . = 1000
        MOV #1000,R1
        HALT
)", 0200, 01010);
  const std::vector<uint8_t> tape = zqboot::buildTape(program, 0200, 01001, 10, 100);
  constexpr const char* kPrompt = "?ZQBOOT-I-Start address (200)?";
  struct Case {
    const char* typed;
    uint16_t r1;                   // which program ran
    std::vector<std::string> rows; // rows 2 on of the window
  } cases[] = {
      {"\r", 0200, {kPrompt, ""}},
      {"1000\r", 01000, {std::string(kPrompt) + " 1000", ""}},
      {"0200\r", 0200, {std::string(kPrompt) + " 0200", ""}},
      {"10x\r", 0200, {std::string(kPrompt) + " 10x", kPrompt, ""}},
      {"8\r", 0200, {std::string(kPrompt) + " 8", kPrompt, ""}},
      {"2000001000\r", 01000,  // 200000 is more than 177777
       {std::string(kPrompt) + " 200000", std::string(kPrompt) + " 1000", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.typed)));
    screen().clearWindow();
    const zq::RunResult r = boot(tape, 5'000'000);
    ASSERT_EQ(r.reason, zq::StopReason::instructionLimit) << "waits for the answer";
    EXPECT_GE(zq::cpu.registers[zq::kPC], 0157000) << "not started before the answer";
    EXPECT_EQ(row(2), kPrompt);
    type(c.typed);
    EXPECT_EQ(zq::cpu.registers[1], c.r1);
    EXPECT_EQ(zq::cpu.registers[zq::kPC], uint16_t(c.r1 + 6));
    EXPECT_EQ(row(1), "");
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(row(int(i) + 2), c.rows[i]) << "row " << i + 2;
  }
}

class DemoVolumeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    if (IsSkipped()) return;
    if (!fs::exists(kMediaDirectory / "demo.dsk")) GTEST_SKIP() << "demo.dsk is not built";
    fs::copy_file(kMediaDirectory / "demo.dsk", directory_ / "demo.dsk");
    zq::prepareEmulator({(directory_ / "demo.dsk").string()});
    zq::machineHooks().idleWait = {};
    ASSERT_EQ(zq::runProcessor(5'000'000).reason, zq::StopReason::idle);
  }
};

TEST_F(DemoVolumeTest, ListsItsOwnDirectory) {
  const std::string text = window();
  EXPECT_NE(text.find("zq demonstration volume"), std::string::npos) << text;
  EXPECT_NE(text.find("README.TXT     1  23-Dec-26"), std::string::npos) << text;
  EXPECT_NE(text.find("DEMO  .MAC"), std::string::npos) << text;
  EXPECT_NE(text.find("ZQBOOT.MAC"), std::string::npos) << text;
  EXPECT_NE(text.find("< UNUSED >"), std::string::npos) << text;
  EXPECT_NE(text.find(" 4 Files, "), std::string::npos) << text;
  EXPECT_NE(text.find(" Free blocks"), std::string::npos) << text;
  // The listing's block counts add up to the volume.
  const std::vector<uint8_t> image = kittest::readBytes(kMediaDirectory / "demo.dsk");
  EXPECT_EQ(image.size(), 1600u * 512);
}

TEST_F(DemoVolumeTest, EchoesTypedKeysWithTheCyrillicShift) {
  screen().clearWindow();
  type("hello\r");
  type("\016priwet\017 ok\r");  // KOI-7: w is В
  type("\003\001x\177y");
  EXPECT_EQ(row(1), "hello");
  EXPECT_EQ(row(2), "ПРИВЕТ ok");
  EXPECT_EQ(row(3), "^C^Ay");
  // Typed code page 866 Cyrillic comes back as KOI-7 inside SO ... SI.
  type("\x8c\xa8\xe0 m\r");  // "Мир m"
  EXPECT_EQ(row(3), "^C^AyМир m");
  EXPECT_FALSE(zq::consoleState.cyrillicShift);
}

// With the line clock the demonstration takes its ticks and echoes as before.
TEST_F(GuestTest, DemoVolumeRunsWithTheLineClock) {
  if (!fs::exists(kMediaDirectory / "demo.dsk")) GTEST_SKIP() << "demo.dsk is not built";
  fs::copy_file(kMediaDirectory / "demo.dsk", directory_ / "demo.dsk");
  zq::prepareEmulator({(directory_ / "demo.dsk").string()}, 60);
  zq::machineHooks().idleWait = {};
  zq::machineHooks().halt = {};
  ASSERT_EQ(zq::runProcessor(5'000'000).reason, zq::StopReason::idle);
  const uint64_t ticks = zq::clockTicks();
  for (int i = 0; i < 20 && zq::clockTicks() < ticks + 2; ++i) {
    usleep(20'000);
    ASSERT_EQ(zq::runProcessor(100'000).reason, zq::StopReason::idle);
  }
  EXPECT_GE(zq::clockTicks(), ticks + 2);
  screen().clearWindow();
  type("tick\r");
  EXPECT_EQ(row(1), "tick");
}

TEST_F(DemoVolumeTest, BreakKeyArrivesAs003) {
  screen().clearWindow();
  zq::noteBreak();
  type("");
  EXPECT_EQ(row(1), "^C");
}

// Paper-tape BASIC from the shared fixtures, started by the bootstrap.
TEST_F(GuestTest, PaperTapeBasicPrintsFour) {
  const fs::path tape = kFixtures / "pdp11" / "basic.ptap";
  KIT_NEED_SHARED(tape);
  zq::prepareEmulator({tape.string()});
  type("", "*O ");
  EXPECT_NE(window().find("PDP-11 BASIC, VERSION 007A"), std::string::npos) << window();
  type("\r", "READY");
  EXPECT_NE(window().find("READY"), std::string::npos) << window();
  type("PRINT 2+2\r", " 4");
  const std::string text = window();
  const size_t at = text.find("PRINT 2+2");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_NE(text.find(" 4", at + 9), std::string::npos) << text;
}

// A stored program with a FOR loop: the listing, the columns of PRINT's comma and the end
// message, row by row as SIMH's PDP-11 shows them for the same tape and keys.
TEST_F(GuestTest, PaperTapeBasicRunsAForLoop) {
  const fs::path tape = kFixtures / "pdp11" / "basic.ptap";
  KIT_NEED_SHARED(tape);
  zq::prepareEmulator({tape.string()});
  type("", "*O ");
  type("\r", "READY");
  type("10 FOR I=1 TO 5\r20 PRINT I, I*I\r30 NEXT I\r40 END\r", "40 END\n");
  type("RUN\r", "STOP AT LINE   40\nREADY\n");
  const char* expected[] = {
      "RUN",
      " 1             1",
      " 2             4",
      " 3             9",
      " 4             16",
      " 5             25",
      "",
      "STOP AT LINE   40",
      "READY",
  };
  int at = 1;
  while (at <= 24 && row(at) != "RUN") ++at;
  ASSERT_LE(at, 24) << window();
  for (const char* line : expected) EXPECT_EQ(row(at++), line) << window();
}

}  // namespace
}  // namespace zqtest
