// Decoding. The table is filled by walking the decoder's order over every opcode:
//
//   bits 12-14 non-zero      double-operand table by bits 12-15:
//                            1 MOV 2 CMP 3 BIT 4 BIC 5 BIS 6 ADD 7 extended group
//                            11 MOVB 12 CMPB 13 BITB 14 BICB 15 BISB 16 SUB 17 reserved
//   1xxxxx, by AND 107000:   100000-103000 branches (bit 8 picks the pair), 104000 EMT/TRAP,
//                            105000-106000 byte single-operand table, 107000 reserved
//   0xxxxx, by AND 007000:   001000-003000 branches, 004000 JSR, 005000-006000 word
//                            single-operand table, 007000 reserved
//   000000-000777 by bits 6-8: 0 the ten lowest opcodes, 1 JMP, 2 RTS/SPL/CC operators,
//                            3 SWAB, 4-7 BR
//   extended group 07xxxx by bits 9-11: MUL DIV ASH ASHC XOR FIS reserved SOB
//
// Addressing modes are template parameters: each opcode's entry is the handler instantiated
// for its operand forms (the eight modes and the four R7 forms, operand_paths.h), so no mode
// table is consulted while running.
#include "dispatch.h"
#include "double_operand_tables.h"

#include <array>
#include <mutex>
#include <utility>

#include "data_instructions.h"
#include "extended_arithmetic.h"
#include "program_control.h"

namespace zq::detail {

// Classifies every 16-bit opcode ahead of time, so that running an instruction needs just one
// table lookup. buildDispatchTable passes each opcode to decode, which narrows it by bit groups
// and hands the operand groups to doubleOperandEntry, extendedEntry and singleOperandEntry. These
// return an Entry, with pick and pickDouble choosing the template instance that fits the operand
// fields. The two halves of the Entry go into two parallel arrays, this one for execution and
// `kinds` for instructionKind. The handlers here are null until buildDispatchTable has run, so it
// must come before the first dispatch.
Handler dispatchTable[0200000];

namespace {

// Indexed by opcode like dispatchTable and filled in the same pass, so the two describe the same
// decoding.
InstructionKind kinds[0200000];

using K = InstructionKind;


// The fast handler of a single-operand instruction: on a register it works there, on a
// memory form below the I/O page.
template <SingleOp op, int form, bool byte>
constexpr Handler fastSingle() {
  if constexpr (form == 0)
    return &singleOperand<op, 0, byte, false>;
  else
    return &singleOperandBelowIoPage<op, form, byte>;
}

// The handlers of one family for every operand form, fast and slow.
template <SingleOp op, bool byte>
struct SingleTables {
  static constexpr auto fast = []<size_t... i>(std::index_sequence<i...>) {
    return std::array<Handler, kForms>{fastSingle<op, int(i), byte>()...};
  }(std::make_index_sequence<kForms>{});
  static constexpr auto slow = []<size_t... i>(std::index_sequence<i...>) {
    return std::array<Handler, 8>{&singleOperand<op, int(i), byte, true>...};
  }(std::make_index_sequence<8>{});
};

// The word instructions on R0-R6, one handler per register.
template <SingleOp op>
constexpr auto kSingleRegisters = []<size_t... i>(std::index_sequence<i...>) {
  return std::array<Handler, 7>{&singleOperandRegister<op, unsigned(i)>...};
}(std::make_index_sequence<7>{});


// Families with one operand field, given as a class template H<form, slow>::run.
template <template <int, bool> class H>
struct ModeTables {
  static constexpr auto fast = []<size_t... i>(std::index_sequence<i...>) {
    return std::array<Handler, kForms>{&H<int(i), false>::run...};
  }(std::make_index_sequence<kForms>{});
  static constexpr auto slow = []<size_t... i>(std::index_sequence<i...>) {
    return std::array<Handler, 8>{&H<int(i), true>::run...};
  }(std::make_index_sequence<8>{});
};

// A function template cannot be passed as a template template argument, so this wrapper and the
// ones below give each handler the H<form, slow>::run shape that ModeTables expects.
template <int m, bool s>
struct MtpsH {
  static uint16_t run(uint32_t i, uint32_t pc, unsigned p) { return mtps<m, s>(i, pc, p); }
};
template <int m, bool s>
struct MfpsH {
  static uint16_t run(uint32_t i, uint32_t pc, unsigned p) { return mfps<m, s>(i, pc, p); }
};
template <int m, bool s>
struct XorH {
  static uint16_t run(uint32_t i, uint32_t pc, unsigned p) { return exclusiveOr<m, s>(i, pc, p); }
};
template <EisOp op>
struct EisFamily {
  // Binding `op` in the outer template leaves H with just the two parameters ModeTables accepts.
  template <int m, bool s>
  struct H {
    static uint16_t run(uint32_t i, uint32_t pc, unsigned p) { return eis<op, m, s>(i, pc, p); }
  };
};

// The position of an argument becomes its index, so the handlers must be listed in mode order.
template <Handler... handlers>
constexpr std::array<Handler, sizeof...(handlers)> table() {
  return {handlers...};
}

constexpr auto kJmp = table<jmp<0>, jmp<1>, jmp<2>, jmp<3>, jmp<4>, jmp<5>, jmp<6>, jmp<7>>();
constexpr auto kJsr = table<jsr<0>, jsr<1>, jsr<2>, jsr<3>, jsr<4>, jsr<5>, jsr<6>, jsr<7>>();
// By operand form; mode 0 traps, in the general handler.
template <int form>
constexpr Handler jmpForForm() {
  if constexpr (form == 0)
    return jmp<0>;
  else
    return jmpFast<form>;
}
template <int form, bool linkPc>
constexpr Handler jsrForForm() {
  if constexpr (form == 0)
    return jsr<0>;
  else
    return jsrFast<form, linkPc>;
}
constexpr auto kJmpFast = []<size_t... i>(std::index_sequence<i...>) {
  return std::array<Handler, kForms>{jmpForForm<int(i)>()...};
}(std::make_index_sequence<kForms>{});
template <bool linkPc>
constexpr auto kJsrFast = []<size_t... i>(std::index_sequence<i...>) {
  return std::array<Handler, kForms>{jsrForForm<int(i), linkPc>()...};
}(std::make_index_sequence<kForms>{});
constexpr auto kRtsRegisters = table<rtsRegister<0>, rtsRegister<1>, rtsRegister<2>,
                                     rtsRegister<3>, rtsRegister<4>, rtsRegister<5>>();

// JMP and JSR on a fast operand form, the general handlers on the others (mode 0, R7 in
// modes 1, 4 and 5, JSR SP).
Handler pickJmp(unsigned field) {
  if ((field >> 3) == 0 || needsMemoryPc(field)) return kJmp[(field >> 3) & 7];
  return kJmpFast[size_t(operandForm(field))];
}
Handler pickJsr(uint16_t op) {
  const unsigned field = op & 077, r = (op >> 6) & 7;
  if ((field >> 3) == 0 || needsMemoryPc(field) || r == kSP) return kJsr[(field >> 3) & 7];
  return r == kPC ? kJsrFast<true>[size_t(operandForm(field))]
                  : kJsrFast<false>[size_t(operandForm(field))];
}

// Kind and handler are chosen together in one return statement, which keeps the two tables in
// step.
struct Entry {
  InstructionKind kind;
  Handler handler;
};

// The handler of a one-field family for the field `field`; `slowAnyway` when another part
// of the instruction (a register field of R7) needs the PC in memory.
template <class Tables>
Handler pick(unsigned field, bool slowAnyway = false) {
  // The slow table is indexed by mode, the fast one by operand form. For 070701 (MUL with register
  // field 7 and operand field 01) slowAnyway is true, and the mode 0 entry of the slow table is
  // taken.
  if (slowAnyway || needsMemoryPc(field)) return Tables::slow[(field >> 3) & 7];
  return Tables::fast[size_t(operandForm(field))];
}

// The handler of a single-operand word instruction for the field `field`.
template <SingleOp op>
Handler pickSingleWord(unsigned field) {
  if (field < 7) return kSingleRegisters<op>[field];
  return pick<SingleTables<op, false>>(field);
}

Entry doubleOperandEntry(uint16_t op) {
  // The case labels are octal: 0112700 >> 12 is 011, MOVB. Values 000, 007 and 010 do not arrive,
  // since decode sends them elsewhere.
  switch (op >> 12) {
    case 001: return {K::mov, pickDouble<DoubleOp::mov, false>(op)};
    case 002: return {K::cmp, pickDouble<DoubleOp::cmp, false>(op)};
    case 003: return {K::bit, pickDouble<DoubleOp::bit, false>(op)};
    case 004: return {K::bic, pickDouble<DoubleOp::bic, false>(op)};
    case 005: return {K::bis, pickDouble<DoubleOp::bis, false>(op)};
    case 006: return {K::add, pickDouble<DoubleOp::add, false>(op)};
    case 011: return {K::movb, pickDouble<DoubleOp::mov, true>(op)};
    case 012: return {K::cmpb, pickDouble<DoubleOp::cmp, true>(op)};
    case 013: return {K::bitb, pickDouble<DoubleOp::bit, true>(op)};
    case 014: return {K::bicb, pickDouble<DoubleOp::bic, true>(op)};
    case 015: return {K::bisb, pickDouble<DoubleOp::bis, true>(op)};
    // For the other operations bit 15 selects the byte form, but 16xxxx is the word instruction
    // SUB, hence `false` here.
    case 016: return {K::sub, pickDouble<DoubleOp::sub, false>(op)};
    default: return {K::reserved, reserved};  // 17xxxx: no floating-point processor
  }
}

Entry extendedEntry(uint16_t op) {
  const unsigned field = op & 077;
  // The register in bits 6-8 is a second operand outside `field`, so pick cannot see from `field`
  // that it is R7 and has to be told.
  const bool registerIsPc = ((op >> 6) & 7) == 7;
  switch ((op >> 9) & 7) {
    case 0: return {K::mul, pick<ModeTables<EisFamily<EisOp::mul>::H>>(field, registerIsPc)};
    case 1: return {K::div, pick<ModeTables<EisFamily<EisOp::div>::H>>(field, registerIsPc)};
    case 2: return {K::ash, pick<ModeTables<EisFamily<EisOp::ash>::H>>(field, registerIsPc)};
    case 3: return {K::ashc, pick<ModeTables<EisFamily<EisOp::ashc>::H>>(field, registerIsPc)};
    case 4: return {K::xor_, pick<ModeTables<XorH>>(field, registerIsPc)};
    case 5:
      // Bits 3-8 select the operation and bits 0-2 are left to the handler: 075013 gives 1, FSUB.
      // From 075040 up the group is reserved.
      switch ((op >> 3) & 077) {
        case 0: return {K::fadd, fis<FloatOp::add>};
        case 1: return {K::fsub, fis<FloatOp::subtract>};
        case 2: return {K::fmul, fis<FloatOp::multiply>};
        case 3: return {K::fdiv, fis<FloatOp::divide>};
        default: return {K::reserved, reserved};
      }
    case 6: return {K::reserved, reserved};
    default: {
      // One handler for each pair of register and offset, 7 * 64 = 448 in all, so both are
      // compile-time constants in the handler. For 077205, r is 2 and the offset 5, giving index 2
      // * 64 + 5 = 133, which i / 0100 and i % 0100 turn back into 2 and 5.
      static constexpr auto kSob = []<size_t... i>(std::index_sequence<i...>) {
        return std::array<Handler, 7 * 0100>{&sobBack<unsigned(i / 0100), unsigned(i % 0100)>...};
      }(std::make_index_sequence<7 * 0100>{});
      const unsigned r = (op >> 6) & 7;
      // Must precede the lookup: kSob has no rows for register 7, and the index would run past its
      // end.
      if (r == kPC) return {K::sob, sob<kPC>};
      return {K::sob, kSob[r * 0100 + (op & 077)]};
    }
  }
}

// Bits 6-9 of 005000-006777 and 105000-106777.
Entry singleOperandEntry(uint16_t op, bool byte) {
  const unsigned field = op & 077;
  const unsigned index = (op >> 6) & 017;
#define ZQ_SINGLE(OP, WORDKIND, BYTEKIND)                                           \
  return byte ? Entry{K::BYTEKIND, pick<SingleTables<SingleOp::OP, true>>(field)} \
              : Entry{K::WORDKIND, pickSingleWord<SingleOp::OP>(field)}
  switch (index) {
    case 0: ZQ_SINGLE(ror, ror, rorb);
    case 1: ZQ_SINGLE(rol, rol, rolb);
    case 2: ZQ_SINGLE(asr, asr, asrb);
    case 3: ZQ_SINGLE(asl, asl, aslb);
    case 4: return byte ? Entry{K::mtps, pick<ModeTables<MtpsH>>(field)} : Entry{K::mark, mark};
    case 5: case 6: return {K::reserved, reserved};  // MFPI, MTPI, MFPD, MTPD
    case 7:
      return byte ? Entry{K::mfps, pick<ModeTables<MfpsH>>(field)}
                  : Entry{K::sxt, pickSingleWord<SingleOp::sxt>(field)};
    case 8: ZQ_SINGLE(clr, clr, clrb);
    case 9: ZQ_SINGLE(com, com, comb);
    case 10: ZQ_SINGLE(inc, inc, incb);
    case 11: ZQ_SINGLE(dec, dec, decb);
    case 12: ZQ_SINGLE(neg, neg, negb);
    case 13: ZQ_SINGLE(adc, adc, adcb);
    case 14: ZQ_SINGLE(sbc, sbc, sbcb);
    default: ZQ_SINGLE(tst, tst, tstb);
  }
#undef ZQ_SINGLE
}

Entry decode(uint16_t op) {
  if (op & 070000) {
    if ((op & 0170000) == 0070000) return extendedEntry(op);
    return doubleOperandEntry(op);
  }
  const bool bit8 = op & 0400;
  if (op & 0100000) {
    switch (op & 0107000) {
      case 0100000: return bit8 ? Entry{K::bmi, branch<Condition::mi>} : Entry{K::bpl, branch<Condition::pl>};
      case 0101000: return bit8 ? Entry{K::blos, branch<Condition::los>} : Entry{K::bhi, branch<Condition::hi>};
      case 0102000: return bit8 ? Entry{K::bvs, branch<Condition::vs>} : Entry{K::bvc, branch<Condition::vc>};
      case 0103000: return bit8 ? Entry{K::bcs, branch<Condition::cs>} : Entry{K::bcc, branch<Condition::cc>};
      case 0104000:
        return bit8 ? Entry{K::trap, trapInstruction<kVectorTrap>}
                    : Entry{K::emt, trapInstruction<kVectorEmt>};
      case 0105000:
      case 0106000: return singleOperandEntry(op, true);
      default: return {K::reserved, reserved};
    }
  }
  if (op & 007000) {
    switch (op & 007000) {
      case 001000: return bit8 ? Entry{K::beq, branch<Condition::eq>} : Entry{K::bne, branch<Condition::ne>};
      case 002000: return bit8 ? Entry{K::blt, branch<Condition::lt>} : Entry{K::bge, branch<Condition::ge>};
      case 003000: return bit8 ? Entry{K::ble, branch<Condition::le>} : Entry{K::bgt, branch<Condition::gt>};
      case 004000:
        if (op == 004767) return {K::jsr, jsrPcRelative};
        return {K::jsr, pickJsr(op)};
      case 005000:
      case 006000: return singleOperandEntry(op, false);
      default: return {K::reserved, reserved};
    }
  }
  switch ((op >> 6) & 7) {
    case 0:
      switch (op) {
        case 0: return {K::halt, halt};
        case 1: return {K::wait, wait};
        case 2: return {K::rti, rtiFromMemory};
        case 3: return {K::bpt, bpt};
        case 4: return {K::iot, iot};
        case 5: return {K::reset, reset};
        case 6: return {K::rtt, rtt};
        case 010: return {K::diskRead, diskRead};
        case 011: return {K::diskWrite, diskWrite};
        default: return {K::reserved, reserved};  // 000007, 000012-000077
      }
    case 1: return {K::jmp, pickJmp(op & 077)};
    case 2:
      switch ((op >> 3) & 7) {
        case 0:
          if (op == 000207) return {K::rts, rtsPc};
          return {K::rts, (op & 7) < kSP ? kRtsRegisters[op & 7] : rts};
        case 3: return {K::spl, spl};
        case 1:
        case 2: return {K::reserved, reserved};
        default: return {K::conditionCodes, conditionCodeOperator};
      }
    case 3: return {K::swab, pickSingleWord<SingleOp::swab>(op & 077)};
    default: return {K::br, branch<Condition::always>};
  }
}

// With call_once, threads that arrive during the first build wait for it to finish, and later
// calls skip the loop.
std::once_flag built;

}  // namespace

void buildDispatchTable() {
  std::call_once(built, [] {
    // The counter is wider than an opcode because a 16-bit one would wrap from 0177777 to 0 and
    // the loop would not end.
    for (uint32_t op = 0; op < 0200000; ++op) {
      const Entry e = decode(uint16_t(op));
      dispatchTable[op] = e.handler;
      kinds[op] = e.kind;
    }
  });
}

}  // namespace zq::detail

namespace zq {

// Builds the tables itself if necessary, so it can be used before any processor has been started.
InstructionKind instructionKind(uint16_t opcode) {
  detail::buildDispatchTable();
  return detail::kinds[opcode];
}

const char* instructionName(InstructionKind kind) {
  // Indexed by the numeric value of InstructionKind, so the names must follow the order of the
  // enumerators.
  static constexpr const char* kNames[] = {
      "reserved", "HALT", "WAIT", "RTI", "BPT", "IOT", "RESET", "RTT", "host disk read",
      "host disk write", "JMP", "RTS", "SPL", "condition codes", "SWAB",
      "BR", "BNE", "BEQ", "BGE", "BLT", "BGT", "BLE", "BPL", "BMI", "BHI", "BLOS", "BVC",
      "BVS", "BCC", "BCS", "JSR", "EMT", "TRAP",
      "CLR", "COM", "INC", "DEC", "NEG", "ADC", "SBC", "TST", "ROR", "ROL", "ASR", "ASL",
      "MARK", "SXT",
      "CLRB", "COMB", "INCB", "DECB", "NEGB", "ADCB", "SBCB", "TSTB", "RORB", "ROLB", "ASRB",
      "ASLB", "MTPS", "MFPS",
      "MOV", "CMP", "BIT", "BIC", "BIS", "ADD", "SUB", "MOVB", "CMPB", "BITB", "BICB", "BISB",
      "MUL", "DIV", "ASH", "ASHC", "XOR", "FADD", "FSUB", "FMUL", "FDIV", "SOB"};
  // Catches a missing or surplus name as long as `sob` remains the last enumerator. Two names in
  // the wrong order still compile.
  static_assert(sizeof kNames / sizeof *kNames == size_t(InstructionKind::sob) + 1);
  return kNames[size_t(kind)];
}

}  // namespace zq
