// The double-operand handlers for every pair of operand forms, for every pair of registers
// R0-R6 in mode 0 (MOV, CMP, ADD and SUB), and for a register with one of the four R7 forms.
// The 13 instructions times 208 form pairs and the register pairs
// are instantiated in three files of their own, so that they compile in
// parallel; the decoder picks from them through pickDouble.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "data_instructions.h"
#include "dispatch.h"
#include "stack_runs.h"

namespace zq::detail {

constexpr size_t kForms = 12;  // eight modes and the four R7 forms

template <DoubleOp op, bool byte>
struct DoubleTables {
  static constexpr auto fast = []<size_t... i>(std::index_sequence<i...>) {
    return std::array<Handler, kForms * kForms>{
        &doubleOperandBelowIoPage<op, int(i / kForms), int(i % kForms), byte>...};
  }(std::make_index_sequence<kForms * kForms>{});
  static constexpr auto slow = []<size_t... i>(std::index_sequence<i...>) {
    return std::array<Handler, 64>{&doubleOperand<op, int(i / 8), int(i % 8), byte, true>...};
  }(std::make_index_sequence<64>{});
  // Register to register on R0-R6, one handler per pair: a pair like ADD R1,R2 then has its
  // own tail jump, which the host predicts far better than one jump shared by all pairs.
  static constexpr auto registers = []<size_t... i>(std::index_sequence<i...>) {
    return std::array<Handler, 49>{
        &doubleOperandRegisters<op, byte, unsigned(i / 7), unsigned(i % 7)>...};
  }(std::make_index_sequence<49>{});
};

template <DoubleOp op, bool byte>
struct PcFormTables {
  // By form (immediate, absolute, relative, relative deferred) and register R0-R6.
  static constexpr auto source = []<size_t... i>(std::index_sequence<i...>) {
    return std::array<Handler, 28>{&pcFormSource<op, byte, kImmediate + int(i / 7), unsigned(i % 7)>...};
  }(std::make_index_sequence<28>{});
  static constexpr auto destination = []<size_t... i>(std::index_sequence<i...>) {
    return std::array<Handler, 28>{
        &pcFormDestination<op, byte, kImmediate + int(i / 7), unsigned(i % 7)>...};
  }(std::make_index_sequence<28>{});
};

// MOV to PC by source form (the slow forms of R7 never reach it).
inline constexpr auto kMoveToPc = []<size_t... i>(std::index_sequence<i...>) {
  return std::array<Handler, kForms>{&moveToPc<int(i)>...};
}(std::make_index_sequence<kForms>{});

inline constexpr auto kPushRegister = []<size_t... i>(std::index_sequence<i...>) {
  return std::array<Handler, 6>{&pushRegister<unsigned(i)>...};
}(std::make_index_sequence<6>{});
inline constexpr auto kPopRegister = []<size_t... i>(std::index_sequence<i...>) {
  return std::array<Handler, 6>{&popRegister<unsigned(i)>...};
}(std::make_index_sequence<6>{});

// Register pairs get handlers of their own only for the word instructions real programs run
// between registers all the time; the others share the one register-to-register handler,
// which keeps the code the host has to cache small.
template <DoubleOp op, bool byte>
constexpr bool kPairHandlers = !byte && (op == DoubleOp::mov || op == DoubleOp::cmp ||
                                         op == DoubleOp::add || op == DoubleOp::sub);

// True for the operand fields of the four R7 forms: 27, 37, 67, 77.
constexpr bool isPcForm(unsigned field) { return operandForm(field) >= kImmediate; }

// The handler for a whole opcode of the family.
template <DoubleOp op, bool byte>
Handler pickDouble(uint16_t opcode) {
  const unsigned src = (opcode >> 6) & 077, dst = opcode & 077;
  if (src < 7 && dst < 7) {
    if constexpr (kPairHandlers<op, byte>)
      return DoubleTables<op, byte>::registers[src * 7 + dst];
    else
      return DoubleTables<op, byte>::fast[0];
  }
  if (isPcForm(src) && dst < 7)
    return PcFormTables<op, byte>::source[size_t(operandForm(src) - kImmediate) * 7 + dst];
  if (src < 7 && isPcForm(dst))
    return PcFormTables<op, byte>::destination[size_t(operandForm(dst) - kImmediate) * 7 + src];
  if constexpr (op == DoubleOp::mov && !byte) {
    if (dst == 07 && !needsMemoryPc(src))
      return kMoveToPc[size_t(operandForm(src))];
    if (dst == 046 && src < 6) return kPushRegister[src];
    if (src == 026 && dst < 6) return kPopRegister[dst];
  }
  if (needsMemoryPc(src) || needsMemoryPc(dst))
    return DoubleTables<op, byte>::slow[((src >> 3) & 7) * 8 + ((dst >> 3) & 7)];
  return DoubleTables<op, byte>::fast[size_t(operandForm(src)) * kForms +
                                      size_t(operandForm(dst))];
}

// Instantiated in double_operand_*.cpp.
extern template Handler pickDouble<DoubleOp::mov, false>(uint16_t);
extern template Handler pickDouble<DoubleOp::cmp, false>(uint16_t);
extern template Handler pickDouble<DoubleOp::bit, false>(uint16_t);
extern template Handler pickDouble<DoubleOp::bic, false>(uint16_t);
extern template Handler pickDouble<DoubleOp::bis, false>(uint16_t);
extern template Handler pickDouble<DoubleOp::add, false>(uint16_t);
extern template Handler pickDouble<DoubleOp::sub, false>(uint16_t);
extern template Handler pickDouble<DoubleOp::mov, true>(uint16_t);
extern template Handler pickDouble<DoubleOp::cmp, true>(uint16_t);
extern template Handler pickDouble<DoubleOp::bit, true>(uint16_t);
extern template Handler pickDouble<DoubleOp::bic, true>(uint16_t);
extern template Handler pickDouble<DoubleOp::bis, true>(uint16_t);

}  // namespace zq::detail
