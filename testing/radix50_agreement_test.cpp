// The two Radix-50 tables of the project (the volume library's, and the assembler's, which
// the boot media tool uses as well) give every character the same code, 035 the asterisk
// included, so that a name made by one reads the same in the others.
#include <gtest/gtest.h>

#include <string>

#include "assembler.h"
#include "media.h"
#include "radix50.h"

namespace {

constexpr char kCharacters[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ$.*0123456789";

TEST(Radix50Agreement, EveryCodeIsTheSameCharacterInEveryTable) {
  for (int code = 0; code < 050; ++code) {
    const std::string three = {'A', kCharacters[code], '9'};
    const uint16_t word = uint16_t(1 * 03100 + code * 050 + 39);
    SCOPED_TRACE("code " + std::to_string(code) + ": " + three);
    uint16_t encoded = 0;
    volume::encodeRadix50(three.c_str(), &encoded, 1);
    EXPECT_EQ(encoded, word);
    EXPECT_EQ(zqboot::radix50(three), word);
    EXPECT_EQ(pdp11asm::rad50(three), word);
    char text[4] = {};
    volume::decodeRadix50(&word, 1, text);
    EXPECT_EQ(std::string(text), three);
  }
}

TEST(Radix50Agreement, CharactersOutsideTheSetAreRefusedByAll) {
  for (const char* three : {"A%B", "A-B", "A_B", "A/B"}) {
    SCOPED_TRACE(three);
    uint16_t encoded = 0;
    EXPECT_EQ(volume::encodeRadix50(three, &encoded, 1), 1);
    EXPECT_FALSE(zqboot::radix50(three));
    EXPECT_FALSE(pdp11asm::rad50(three));
  }
}

}  // namespace
