// A headless run's translations: standard input to the guest's key codes, the console's
// output to UTF-8 text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_keys.h"
#include "batch_text.h"

namespace {

std::vector<int> codesOf(const std::vector<std::string>& pieces) {
  zq::BatchKeys keys;
  for (const std::string& piece : pieces) keys.feed(piece);
  keys.finish();
  std::vector<int> codes;
  while (!keys.empty()) codes.push_back(keys.take());
  return codes;
}

TEST(BatchKeys, InputBecomesKoi7KeyCodes) {
  struct Case {
    std::vector<std::string> input;  // the pieces in which the bytes arrive
    std::vector<int> codes;
  } cases[] = {
      {{"DIR\n"}, {'D', 'I', 'R', 015}},
      {{"A\r\nB\rC\n\n"}, {'A', 015, 'B', 015, 'C', 015, 015}},
      {{"дир\n"}, {016, 0104, 0111, 0122, 015}},
      {{"Мир"}, {016, 0155, 0111, 0122}},
      {{"д 1, X"}, {016, 0104, ' ', '1', ',', ' ', 017, 'X'}},
      {{"ю@ъ_Ч~"}, {016, 0100, 017, '@', 016, 0137, 017, '_', 016, 0176, 017, '~'}},
      {{"\x1a\x03\x7f"}, {032, 003, 0177}},
      {{"ёЁ"}, {016, 0105, 0145}},
      {{"\xd0", "\xb4!"}, {016, 0104, '!'}},        // д split between two reads
      {{"a\xd0"}, {'a', '?'}},                       // the input ended inside a character
      {{"\xff\xc0\xaf" "b"}, {'?', '?', '?', 'b'}},  // not UTF-8 (and an overlong '/')
      {{"€\t"}, {'?', 011}},                         // KOI-7 has no such character
  };
  for (const Case& c : cases)
    EXPECT_EQ(codesOf(c.input), c.codes) << ::testing::PrintToString(c.input);
}

std::string textOf(const std::string& guest) {
  zq::BatchText text;
  std::string out;
  for (char c : guest) text.put(uint8_t(c), out);
  return out;
}

TEST(BatchText, ConsoleOutputBecomesUtf8Lines) {
  struct Case {
    std::string guest;  // what the guest writes to 177566
    std::string text;
  } cases[] = {
      {std::string("RT-11SJ\r\n\0\0.", 12), "RT-11SJ\n."},
      {std::string("A\rB\nC\r\r\n", 9), "AB\nC\n"},
      {"\016PRIWET\017 OK", "привет OK"},
      {"\016`abw~\017a", "ЮАБВЧa"},
      {"x\033Y%*y\033H\033J\033Kz", "xyz"},           // cursor addressing and erasing
      {"\033=\033>\033Z.", "."},                       // keypad modes, identify
      {"\033F\141\033Ga", "█a"},                       // a graphics character, then Latin
      {"\a\b\x01\x7f\tT\f", "\tT\f"},
      {"\033\016A", "A"},                              // ESC SO: no shift
      // ANSI mode: its sequences dropped whole, SO and SI by the character sets, VT52 again
      // after ESC [ ? 2 l and ESC c.
      {"\033<\033)0\017\0337\033[1;24r\033[?6l\0338\033[;HA\033[K\033[2;HB\r\n", "AB\n"},
      {"\033<\033[7m EXIT\033[0m\033[24B\r\033[K\033>*", " EXIT*"},
      {"\033<\016a\017\033)0\016a\017\033(0q\033(Bq", "А▒─q"},
      {"\033<\033[?2l\033Y%*x\033[y", "xy"},    // ESC [ is VT52's hold screen again
      {"\033<\033cA\033Y%*b\033#8", "Ab8"},   // after the reset ESC # is not a sequence
      {"\033<\033[1\n;2H\033[5\030x", "\nx"},  // LF inside a sequence, CAN ending one
  };
  for (const Case& c : cases) EXPECT_EQ(textOf(c.guest), c.text) << ::testing::PrintToString(c.guest);
}

// The machine's reset returns the headless text to VT52 mode, the shift as ANSI mode left it.
TEST(BatchText, ResetReturnsToVt52Mode) {
  zq::BatchText text;
  std::string out;
  for (char c : std::string("\033<\016a\033[1m")) text.put(uint8_t(c), out);
  text.resetTerminal();
  for (char c : std::string("b\033Y%*\017c\033[x")) text.put(uint8_t(c), out);
  EXPECT_EQ(out, "АБcx");
}

}  // namespace
