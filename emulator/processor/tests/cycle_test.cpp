// The instruction cycle and the opcode map: every opcode reaches its handler or traps
// through 010; the program-control instructions; HALT and WAIT with the machine's hooks.
#include <gtest/gtest.h>

#include "guest.h"

using namespace zqtest;
using zq::InstructionKind;
using zq::StopReason;

namespace {

struct OpcodeRange {
  uint16_t first, last;
  InstructionKind kind;
};

// The opcode map, written out range by range.
const OpcodeRange kOpcodeMap[] = {
    {0000000, 0000000, InstructionKind::halt},      {0000001, 0000001, InstructionKind::wait},
    {0000002, 0000002, InstructionKind::rti},       {0000003, 0000003, InstructionKind::bpt},
    {0000004, 0000004, InstructionKind::iot},       {0000005, 0000005, InstructionKind::reset},
    {0000006, 0000006, InstructionKind::rtt},       {0000007, 0000007, InstructionKind::reserved},
    {0000010, 0000010, InstructionKind::diskRead},  {0000011, 0000011, InstructionKind::diskWrite},
    {0000012, 0000077, InstructionKind::reserved},  {0000100, 0000177, InstructionKind::jmp},
    {0000200, 0000207, InstructionKind::rts},       {0000210, 0000227, InstructionKind::reserved},
    {0000230, 0000237, InstructionKind::spl},       {0000240, 0000277, InstructionKind::conditionCodes},
    {0000300, 0000377, InstructionKind::swab},      {0000400, 0000777, InstructionKind::br},
    {0001000, 0001377, InstructionKind::bne},       {0001400, 0001777, InstructionKind::beq},
    {0002000, 0002377, InstructionKind::bge},       {0002400, 0002777, InstructionKind::blt},
    {0003000, 0003377, InstructionKind::bgt},       {0003400, 0003777, InstructionKind::ble},
    {0004000, 0004777, InstructionKind::jsr},       {0005000, 0005077, InstructionKind::clr},
    {0005100, 0005177, InstructionKind::com},       {0005200, 0005277, InstructionKind::inc},
    {0005300, 0005377, InstructionKind::dec},       {0005400, 0005477, InstructionKind::neg},
    {0005500, 0005577, InstructionKind::adc},       {0005600, 0005677, InstructionKind::sbc},
    {0005700, 0005777, InstructionKind::tst},       {0006000, 0006077, InstructionKind::ror},
    {0006100, 0006177, InstructionKind::rol},       {0006200, 0006277, InstructionKind::asr},
    {0006300, 0006377, InstructionKind::asl},       {0006400, 0006477, InstructionKind::mark},
    {0006500, 0006677, InstructionKind::reserved},  {0006700, 0006777, InstructionKind::sxt},
    {0007000, 0007777, InstructionKind::reserved},  {0010000, 0017777, InstructionKind::mov},
    {0020000, 0027777, InstructionKind::cmp},       {0030000, 0037777, InstructionKind::bit},
    {0040000, 0047777, InstructionKind::bic},       {0050000, 0057777, InstructionKind::bis},
    {0060000, 0067777, InstructionKind::add},       {0070000, 0070777, InstructionKind::mul},
    {0071000, 0071777, InstructionKind::div},       {0072000, 0072777, InstructionKind::ash},
    {0073000, 0073777, InstructionKind::ashc},      {0074000, 0074777, InstructionKind::xor_},
    {0075000, 0075007, InstructionKind::fadd},      {0075010, 0075017, InstructionKind::fsub},
    {0075020, 0075027, InstructionKind::fmul},      {0075030, 0075037, InstructionKind::fdiv},
    {0075040, 0076777, InstructionKind::reserved},  {0077000, 0077777, InstructionKind::sob},
    {0100000, 0100377, InstructionKind::bpl},       {0100400, 0100777, InstructionKind::bmi},
    {0101000, 0101377, InstructionKind::bhi},       {0101400, 0101777, InstructionKind::blos},
    {0102000, 0102377, InstructionKind::bvc},       {0102400, 0102777, InstructionKind::bvs},
    {0103000, 0103377, InstructionKind::bcc},       {0103400, 0103777, InstructionKind::bcs},
    {0104000, 0104377, InstructionKind::emt},       {0104400, 0104777, InstructionKind::trap},
    {0105000, 0105077, InstructionKind::clrb},      {0105100, 0105177, InstructionKind::comb},
    {0105200, 0105277, InstructionKind::incb},      {0105300, 0105377, InstructionKind::decb},
    {0105400, 0105477, InstructionKind::negb},      {0105500, 0105577, InstructionKind::adcb},
    {0105600, 0105677, InstructionKind::sbcb},      {0105700, 0105777, InstructionKind::tstb},
    {0106000, 0106077, InstructionKind::rorb},      {0106100, 0106177, InstructionKind::rolb},
    {0106200, 0106277, InstructionKind::asrb},      {0106300, 0106377, InstructionKind::aslb},
    {0106400, 0106477, InstructionKind::mtps},      {0106500, 0106677, InstructionKind::reserved},
    {0106700, 0106777, InstructionKind::mfps},      {0107000, 0107777, InstructionKind::reserved},
    {0110000, 0117777, InstructionKind::movb},      {0120000, 0127777, InstructionKind::cmpb},
    {0130000, 0137777, InstructionKind::bitb},      {0140000, 0147777, InstructionKind::bicb},
    {0150000, 0157777, InstructionKind::bisb},      {0160000, 0167777, InstructionKind::sub},
    {0170000, 0177777, InstructionKind::reserved},
};

TEST(OpcodeMap, EveryOpcodeHasTheHandlerOfItsRange) {
  uint32_t expected = 0;
  for (const OpcodeRange& range : kOpcodeMap) {
    ASSERT_EQ(range.first, expected) << "gap in the table before " << octal(range.first);
    for (uint32_t op = range.first; op <= range.last; ++op)
      ASSERT_EQ(zq::instructionKind(uint16_t(op)), range.kind)
          << octal(op) << " decodes as " << zq::instructionName(zq::instructionKind(uint16_t(op)))
          << ", expected " << zq::instructionName(range.kind);
    expected = range.last + 1u;
  }
  EXPECT_EQ(expected, 0200000u);
}

// Every reserved opcode traps through 010 with PC past the instruction and changes nothing
// else: not the registers, not the condition codes.
TEST(OpcodeMap, EveryReservedOpcodeTrapsThrough010) {
  int count = 0;
  for (uint32_t op = 0; op < 0200000; ++op) {
    if (zq::instructionKind(uint16_t(op)) != InstructionKind::reserved) continue;
    ++count;
    freshMachine();
    zq::writeWordRaw(02000, uint16_t(op));
    for (int r = 0; r < 6; ++r) zq::cpu.registers[r] = uint16_t(01000 + 2 * r);
    zq::cpu.registers[zq::kPC] = 02000;
    zq::setPsw(0357);
    zq::RunResult result = zq::runProcessor(2);
    ASSERT_EQ(result.reason, StopReason::halted) << octal(op);
    ASSERT_EQ(reg(7), caughtBy(010)) << octal(op);
    ASSERT_EQ(word(0774), 02002) << octal(op);   // pushed PC
    ASSERT_EQ(word(0776), 0357) << octal(op);    // pushed PSW
    for (int r = 0; r < 5; ++r) ASSERT_EQ(reg(r), 01000 + 2 * r) << octal(op);
  }
  // 000007, 000012-077, 000210-227, 0065-0066, 007, 075040-076777, 1065-1066, 107, 17.
  EXPECT_EQ(count, 1 + 066 + 020 + 0200 + 01000 + 01740 + 0200 + 01000 + 010000);
}

}  // namespace
