// The command-line assembler and the image that pdp11_assemble() made at build time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "host_files.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

using kittest::readFile;
using kittest::writeFile;

// Each test writes its source into dir_, calls run() and then checks the exit code, errors_ and
// the files left behind.
class Tool : public ::testing::Test {
 protected:
  // Runs the tool with `arguments`; its standard error lands in errors_.
  int run(const std::string& arguments) {
    // A shell splits this line, so the paths and arguments must hold no spaces or shell
    // characters.
    const std::string command =
        std::string(PDP11ASM_TOOL) + " " + arguments + " 2>" + (dir_ / "stderr").string();
    const int status = std::system(command.c_str());
    errors_ = readFile(dir_ / "stderr");
    // A tool killed by a signal, or a shell that could not start, gives -1, which matches neither
    // the 0 nor the 1 that the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  kittest::ScratchFolder dir_{"pdp11asm-tool"};
  // Each run() replaces this text, so check it before the next call.
  std::string errors_;
};

TEST_F(Tool, WritesTheAssembledRangeByDefault) {
  writeFile(dir_ / "a.mac", ". = 1000\nSTART: MOV #1,R0\nHALT\n.END START\n");
  ASSERT_EQ(run((dir_ / "a.mac").string() + " -o " + (dir_ / "a.bin").string()), 0) << errors_;
  // MOV #1,R0 is 012700, or 0x15C0, stored low byte first as C0 15. The explicit length keeps the
  // zero bytes.
  EXPECT_EQ(readFile(dir_ / "a.bin"), std::string("\xC0\x15\x01\x00\x00\x00", 6));
}

TEST_F(Tool, WritesAnExplicitRangeAndSymbols) {
  writeFile(dir_ / "a.mac", ". = 4\nX: .WORD 177777\nY = 123\n");
  ASSERT_EQ(run((dir_ / "a.mac").string() + " --from 0 --to 12 -o " + (dir_ / "a.bin").string() +
                " --symbols " + (dir_ / "a.sym").string()),
            0)
      << errors_;
  // The end is octal and exclusive: 0 to 12 gives ten bytes, with X's word at bytes 4 and 5 and
  // zeros around it.
  EXPECT_EQ(readFile(dir_ / "a.bin"), std::string("\0\0\0\0\xFF\xFF\0\0\0\0", 10));
  EXPECT_EQ(readFile(dir_ / "a.sym"), "X 000004\nY 000123\n");
}

TEST_F(Tool, FailsWithTheErrorsAndLeavesNoImage) {
  writeFile(dir_ / "bad.mac", "HALT\nBR NOWHERE\n");
  // An old image is planted so that its absence afterwards shows the failed run removed it.
  writeFile(dir_ / "bad.bin", "stale");
  EXPECT_EQ(run((dir_ / "bad.mac").string() + " -o " + (dir_ / "bad.bin").string()), 1);
  EXPECT_NE(errors_.find("bad.mac: line 2: undefined symbol: NOWHERE"), std::string::npos)
      << errors_;
  EXPECT_FALSE(fs::exists(dir_ / "bad.bin"));
}

TEST_F(Tool, RefusesBadArguments) {
  writeFile(dir_ / "a.mac", "HALT\n");
  const std::string source = (dir_ / "a.mac").string();
  const std::string out = " -o " + (dir_ / "a.bin").string();
  EXPECT_EQ(run(source), 1);                                          // no output named
  EXPECT_EQ(run(source + out + " --from 9"), 1);                      // not octal
  // Octal 200001 is 65537, beyond the 65536 bytes that 16 bits can address.
  EXPECT_EQ(run(source + out + " --to 200001"), 1);                   // past the top
  EXPECT_EQ(run(source + out + " --from 10 --to 4"), 1);              // reversed
  EXPECT_EQ(run((dir_ / "missing.mac").string() + out), 1);           // no source
  EXPECT_NE(errors_.find("cannot open"), std::string::npos) << errors_;
  EXPECT_EQ(run(source + out + " --bogus"), 1);
  EXPECT_FALSE(fs::exists(dir_ / "a.bin"));
}

TEST(BuildImage, PdpAssembleMadeTheSampleImage) {
  // MOV #1012,R1; MOVB (R1)+,R0; BNE .-2; HALT; "OK" 0, then the byte .EVEN reserves.
  EXPECT_EQ(readFile(SAMPLE_IMAGE),
            std::string("\xC1\x15\x0A\x02\x40\x94\xFE\x02\x00\x00OK\0\0", 14) + std::string(2, '\0'));
  // The code before the text takes ten bytes, so from 001000 the label falls at 001012, the
  // address MOV loads.
  EXPECT_NE(readFile(SAMPLE_SYMBOLS).find("MESSAG 001012\n"), std::string::npos);
}

}  // namespace
