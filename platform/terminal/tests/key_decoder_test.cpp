// Terminal bytes to PC key codes: one table of sequences and the keys they give.
#include "key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>

#include <string>
#include <vector>

namespace term {
namespace {

constexpr uint8_t S = kLeftShift, C = kCtrl, A = kAlt;

struct Case {
  const char* name;
  std::string bytes;
  std::vector<Key> keys;  // after the bytes and a pause longer than the timeout
};

std::string esc(const std::string& rest) { return "\x1b" + rest; }

const Case kCases[] = {
    // Letters, digits and symbols with their US scan codes; Shift shows in upper case.
    {"letter", "q", {{0x1071, 0}}},
    {"capital", "Q", {{0x1051, S}}},
    {"letters", "aZm", {{0x1E61, 0}, {0x2C5A, S}, {0x326D, 0}}},
    {"digits", "10=", {{0x0231, 0}, {0x0B30, 0}, {0x0D3D, 0}}},
    {"shifted symbols", "!@_~?", {{0x0221, S}, {0x0340, S}, {0x0C5F, S}, {0x297E, S}, {0x353F, S}}},
    {"punctuation", "[;',./\\`", {{0x1A5B, 0}, {0x273B, 0}, {0x2827, 0}, {0x332C, 0}, {0x342E, 0},
                                  {0x352F, 0}, {0x2B5C, 0}, {0x2960, 0}}},
    {"space", " ", {{0x3920, 0}}},
    // Cyrillic in the ЙЦУКЕН layout: the scan code of the same key, code page 866.
    {"Й on Q", "Й", {{0x1089, S}}},
    {"й on Q", "й", {{0x10A9, 0}}},
    {"ЙЦУКЕН row", "цукен", {{0x11E6, 0}, {0x12E3, 0}, {0x13AA, 0}, {0x14A5, 0}, {0x15AD, 0}}},
    {"keys beside the letters", "хъжэбю", {{0x1AE5, 0}, {0x1BEA, 0}, {0x27A6, 0}, {0x28ED, 0},
                                           {0x33A1, 0}, {0x34EE, 0}}},
    {"ё and Ё", "ёЁ", {{0x29F1, 0}, {0x29F0, S}}},
    {"Я Т Ь", "ЯТЬ", {{0x2C9F, S}, {0x3192, S}, {0x329C, S}}},
    {"№ on Shift-3", "№", {{0x04FC, S}}},
    {"box drawing has no key", "╔", {{0x00C9, 0}}},
    {"outside the code page", "€", {{0x003F, 0}}},
    {"invalid UTF-8 dropped", "\x80" "a\xC3", {{0x1E61, 0}}},
    // Enter, Tab, Backspace (127 and 8), Esc alone after the timeout.
    {"enter", "\r", {{0x1C0D, 0}}},
    {"tab", "\t", {{0x0F09, 0}}},
    {"backspace 127", "\x7f", {{0x0E08, 0}}},
    {"backspace 8", "\x08", {{0x0E08, 0}}},
    {"lone esc", esc(""), {{0x011B, 0}}},
    {"esc esc", esc(esc("")), {{0x011B, 0}, {0x011B, 0}}},
    {"esc esc then a letter", esc(esc("x")), {{0x011B, 0}, {0x2D00, A}}},
    // Ctrl forms: the control code, the letter's scan code, the Ctrl bit.
    {"ctrl-a", "\x01", {{0x1E01, C}}},
    {"ctrl-r ctrl-x ctrl-c ctrl-z", "\x12\x18\x03\x1a",
     {{0x1312, C}, {0x2D18, C}, {0x2E03, C}, {0x2C1A, C}}},
    {"ctrl-j", "\n", {{0x240A, C}}},
    {"ctrl-@ ctrl-\\ ctrl-] ctrl-^ ctrl-_", std::string("\0\x1c\x1d\x1e\x1f", 5),
     {{0x0300, C}, {0x2B1C, C}, {0x1B1D, C}, {0x071E, C}, {0x0C1F, C}}},
    // Alt forms by ESC prefix: character 0 and the key's scan code, as the BIOS gives them.
    {"alt-q", esc("q"), {{0x1000, A}}},
    {"alt-shift-q", esc("Q"), {{0x1000, A | S}}},
    {"alt-й", esc("й"), {{0x1000, A}}},
    {"alt-ctrl-q", esc("\x11"), {{0x1000, A | C}}},
    {"alt-digits", esc("1") + esc("0") + esc("="), {{0x7800, A}, {0x8100, A}, {0x8300, A}}},
    {"alt-enter alt-tab alt-bs", esc("\r") + esc("\t") + esc("\x7f"),
     {{0x1C00, A}, {0xA500, A}, {0x0E00, A}}},
    {"alt-[ alone", esc("["), {{0x1A00, A}}},
    {"alt-O alone", esc("O"), {{0x1800, A | S}}},
    {"alt-[ then ctrl-c", esc("[\x03"), {{0x1A00, A}, {0x2E03, C}}},
    {"alt-O then z", esc("Oz"), {{0x1800, A | S}, {0x2C7A, 0}}},
    // Cursor keys: xterm, VT220 application mode, modifiers.
    {"arrows csi", esc("[A") + esc("[B") + esc("[C") + esc("[D"),
     {{0x4800, 0}, {0x5000, 0}, {0x4D00, 0}, {0x4B00, 0}}},
    {"arrows ss3", esc("OA") + esc("OD"), {{0x4800, 0}, {0x4B00, 0}}},
    {"home end", esc("[H") + esc("[F") + esc("OH") + esc("OF"),
     {{0x4700, 0}, {0x4F00, 0}, {0x4700, 0}, {0x4F00, 0}}},
    {"shift-up", esc("[1;2A"), {{0x4800, S}}},
    {"alt-right", esc("[1;3C"), {{0x9D00, A}}},
    {"ctrl-up", esc("[1;5A"), {{0x8D00, C}}},
    {"ctrl-alt-left", esc("[1;7D"), {{0x9B00, A | C}}},
    {"alt-up as ESC prefix", esc(esc("[A")) + esc(esc("OB")), {{0x9800, A}, {0xA000, A}}},
    {"alt-f5 as ESC prefix", esc(esc("[[E")) + esc(esc("[15~")), {{0x6C00, A}, {0x6C00, A}}},
    {"esc then an unknown sequence", esc(esc("[99~")) + "a", {{0x011B, 0}, {0x1E61, 0}}},
    {"ctrl-home ctrl-end", esc("[1;5H") + esc("[1;5F"), {{0x7700, C}, {0x7500, C}}},
    {"shift-tab", esc("[Z"), {{0x0F00, S}}},
    // Editing keys: VT220 ESC [ n ~, with the Linux console's and rxvt's Home and End.
    {"ins del", esc("[2~") + esc("[3~"), {{0x5200, 0}, {0x5300, 0}}},
    {"pgup pgdn", esc("[5~") + esc("[6~"), {{0x4900, 0}, {0x5100, 0}}},
    {"home end tilde", esc("[1~") + esc("[4~") + esc("[7~") + esc("[8~"),
     {{0x4700, 0}, {0x4F00, 0}, {0x4700, 0}, {0x4F00, 0}}},
    {"ctrl-pgdn alt-del", esc("[6;5~") + esc("[3;3~"), {{0x7600, C}, {0xA300, A}}},
    // Function keys: SS3 (xterm F1-F4), ESC [ n ~ (VT220, xterm), ESC [ [ x (Linux console).
    {"f1-f4 ss3", esc("OP") + esc("OQ") + esc("OR") + esc("OS"),
     {{0x3B00, 0}, {0x3C00, 0}, {0x3D00, 0}, {0x3E00, 0}}},
    {"f1-f5 tilde", esc("[11~") + esc("[12~") + esc("[13~") + esc("[14~") + esc("[15~"),
     {{0x3B00, 0}, {0x3C00, 0}, {0x3D00, 0}, {0x3E00, 0}, {0x3F00, 0}}},
    {"f6-f12 tilde",
     esc("[17~") + esc("[18~") + esc("[19~") + esc("[20~") + esc("[21~") + esc("[23~") + esc("[24~"),
     {{0x4000, 0}, {0x4100, 0}, {0x4200, 0}, {0x4300, 0}, {0x4400, 0}, {0x8500, 0}, {0x8600, 0}}},
    {"linux console f1-f5", esc("[[A") + esc("[[B") + esc("[[C") + esc("[[D") + esc("[[E"),
     {{0x3B00, 0}, {0x3C00, 0}, {0x3D00, 0}, {0x3E00, 0}, {0x3F00, 0}}},
    {"shifted f keys", esc("[1;2P") + esc("[15;5~") + esc("[21;3~") + esc("[24;2~"),
     {{0x5400, S}, {0x6200, C}, {0x7100, A}, {0x8800, S}}},
    {"linux console shift-f3 shift-f10", esc("[25~") + esc("[34~"), {{0x5600, S}, {0x5D00, S}}},
    {"keypad application mode", esc("OM") + esc("Op") + esc("Ox") + esc("Ok") + esc("On") + esc("Om"),
     {{0xE00D, 0}, {0x5230, 0}, {0x4838, 0}, {0x4E2B, 0}, {0x532E, 0}, {0x4A2D, 0}}},
    // What is no key is dropped without disturbing what follows it.
    {"unknown csi", esc("[99~") + "a", {{0x1E61, 0}}},
    {"private reply", esc("[?1;2c") + "b", {{0x3062, 0}}},
    {"mouse report", esc("[<0;10;5M") + "c", {{0x2E63, 0}}},
    {"unfinished sequence", esc("[1;5"), {}},
};

class KeyTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyTable, DecodesBytesIntoPcKeys) {
  const Case& c = GetParam();
  KeyDecoder d;
  d.feed(c.bytes, 1000);
  d.tick(1000 + KeyDecoder::kEscapeTimeoutMs);
  std::vector<Key> got;
  while (d.hasKey()) got.push_back(d.takeKey());
  ASSERT_EQ(got.size(), c.keys.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].code, c.keys[i].code) << "key " << i << std::hex << ": got " << got[i].code;
    EXPECT_EQ(got[i].shifts, c.keys[i].shifts) << "key " << i;
  }
  EXPECT_FALSE(d.holding());
}

INSTANTIATE_TEST_SUITE_P(Bytes, KeyTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string n;
                           for (char ch : std::string(info.param.name))
                             n += std::isalnum(uint8_t(ch)) ? ch : '_';
                           return n + "_" + std::to_string(info.index);
                         });

// ESC on both sides of the timeout: what follows it in time makes it Alt or a sequence;
// nothing within the timeout makes it the Esc key.
TEST(KeyDecoderTiming, EscIsHeldUntilTheTimeoutThenBecomesEsc) {
  KeyDecoder d;
  d.feed("\x1b", 100);
  EXPECT_FALSE(d.hasKey());
  EXPECT_TRUE(d.holding());
  d.tick(100 + KeyDecoder::kEscapeTimeoutMs - 1);
  EXPECT_FALSE(d.hasKey());
  d.tick(100 + KeyDecoder::kEscapeTimeoutMs);
  ASSERT_TRUE(d.hasKey());
  EXPECT_EQ(d.takeKey(), (Key{0x011B, 0}));
  // A letter after the timeout is a plain letter, not Alt.
  d.feed("q", 300);
  EXPECT_EQ(d.takeKey(), (Key{0x1071, 0}));
}

TEST(KeyDecoderTiming, LetterWithinTheTimeoutMakesAlt) {
  KeyDecoder d;
  d.feed("\x1b", 100);
  d.feed("q", 100 + KeyDecoder::kEscapeTimeoutMs - 10);
  ASSERT_EQ(d.keyCount(), 1u);
  EXPECT_EQ(d.takeKey(), (Key{0x1000, kAlt}));
}

TEST(KeyDecoderTiming, SequenceSplitAcrossReadsIsJoined) {
  KeyDecoder d;
  d.feed("\x1b[1;", 100);
  d.tick(130);
  EXPECT_FALSE(d.hasKey());
  EXPECT_EQ(d.deadlineMs(), 100 + KeyDecoder::kEscapeTimeoutMs);
  d.feed("5A", 140);
  EXPECT_EQ(d.takeKey(), (Key{0x8D00, kCtrl}));
  EXPECT_FALSE(d.holding());
}

// Bytes give the same keys however the terminal's writes split them.
TEST(KeyDecoderTiming, EscEscGivesTheSameKeysByteByByte) {
  KeyDecoder d;
  d.feed("\x1b", 100);
  d.feed("\x1b", 110);
  EXPECT_FALSE(d.hasKey());
  d.tick(110 + KeyDecoder::kEscapeTimeoutMs);
  ASSERT_EQ(d.keyCount(), 2u);
  EXPECT_EQ(d.takeKey(), (Key{0x011B, 0}));
  EXPECT_EQ(d.takeKey(), (Key{0x011B, 0}));
  int64_t t = 200;
  for (char c : std::string("\x1b\x1b[A")) d.feed(std::string(1, c), t++);
  ASSERT_EQ(d.keyCount(), 1u);
  EXPECT_EQ(d.takeKey(), (Key{0x9800, kAlt}));
}

TEST(KeyDecoderTiming, UnfinishedUtf8WaitsForItsLastByte) {
  KeyDecoder d;
  d.feed("\xD0", 100);
  EXPECT_FALSE(d.hasKey());
  d.feed("\x99", 101);  // Й
  EXPECT_EQ(d.takeKey(), (Key{0x1089, kLeftShift}));
}

TEST(KeyDecoderTiming, EndlessSequenceIsNotHeldForever) {
  KeyDecoder d;
  d.feed("\x1b[" + std::string(40, '1'), 100);
  EXPECT_FALSE(d.holding());
  d.feed("a", 101);
  Key last;
  while (d.hasKey()) last = d.takeKey();
  EXPECT_EQ(last, (Key{0x1E61, 0}));
}

}  // namespace
}  // namespace term
