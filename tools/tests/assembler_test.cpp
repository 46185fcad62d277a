// The assembler against the PDP-11 encoding rules: one table of statements and the words
// they must become, then the directives, symbols and error messages.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "assembler.h"

namespace {

using pdp11asm::assemble;
using pdp11asm::assembleOrThrow;
using pdp11asm::Assembly;
using Words = std::vector<uint16_t>;

// The words that one statement assembles to at address 001000.
Words at1000(const std::string& statement) {
  const Assembly a = assembleOrThrow(". = 1000\n" + statement + "\n");
  // Setting the location counter must not count as assembling something; otherwise low would be 0.
  EXPECT_EQ(a.low, 01000u) << statement;
  return pdp11asm::words(a);
}

// One statement and all the words it takes: the instruction word first, then its index or
// immediate words in operand order.
struct Encoding {
  const char* source;
  Words words;
};

// Every instruction group and addressing mode, assembled at 001000. Relative operands and
// branch targets are absolute addresses, so the expected offsets can be checked by hand:
// an operand word at A holds target - (A + 2); a branch at 001000 holds (target - 1002) / 2.
const Encoding kEncodings[] = {
    // No operand.
    {"HALT", {0}}, {"WAIT", {1}}, {"RTI", {2}}, {"BPT", {3}}, {"IOT", {4}}, {"RESET", {5}},
    {"RTT", {6}}, {"MFPT", {7}},
    {"NOP", {0240}}, {"CLC", {0241}}, {"CLV", {0242}}, {"CLZ", {0244}}, {"CLN", {0250}},
    {"CCC", {0257}}, {"SEC", {0261}}, {"SEV", {0262}}, {"SEZ", {0264}}, {"SEN", {0270}},
    {"SCC", {0277}},
    // The eight modes, register names and %n.
    {"CLR R3", {005003}}, {"CLR SP", {005006}}, {"CLR PC", {005007}}, {"CLR %4", {005004}},
    {"CLR (R3)", {005013}}, {"CLR @R3", {005013}}, {"CLR (R3)+", {005023}},
    {"CLR @(R3)+", {005033}}, {"CLR -(R3)", {005043}}, {"CLR @-(R3)", {005053}},
    {"CLR 6(R3)", {005063, 6}}, {"CLR @6(R3)", {005073, 6}}, {"CLR @(R3)", {005073, 0}},
    {"CLR -2(SP)", {005066, 0177776}}, {"CLR <1+1>(R1)", {005061, 2}},
    {"CLR #1", {005027, 1}}, {"CLR @#177560", {005037, 0177560}},
    {"CLR 1000", {005067, 0177774}}, {"CLR @1000", {005077, 0177774}},
    {"CLR 2000", {005067, 0774}}, {"CLR ( R3 ) +", {005023}}, {"CLR - (R3)", {005043}},
    // Double operand: each relative word counts from the PC after itself.
    {"MOV 1000,1000", {016767, 0177774, 0177772}},
    {"MOV #12345,R0", {012700, 012345}}, {"MOV R5,-(SP)", {010546}}, {"MOV (SP)+,R5", {012605}},
    {"MOV 2(R1),@4(R2)", {016172, 2, 4}}, {"MOV #1,@#177570", {012737, 1, 0177570}},
    {"MOVB @#177562,R1", {0113701, 0177562}}, {"CMP (R1)+,(R2)+", {022122}},
    {"CMPB (R1)+,(R2)+", {0122122}}, {"BIT #1,R0", {032700, 1}}, {"BITB #1,R0", {0132700, 1}},
    {"BIC R1,R2", {040102}}, {"BICB R1,R2", {0140102}}, {"BIS R1,R2", {050102}},
    {"BISB R1,R2", {0150102}}, {"ADD R1,R2", {060102}}, {"SUB R1,R2", {0160102}},
    {"MOVB #-1,R0", {0112700, 0177777}}, {"ADD #2000,1000", {062767, 02000, 0177772}},
    // Single operand, word and byte.
    {"COM R0", {005100}}, {"INC R0", {005200}}, {"DEC R0", {005300}}, {"NEG R0", {005400}},
    {"ADC R0", {005500}}, {"SBC R0", {005600}}, {"TST R0", {005700}}, {"ROR R0", {006000}},
    {"ROL R0", {006100}}, {"ASR R0", {006200}}, {"ASL R0", {006300}}, {"SXT R0", {006700}},
    {"MFPI R0", {006500}}, {"MTPI R0", {006600}}, {"SWAB @R3", {000313}},
    {"JMP (R0)", {000110}}, {"JMP @(R0)+", {000130}}, {"JMP 1000", {000167, 0177774}},
    {"JMP R0", {000100}},
    {"CLRB R0", {0105000}}, {"COMB R0", {0105100}}, {"INCB R0", {0105200}},
    {"DECB R0", {0105300}}, {"NEGB R0", {0105400}}, {"ADCB R0", {0105500}},
    {"SBCB R0", {0105600}}, {"TSTB R0", {0105700}}, {"RORB R0", {0106000}},
    {"ROLB R0", {0106100}}, {"ASRB R0", {0106200}}, {"ASLB R0", {0106300}},
    {"MTPS #340", {0106427, 0340}}, {"MFPD R0", {0106500}}, {"MTPD R0", {0106600}},
    {"MFPS R0", {0106700}}, {"MFPS @#177776", {0106737, 0177776}},
    // Register forms.
    {"JSR PC,@(SP)+", {004736}}, {"JSR R5,1000", {004567, 0177774}}, {"RTS PC", {000207}},
    {"RTS R5", {000205}}, {"XOR R1,(R2)", {074112}}, {"MUL R3,R2", {070203}},
    {"DIV #10,R0", {071027, 010}}, {"ASH #-3,R1", {072127, 0177775}}, {"ASHC R2,R4", {073402}},
    {"FADD R0", {075000}}, {"FSUB R1", {075011}}, {"FMUL R2", {075022}}, {"FDIV R5", {075035}},
    // Numbers in the instruction word.
    {"MARK 3", {006403}}, {"MARK 77", {006477}}, {"SPL 0", {000230}}, {"SPL 7", {000237}},
    {"EMT", {0104000}}, {"EMT 377", {0104377}}, {"TRAP", {0104400}}, {"TRAP 20", {0104420}},
    // Branches: to itself, to the next word, the farthest forward and back.
    {"BR 1000", {000777}}, {"BR .+2", {000400}}, {"BR 1400", {000577}}, {"BR 402", {000600}},
    {"BNE 1000", {001377}}, {"BEQ 1000", {001777}}, {"BGE 1000", {002377}},
    {"BLT 1000", {002777}}, {"BGT 1000", {003377}}, {"BLE 1000", {003777}},
    {"BPL 1000", {0100377}}, {"BMI 1000", {0100777}}, {"BHI 1000", {0101377}},
    {"BLOS 1000", {0101777}}, {"BVC 1000", {0102377}}, {"BVS 1000", {0102777}},
    {"BCC 1000", {0103377}}, {"BHIS 1000", {0103377}}, {"BCS 1000", {0103777}},
    {"BLO 1000", {0103777}},
    {"SOB R0,1000", {077001}}, {"SOB R1,.+2", {077100}}, {"SOB R2,1002-176", {077277}},
    // Case, blanks and comments.
    {"mov #1,r0", {012700, 1}}, {"Mov R0 , Sp ; comment", {010006}},
    {"\tMOV\t%1,%2", {010102}},
    // A line that is only an expression is a .WORD.
    {"12345", {012345}}, {"1,,2", {1, 0, 2}},
};

// Worked examples from the table. In MOV 1000,1000 the operand words lie at 1002 and 1004, so they
// hold 1000 - 1004 = 177774 and 1000 - 1006 = 177772. BR 1400 has the offset (1400 - 1002) / 2 =
// 177, the largest forward one, and BR 402 has -200, the farthest back. SOB counts backward only:
// 1002-176 gives 77. CLR @(R3) needs a zero index word, since there is no deferred mode on a plain
// (R3) without one.
TEST(Assembler, EncodesEveryInstructionGroupAndMode) {
  for (const Encoding& e : kEncodings) {
    EXPECT_EQ(at1000(e.source), e.words) << e.source;
  }
}

// The value is what fits in one word, so negative results appear in two's complement: -1 is
// 177777.
struct Expression {
  const char* text;
  uint16_t value;
};

// Number bases, characters and the left-to-right operators.
const Expression kExpressions[] = {
    {"10", 010}, {"10.", 10}, {"^D10", 10}, {"^O10", 010}, {"^B101", 5}, {"177777", 0177777},
    {"1+2*3", 9}, {"1+<2*3>", 7}, {"10-1", 7}, {"7&3", 3}, {"4!1", 5}, {"100/10", 010},
    {"-6/2", 0177775}, {"-1", 0177777}, {"+5", 5}, {"^C0", 0177777}, {"^C<1+1>", 0177775},
    {"-<2-3>", 1}, {"177777+1", 0}, {"2*100000", 0}, {"177777*177777", 1}, {"'A", 0101}, {"' ", 040}, {"';", 073},
    {"\"AB", 041101}, {"'A+1", 0102}, {"^RABC", 03223}, {"^RA", 03100}, {"^F1.0", 040200},
    {"^F-2.5", 0140440}, {". + 2", 01002}, {"1 + 2", 3},
};

TEST(Assembler, EvaluatesExpressions) {
  for (const Expression& e : kExpressions) {
    // The .WORD sits at 1000, which is why ". + 2" expects 1002. The braces matter: Words{n} is
    // one word of value n, while Words(n) would be n zero words.
    EXPECT_EQ(at1000(std::string(".WORD ") + e.text), Words{e.value}) << e.text;
  }
}

// Checks that a normal label closes the local block before it. Both BR 1$ lines use the same name
// but must reach different words, one at 1002 and one at 1010.
TEST(Assembler, LabelsLocalBlocksAndForwardReferences) {
  const Assembly a = assembleOrThrow(R"(
        .TITLE  LABELS
        . = 1000
START:  BR      2$              ; forward to a local label
1$:     NOP
2$:     BR      1$
NEXT:   BR      1$              ; a new local block: this 1$ is the one below
1$:     MOV     FWD,R0          ; forward reference, PC-relative
        MOV     #FWD,R1
        MOV     @#FWD,R2
        MOV     @PTR,R3         ; deferred relative
        . = . + 10
FWD:    .WORD   42
PTR:    .WORD   FWD
COUNT = <PTR - START> / 2
        .WORD   COUNT
        .END    START
        HALT                    ; after .END: not assembled
)");
  // By hand: BR 2$ at 1000 goes to 1004, offset 1; BR 1$ at 1004 goes back to 1002, offset -2,
  // hence 776. MOV FWD,R0 has its operand word at 1012, so it holds 1040 - 1014 = 24. MOV @PTR,R3
  // has its word at 1026 and holds 1042 - 1030 = 12.
  EXPECT_EQ(pdp11asm::words(a, 01000, 01030),
            (Words{000401, 000240, 000776, 000400, 016700, 000024, 012701, 001040, 013702,
                   001040, 017703, 000012}));
  // COUNT is (1042 - 1000) / 2 = 21, so it also shows labels used in an assignment.
  EXPECT_EQ(pdp11asm::words(a, 01040, a.high), (Words{042, 01040, 021}));
  EXPECT_EQ(a.low, 01000u);
  // One past the last word, at 1044. The HALT after .END would have moved this to 1050.
  EXPECT_EQ(a.high, 01046u);
  ASSERT_TRUE(a.start.has_value());
  EXPECT_EQ(*a.start, 01000);
  EXPECT_EQ(a.symbols.at("START"), 01000);
  EXPECT_EQ(a.symbols.at("NEXT"), 01006);
  EXPECT_EQ(a.symbols.at("FWD"), 01040);
  EXPECT_EQ(a.symbols.at("COUNT"), 021);
  // Local labels stay out of the symbol table, since one name can stand for several addresses.
  EXPECT_EQ(a.symbols.count("1$"), 0u);
  for (uint32_t address = 01030; address < 01040; ++address) {
    EXPECT_FALSE(a.written[address]) << ". = . + 10 reserves without writing";
  }
}

// Checks both ends of a long local block: labels A and B do not close it, and .DSABL LSB does not
// close it on the spot either, so the BR 1$ after it still finds its label and branches to itself
// (777). Only label C starts a new block.
TEST(Assembler, EnablLsbKeepsALocalBlockAcrossLabels) {
  const Assembly a = assembleOrThrow(
      "       .ENABL LSB\n"
      "A:     BR 1$\n"     // 000: the 1$ below, across label B
      "B:     BR 1$\n"     // 002
      "1$:    .DSABL LSB\n"  // 004: the block lasts until the next label
      "       BR 1$\n"     // 004
      "C:     BR 2$\n"     // 006: a new block
      "2$:    HALT\n");    // 010
  EXPECT_EQ(pdp11asm::words(a), (Words{000401, 000400, 000777, 000400, 0}));
  EXPECT_EQ(assemble(".ENABL LSB\n1$: HALT\n.ENABL LSB\nBR 1$\n").errors,
            std::vector<std::string>{"line 4: undefined symbol: 1$"});
}

// A symbol set with "=" takes its value at the point of use, so the two .WORD X lines give 1 and
// then 2. LINK carries the register mark of %5 into JSR and RTS.
TEST(Assembler, RegisterSymbolsAndReassignment) {
  const Assembly a = assembleOrThrow(
      "LINK = %5\n"
      "X = 1\n"
      "      JSR LINK,SUB\n"
      "      .WORD X\n"
      "X = X + 1\n"
      "      .WORD X\n"
      "SUB:  RTS LINK\n");
  // SUB lies at 10 and the operand word of the JSR at 2, so that word holds 10 - 4 = 4.
  EXPECT_EQ(pdp11asm::words(a), (Words{004567, 4, 1, 2, 000205}));
  // The table keeps the last value assigned.
  EXPECT_EQ(a.symbols.at("X"), 2);
}

// Mixes delimited text with bracketed values. The semicolon within quotes is text, while the one
// after |x| starts a comment, and .ASCIZ puts its zero byte after the last part, here behind <12>.
TEST(Assembler, TextDirectives) {
  const Assembly a = assembleOrThrow(
      "      .ASCIZ /HELLO/<15><12>\n"
      "      .ASCII \"A;B\" <'C+1> |x|  ; delimiters of any kind, values in angle brackets\n"
      "      .EVEN\n"
      "R50:  .RAD50 /SWAP  SYS/\n"
      "      .RAD50 /ABCD/\n"
      "      .RAD50 /A/<35>\n");
  // The source sets no origin, so the text starts at address 0 of the image. Both strings get an
  // explicit length because a zero byte lies in the middle.
  const std::string text(reinterpret_cast<const char*>(a.image.data()), 14);
  EXPECT_EQ(text, std::string("HELLO\r\n\0A;BDx\0", 14));
  // The padding byte reads as 0 in the image, so only `written` can tell it from a stored zero.
  EXPECT_FALSE(a.written[13]) << ".EVEN reserves its byte";
  EXPECT_EQ(a.symbols.at("R50"), 016);
  // Three characters go into a word, and a short group is filled with blanks on the right: "ABCD"
  // becomes ABC and then D with two blanks, 4 * 1600. = 14400. <35> supplies a character code
  // directly, so A<35> is 1600. + 29. * 40. = 5310.
  EXPECT_EQ(pdp11asm::words(a, 016, a.high),
            (Words{075131, 062000, 075273, 003223, 014400, 005310}));
}

TEST(Assembler, DataAndSpaceDirectives) {
  const Assembly a = assembleOrThrow(
      "   . = 1000\n"
      "   .BYTE 1,-1,377,,'A\n"
      "   .ODD\n"
      "   .EVEN\n"
      "A: .WORD 2\n"
      "   .BLKW 3\n"
      "B: .BLKB\n"
      "   .EVEN\n"
      "C: .WORD B,\n"
      "   .WORD\n"
      "   .FLT2 1.0, -2.5, 0.1\n");
  // Bytes pair up low first: 1 and 377 make 177401. The empty operand is a zero byte, and the top
  // half of the last word is the byte skipped by .EVEN.
  EXPECT_EQ(pdp11asm::words(a, 01000, 01006), (Words{0177401, 0377, 0101}));
  EXPECT_EQ(a.symbols.at("A"), 01006);
  EXPECT_EQ(a.symbols.at("B"), 01016);
  EXPECT_EQ(a.symbols.at("C"), 01020);
  EXPECT_FALSE(a.written[01005]);
  EXPECT_FALSE(a.written[01010]);
  // The trailing comma in .WORD B, adds a zero word, and the bare .WORD gives one more. Each .FLT2
  // number takes two words, high part first; 0.1 shows the rounding, as its low word ends in 5
  // where the endless pattern would be cut to 4.
  EXPECT_EQ(pdp11asm::words(a, 01020, a.high),
            (Words{01016, 0, 0, 040200, 0, 0140440, 0, 037314, 0146315}));
}

// With nothing assembled, low and high must be equal, so that the range between them is empty.
TEST(Assembler, EmptySourceWritesNothing) {
  const Assembly a = assembleOrThrow("; nothing\n\n   \n");
  EXPECT_EQ(a.low, 0u);
  EXPECT_EQ(a.high, 0u);
  EXPECT_FALSE(a.start.has_value());
}

// high is one past the last byte, 0x10000 here, and so needs more than 16 bits; in a uint16_t it
// would wrap to 0 and the range would look reversed.
TEST(Assembler, ReachesTheTopOfMemory) {
  const Assembly a = assembleOrThrow(". = 177774\nHALT\n.WORD 177777\n");
  EXPECT_EQ(a.high, 0x10000u);
  EXPECT_EQ(pdp11asm::words(a, 0177774, 0x10000), (Words{0, 0177777}));
}

struct Failure {
  // This may hold several lines; the line number in `error` counts them from 1.
  const char* source;
  const char* error;  // the first error reported
};

// Range limits are tested just outside the edge. BR 400 from 1000 needs (400 - 1002) / 2 = -201,
// one below the lowest offset. SOB R0,.-200 needs 101, above the 77 its six bits hold, and SOB
// R0,.+4 fails because it cannot go forward. .BYTE -201 is -129 and is shown as the 16-bit word
// 177577. Where a later symbol would decide how much space a line takes, an error is expected too.
const Failure kFailures[] = {
    {"FOO", "line 1: undefined symbol: FOO"},
    {"BR FAR\n. = 1000\nFAR: HALT", "line 1: branch out of range: 1000"},
    {". = 1000\nBR 400", "line 2: branch out of range: 400"},
    {"SOB R0,.+4", "line 1: branch out of range: 4"},
    {"SOB R0,.-200", "line 1: branch out of range: 177600"},
    {"BR .+3", "line 1: branch to an odd address: 3"},
    {"MOV R8,R0", "line 1: bad register: R8"},
    {"RTS 5", "line 1: bad register: 5"},
    {"RTS R0+10", "line 1: bad register: R0+10"},
    {"FOO = 1\nJSR FOO,BAR\nBAR: HALT", "line 2: bad register: FOO"},
    {"CLR (5)", "line 1: bad register: 5"},
    {"CLR %10", "line 1: bad register: %10"},
    {"MOVV R0,R1", "line 1: unknown mnemonic: MOVV"},
    {"FOO: BAR #1", "line 1: unknown mnemonic: BAR"},
    {"  .FOO 1", "line 1: unknown directive: .FOO"},
    {".ENABL XYZ", "line 1: unknown option: XYZ"},
    {".BYTE 400", "line 1: value too large for a byte: 400"},
    {".BYTE -201", "line 1: value too large for a byte: 177577"},
    {".ASCII <1000>", "line 1: value too large for a byte: 1000"},
    {"EMT 400", "line 1: value too large for a byte: 400"},
    {"SPL 10", "line 1: value out of range (0-7): 10"},
    {"MARK 100", "line 1: value out of range (0-77): 100"},
    {".BYTE 1\nHALT", "line 2: odd address for an instruction"},
    {".BYTE 1\n.WORD 1", "line 2: odd address for a word"},
    {"A: HALT\nA: HALT", "line 2: multiply defined symbol: A"},
    {"A = 1\nA: HALT", "line 2: multiply defined symbol: A"},
    {"1$: HALT\nA: BR 1$", "line 2: undefined symbol: 1$"},
    {"R0: HALT", "line 1: register name used as a label: R0"},
    {"SP = 4", "line 1: register name cannot be redefined: SP"},
    {".WORD 8", "line 1: digit 8 or 9 in an octal number: 8"},
    {".WORD 200000", "line 1: number too large for 16 bits: 200000"},
    {".WORD 1/0", "line 1: division by zero"},
    {".WORD 12AB", "line 1: bad number: 12A"},
    {".WORD <1+2", "line 1: missing > in expression"},
    {"MOV R0", "line 1: operand expected"},
    {"MOV R0 R1", "line 1: comma expected: R1"},
    {"MOV R0,R1,R2", "line 1: junk at end of line: ,R2"},
    {"CLR (R0", "line 1: missing ) after a register"},
    {"MOV #R0,R1", "line 1: register not allowed here"},
    {"CLR R0(R1)", "line 1: register not allowed here"},
    {".ASCII /abc", "line 1: missing closing delimiter /"},
    {".RAD50 /a-b/", "line 1: character not in Radix-50: -"},
    {".BLKW N\nN = 2",
     "line 1: symbol defined after its use in an expression that moves the location counter"},
    {"MOV X,R0\nX = %1", "line 1: the size of this statement depends on a symbol defined later"},
    {". = 177776\nHALT\nHALT", "line 3: location counter past 177777"},
    {". = 177776\n.BLKW 2", "line 2: location counter past 177777"},
    {".END FOO", "line 1: undefined symbol: FOO"},
    {".WORD ^Q1", "line 1: unknown operator ^Q"},
    {".FLT2 1E40", "line 1: floating-point number out of range"},
};

TEST(Assembler, ReportsErrorsWithLineNumbers) {
  for (const Failure& f : kFailures) {
    const Assembly a = assemble(f.source);
    EXPECT_FALSE(a.ok) << f.source;
    // This has to be an ASSERT, since front() on an empty vector is undefined. It leaves the test
    // at once, so the rest of the table is not run after such a failure.
    ASSERT_FALSE(a.errors.empty()) << f.source;
    // Only the first message is compared; a faulty line may cause others after it.
    EXPECT_EQ(a.errors.front(), f.error) << f.source;
  }
}

// Checks that errors do not stop the assembly or shift later lines. MOV FOO,FOO still takes three
// words, so BR FAR lies at 6 and the block of 400 bytes at 10, which puts FAR at 410. The branch
// then needs (410 - 10) / 2 = 200, one more than the largest offset.
TEST(Assembler, ReportsEveryErrorOnceInLineOrder) {
  const Assembly a = assemble(
      "      MOV FOO,FOO\n"  // one message for the two uses
      "      BR FAR\n"
      "      .BLKW 200\n"
      "FAR:  HALT\n"
      "      .WORD 400, BAR\n"
      "      ZAP\n");
  // Comparing the whole vector also fixes the count and the order. A lone ZAP is read as an
  // expression, hence "undefined symbol" and not "unknown mnemonic".
  EXPECT_EQ(a.errors, (std::vector<std::string>{
                          "line 1: undefined symbol: FOO",
                          "line 2: branch out of range: 410",
                          "line 5: undefined symbol: BAR",
                          "line 6: undefined symbol: ZAP",
                      }));
  // The lines around the faults are still placed where they belong.
  EXPECT_EQ(a.symbols.at("FAR"), 0410);
}

TEST(Assembler, AssembleOrThrowCarriesAllErrors) {
  try {
    assembleOrThrow("HALT\nFOO\nBR 1001\n");
    // Reached only when nothing was thrown; without it the test would then pass in silence.
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    // Every message ends in a newline, the last one too.
    EXPECT_STREQ(e.what(),
                 "line 2: undefined symbol: FOO\nline 3: branch to an odd address: 1001\n");
  }
}

TEST(Assembler, Radix50OfFileNameCharactersAndLowerCase) {
  // $ . * have the codes RT-11's directories give them; lower case is taken as upper.
  const Assembly a = assembleOrThrow(".RAD50 /$.*swa/\n.WORD ^Rz9\n");
  EXPECT_EQ(pdp11asm::words(a), (Words{0126475, 075131, 0124230}));
}

}  // namespace
