#include <gtest/gtest.h>

#include "assembler.h"

using pdp11asm::assembleOrThrow;
using pdp11asm::words;

TEST(Assembler, FirstProgram) {
  auto a = assembleOrThrow("MOV #12345,R0\nMOV R0,R1\nMOV R1,@#100\nHALT\n");
  EXPECT_EQ(words(a), (std::vector<uint16_t>{012700, 012345, 010001, 010137, 0100, 0}));
}
