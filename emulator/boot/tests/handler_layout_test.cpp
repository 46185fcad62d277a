// ZQ.SYS as RT-11's bootstrap, monitor and COPY/BOOT read it: the information block of
// block 0, the resident part's header and tail in block 1, and the boot section's fixed
// places in block 2.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> handlerFile() {
  std::ifstream in(ZQ_HANDLER, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, unsigned> handlerSymbols() {
  std::ifstream in(ZQ_HANDLER_SYMBOLS);
  std::map<std::string, unsigned> symbols;
  std::string name, value;
  while (in >> name >> value) symbols[name] = unsigned(std::stoul(value, nullptr, 8));
  return symbols;
}

class HandlerLayout : public ::testing::Test {
 protected:
  uint16_t word(size_t offset) const { return uint16_t(file_[offset] | file_[offset + 1] << 8); }
  const std::vector<uint8_t> file_ = handlerFile();
  std::map<std::string, unsigned> symbols_ = handlerSymbols();
};

TEST_F(HandlerLayout, InformationBlock) {
  ASSERT_EQ(file_.size(), 3u * 512);
  const unsigned residentSize = symbols_["ZQEND"] - symbols_["ZQSTRT"];
  EXPECT_EQ(word(040) & 1, 1);         // not a runnable program
  EXPECT_EQ(word(052), residentSize);  // H.SIZ: the bytes copied from block 1
  EXPECT_LE(residentSize, 01000u);
  EXPECT_EQ(word(054), 4800);     // H.DSIZ until installed
  EXPECT_EQ(word(056), 0102767);  // random access, .SPFUN, variable size, id 367
  EXPECT_EQ(word(060), 0);        // SYSGEN options until installed
  EXPECT_EQ(word(062), 02000);    // boot section: file offset, length, read entry
  EXPECT_EQ(word(064), 01000);
  EXPECT_EQ(word(066), 0210);
  EXPECT_EQ(word(0176), 0177134);  // installed only where the unit register is
  EXPECT_EQ(word(0200), 0);        // no installation code
}

TEST_F(HandlerLayout, ResidentPartHeaderAndTail) {
  const size_t r = 01000;
  EXPECT_EQ(word(r + 0), 0);  // no vector
  EXPECT_EQ(word(r + 4), 0340);
  EXPECT_EQ(word(r + 6), 0);  // LQE and CQE empty
  EXPECT_EQ(word(r + 010), 0);
  const size_t interrupt = r + 2 + word(r + 2);
  EXPECT_EQ(interrupt, symbols_["ZQINT"]);
  EXPECT_EQ(word(interrupt), 0207);      // RTS PC
  EXPECT_EQ(word(interrupt - 2), 0207);  // the abort entry before it
  // Four words the bootstrap fills in at the end: $ELPTR, $TIMIT, $INPTR, $FKPTR.
  const size_t end = r + word(052);
  EXPECT_EQ(interrupt + 2, end - 8);
  for (size_t w = end - 8; w < end; w += 2) EXPECT_EQ(word(w), 0) << std::oct << w;
  for (size_t b = end; b < 02000; ++b) ASSERT_EQ(file_[b], 0) << std::oct << b;
}

TEST_F(HandlerLayout, BootSectionFixedPlaces) {
  const size_t b = 02000;
  EXPECT_EQ(word(b + 0), 0240);            // NOP: the boot block's signature
  EXPECT_EQ(word(b + 2) & 0177400, 0400);  // BR forward ...
  EXPECT_EQ(b + 4 + 2 * (word(b + 2) & 0377), symbols_["BSTART"]);
  for (size_t a = 4; a < 0210; ++a) ASSERT_EQ(file_[b + a], 0) << std::oct << a;  // vectors
  EXPECT_EQ(symbols_["BREAD0"], b + 0210);
  // 664: JSR R1,@#672 with the message address after it; 672: the fatal-message entry.
  EXPECT_EQ(word(b + 0664), 004137);
  EXPECT_EQ(word(b + 0666), 0672);
  EXPECT_EQ(symbols_["BFATAL"], b + 0672);
  const std::string message(reinterpret_cast<const char*>(&file_[b + word(b + 0670)]));
  EXPECT_EQ(message, "I/O error");
  // Nothing placed before a fixed address ran into it.
  EXPECT_LE(symbols_["BUNIT"] + 2, symbols_["BSTART"]);
  EXPECT_LE(symbols_["MIOERR"] + 10, symbols_["BIOERR"]);
  EXPECT_LE(symbols_["ZQEND"], b);
  // The start code names the device ZQ (Radix-50 122450) in B$DEVN.
  bool named = false;
  for (size_t a = b + 0400; a < b + 0660; a += 2)
    named = named || (word(a) == 012737 && word(a + 2) == 0122450 && word(a + 4) == 04716);
  EXPECT_TRUE(named);
}

}  // namespace
