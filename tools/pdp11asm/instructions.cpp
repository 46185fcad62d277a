/*
 * Holds the instruction set as one constant table and gives two ways into it: an exact lookup by
 * mnemonic and a walk over all entries. The table is private to this file, so callers meet its
 * entries only as pointers or references. These refer to static constant data and stay valid for
 * the whole run. There is no index beside the table; both functions scan it in its written order,
 * which therefore is part of the interface.
 */
#include "instructions.h"

#include <array>

namespace pdp11asm {

namespace {

using F = OperandForm;

// Opcodes are octal literals with their operand bits zero, so fields can simply be merged in: MOV
// R5,-(SP) is 010000 | 05 << 6 | 046 = 010546. Bit 15 marks the byte form of most paired
// instructions (CLR 005000, CLRB 105000), but SUB is ADD with that bit set. BCC and BHIS share an
// opcode, as do BCS and BLO; keep the order within each pair. Mnemonics must be upper-case and
// unique, and the array takes its size from the entries, so a new one needs no count changed.
constexpr std::array kInstructions = {
    // No operand.
    Instruction{"HALT", 0000000, F::None},
    Instruction{"WAIT", 0000001, F::None},
    Instruction{"RTI", 0000002, F::None},
    Instruction{"BPT", 0000003, F::None},
    Instruction{"IOT", 0000004, F::None},
    Instruction{"RESET", 0000005, F::None},
    Instruction{"RTT", 0000006, F::None},
    Instruction{"MFPT", 0000007, F::None},
    Instruction{"NOP", 0000240, F::None},
    Instruction{"CLC", 0000241, F::None},
    Instruction{"CLV", 0000242, F::None},
    Instruction{"CLZ", 0000244, F::None},
    Instruction{"CLN", 0000250, F::None},
    Instruction{"CCC", 0000257, F::None},
    Instruction{"SEC", 0000261, F::None},
    Instruction{"SEV", 0000262, F::None},
    Instruction{"SEZ", 0000264, F::None},
    Instruction{"SEN", 0000270, F::None},
    Instruction{"SCC", 0000277, F::None},
    // Single operand, word and byte.
    Instruction{"JMP", 0000100, F::Single},
    Instruction{"SWAB", 0000300, F::Single},
    Instruction{"CLR", 0005000, F::Single},
    Instruction{"COM", 0005100, F::Single},
    Instruction{"INC", 0005200, F::Single},
    Instruction{"DEC", 0005300, F::Single},
    Instruction{"NEG", 0005400, F::Single},
    Instruction{"ADC", 0005500, F::Single},
    Instruction{"SBC", 0005600, F::Single},
    Instruction{"TST", 0005700, F::Single},
    Instruction{"ROR", 0006000, F::Single},
    Instruction{"ROL", 0006100, F::Single},
    Instruction{"ASR", 0006200, F::Single},
    Instruction{"ASL", 0006300, F::Single},
    Instruction{"MFPI", 0006500, F::Single},
    Instruction{"MTPI", 0006600, F::Single},
    Instruction{"SXT", 0006700, F::Single},
    Instruction{"CLRB", 0105000, F::Single},
    Instruction{"COMB", 0105100, F::Single},
    Instruction{"INCB", 0105200, F::Single},
    Instruction{"DECB", 0105300, F::Single},
    Instruction{"NEGB", 0105400, F::Single},
    Instruction{"ADCB", 0105500, F::Single},
    Instruction{"SBCB", 0105600, F::Single},
    Instruction{"TSTB", 0105700, F::Single},
    Instruction{"RORB", 0106000, F::Single},
    Instruction{"ROLB", 0106100, F::Single},
    Instruction{"ASRB", 0106200, F::Single},
    Instruction{"ASLB", 0106300, F::Single},
    Instruction{"MTPS", 0106400, F::Single},
    Instruction{"MFPD", 0106500, F::Single},
    Instruction{"MTPD", 0106600, F::Single},
    Instruction{"MFPS", 0106700, F::Single},
    // Double operand.
    Instruction{"MOV", 0010000, F::Double},
    Instruction{"CMP", 0020000, F::Double},
    Instruction{"BIT", 0030000, F::Double},
    Instruction{"BIC", 0040000, F::Double},
    Instruction{"BIS", 0050000, F::Double},
    Instruction{"ADD", 0060000, F::Double},
    Instruction{"MOVB", 0110000, F::Double},
    Instruction{"CMPB", 0120000, F::Double},
    Instruction{"BITB", 0130000, F::Double},
    Instruction{"BICB", 0140000, F::Double},
    Instruction{"BISB", 0150000, F::Double},
    Instruction{"SUB", 0160000, F::Double},
    // Register and operand.
    Instruction{"JSR", 0004000, F::RegisterDst},
    Instruction{"XOR", 0074000, F::RegisterDst},
    Instruction{"MUL", 0070000, F::SourceReg},
    Instruction{"DIV", 0071000, F::SourceReg},
    Instruction{"ASH", 0072000, F::SourceReg},
    Instruction{"ASHC", 0073000, F::SourceReg},
    // Register only.
    Instruction{"RTS", 0000200, F::Register},
    Instruction{"FADD", 0075000, F::Register},
    Instruction{"FSUB", 0075010, F::Register},
    Instruction{"FMUL", 0075020, F::Register},
    Instruction{"FDIV", 0075030, F::Register},
    // Branches.
    Instruction{"BR", 0000400, F::Branch},
    Instruction{"BNE", 0001000, F::Branch},
    Instruction{"BEQ", 0001400, F::Branch},
    Instruction{"BGE", 0002000, F::Branch},
    Instruction{"BLT", 0002400, F::Branch},
    Instruction{"BGT", 0003000, F::Branch},
    Instruction{"BLE", 0003400, F::Branch},
    Instruction{"BPL", 0100000, F::Branch},
    Instruction{"BMI", 0100400, F::Branch},
    Instruction{"BHI", 0101000, F::Branch},
    Instruction{"BLOS", 0101400, F::Branch},
    Instruction{"BVC", 0102000, F::Branch},
    Instruction{"BVS", 0102400, F::Branch},
    Instruction{"BCC", 0103000, F::Branch},
    Instruction{"BHIS", 0103000, F::Branch},
    Instruction{"BCS", 0103400, F::Branch},
    Instruction{"BLO", 0103400, F::Branch},
    Instruction{"SOB", 0077000, F::Sob},
    // Numbers in the instruction word.
    Instruction{"MARK", 0006400, F::Number6},
    Instruction{"SPL", 0000230, F::Number3},
    Instruction{"EMT", 0104000, F::Number8},
    Instruction{"TRAP", 0104400, F::Number8},
};

}  // namespace

// The match is exact, so the caller must fold case first, as scanName does; "mov" finds nothing.
// No mnemonic occurs twice, which makes the first hit the only one. The result points into the
// table and must not be freed.
const Instruction* findInstruction(std::string_view mnemonic) {
  for (const Instruction& i : kInstructions) {
    if (i.mnemonic == mnemonic) return &i;
  }
  return nullptr;
}

// An opcode can come up twice, so a visitor that builds a map from opcode to name decides which
// alias wins: keeping the first entry gives BCC for 103000, overwriting gives BHIS. `visit` must
// hold a function, as calling an empty one throws std::bad_function_call.
void forEachInstruction(const std::function<void(const Instruction&)>& visit) {
  for (const Instruction& i : kInstructions) visit(i);
}

}  // namespace pdp11asm
