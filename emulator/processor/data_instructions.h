// The data instructions: MOV, CMP, BIT, BIC, BIS, ADD, SUB and their byte forms, the
// single-operand group, SWAB, SXT, MFPS and MTPS. One template per group, instantiated for
// every source and destination mode and both widths by the dispatch table.
//
// Order of store and condition codes decides what happens when the destination is the PSW
// itself: MOV, MOVB, SXT and MFPS set the condition codes and then store, so the stored value
// stands; CLR, CLRB and the read-modify-write instructions write first and then set bits 0-3.
#pragma once

#include <cstdint>

#include "chained_dispatch.h"
#include "condition_codes.h"
#include "operand_paths.h"
#include "processor_state.h"

namespace zq::detail {

enum class DoubleOp { mov, cmp, bit, bic, bis, add, sub };
enum class SingleOp { clr, com, inc, dec, neg, adc, sbc, tst, ror, rol, asr, asl, swab, sxt };

// The instructions that a branch follows far more often than not: after them the handler
// does that branch itself (continueWithBranch). Besides CMP and BIT, SUB and a MOVB into a
// register (a character fetched and tested: MOVB (R1)+,R0 / BEQ), which real programs
// follow with a branch more often than not.
template <DoubleOp op, bool byte, int destinationMode>
constexpr bool kTestedByBranches = op == DoubleOp::cmp || op == DoubleOp::bit ||
                                   (op == DoubleOp::sub && !byte) ||
                                   (op == DoubleOp::mov && byte && destinationMode == 0);
template <SingleOp op>
constexpr bool kSingleTestedByBranches =
    op == SingleOp::tst || op == SingleOp::inc || op == SingleOp::dec;

template <bool branchLikely>
[[gnu::always_inline]] inline uint16_t continueAfter(uint16_t pc, unsigned status) {
  if constexpr (branchLikely)
    return continueWithBranch(pc, status);
  else
    return continueWith(pc, status);
}

// Each handler gets PC past the instruction word and returns the PC to go on with (see
// operand_paths.h for the fast and slow forms).
template <bool slow>
[[gnu::always_inline]] inline uint16_t nextPc(uint16_t pc) {
  if constexpr (slow)
    return reg(kPC);
  else
    return pc;
}

template <DoubleOp op, int sourceMode, int destinationMode, bool byte, bool slow>
[[gnu::always_inline]] inline uint16_t doubleOperandOn(unsigned sr, unsigned dr, uint16_t pc) {
  using Dst = Destination<destinationMode, byte, slow>;
  if constexpr (slow) reg(kPC) = pc;
  const uint16_t src = fetchSource<sourceMode, byte, slow>(sr, pc);
  if constexpr (op == DoubleOp::mov) {
    setConditionCodes(cc::logical<byte>(src, psw()));
    storeDestination<destinationMode, byte, slow>(dr, pc, src);
  } else {
    const Dst d = Dst::locate(dr, pc);
    const uint16_t dst = d.read();
    if constexpr (op == DoubleOp::cmp) {
      setConditionCodes(cc::subtract<byte>(src, dst));
    } else if constexpr (op == DoubleOp::bit) {
      setConditionCodes(cc::logical<byte>(src & dst, psw()));
    } else if constexpr (op == DoubleOp::bic || op == DoubleOp::bis) {
      const uint16_t result = op == DoubleOp::bic ? uint16_t(dst & ~src) : uint16_t(dst | src);
      d.write(result);
      setConditionCodes(cc::logical<byte>(result, psw()));
    } else if constexpr (op == DoubleOp::add) {
      d.write(uint16_t(dst + src));
      setConditionCodes(cc::add<byte>(dst, src));
    } else {
      static_assert(op == DoubleOp::sub);
      d.write(uint16_t(dst - src));
      setConditionCodes(cc::subtract<byte>(dst, src));
    }
  }
  return continueWith(nextPc<slow>(pc));
}

template <DoubleOp op, int sourceMode, int destinationMode, bool byte, bool slow>
uint16_t doubleOperand(uint32_t insn, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  return doubleOperandOn<op, sourceMode, destinationMode, byte, slow>((insn >> 6) & 7, insn & 7,
                                                                       pc);
}

// The same, for an operand in the I/O page handed over by the handlers below: kept apart
// from the hot code, since devices are reached far less often than memory.
template <DoubleOp op, int sourceMode, int destinationMode, bool byte>
[[gnu::cold, gnu::noinline]] uint16_t doubleOperandInIoPage(uint32_t insn, uint32_t pcWord,
                                                            unsigned status) {
  return doubleOperand<op, sourceMode, destinationMode, byte, false>(insn, pcWord, status);
}

// Takes back the register update of operandAddress (modes 2 to 5 on R0-R6; the other forms
// change only the handler's local PC), so that a handler that has located its operands can
// still hand the whole instruction to another one as if it had not begun.
template <int mode, bool byte>
[[gnu::always_inline]] inline void undoAddressing(unsigned r) {
  if constexpr (mode == 2 || mode == 4) {
    const uint16_t step = (byte && r < 6) ? 1 : 2;
    reg(r) = uint16_t(mode == 2 ? reg(r) - step : reg(r) + step);
  } else if constexpr (mode == 3 || mode == 5) {
    reg(r) = uint16_t(mode == 3 ? reg(r) - 2 : reg(r) + 2);
  }
}

// The operation on the two values at the width: the result to write back (for MOV, BIC,
// BIS, ADD and SUB) and the PSW `status` with the new condition codes.
template <DoubleOp op>
constexpr bool kWritesBack = op != DoubleOp::cmp && op != DoubleOp::bit;

// A handler's `status` (the PSW, the chain's credit above it) after a logical result (MOV,
// BIT, BIC, BIS): N and Z of the result, V cleared, C and the credit kept.
template <bool byte>
[[gnu::always_inline]] inline unsigned withLogical(unsigned status, uint16_t result) {
  constexpr unsigned kNzv = kPswN | kPswZ | kPswV;
  return (status & ~kNzv) | cc::nz<byte>(result);
}

template <DoubleOp op, bool byte>
[[gnu::always_inline]] inline unsigned operate(uint16_t src, uint16_t dst, uint16_t& result,
                                               unsigned status) {
  unsigned nzvc;
  if constexpr (op == DoubleOp::mov) {
    result = src;
    return withLogical<byte>(status, src);
  } else if constexpr (op == DoubleOp::cmp) {
    nzvc = cc::subtract<byte>(src, dst);
  } else if constexpr (op == DoubleOp::bit) {
    return withLogical<byte>(status, uint16_t(src & dst));
  } else if constexpr (op == DoubleOp::bic) {
    result = uint16_t(dst & ~src);
    return withLogical<byte>(status, result);
  } else if constexpr (op == DoubleOp::bis) {
    result = uint16_t(dst | src);
    return withLogical<byte>(status, result);
  } else if constexpr (op == DoubleOp::add) {
    result = uint16_t(dst + src);
    nzvc = cc::add<byte>(dst, src);
  } else {
    static_assert(op == DoubleOp::sub);
    result = uint16_t(dst - src);
    nzvc = cc::subtract<byte>(dst, src);
  }
  return (status & ~unsigned(kPswConditionCodes)) | nzvc;
}

// A result into register R: MOVB sign-extends, the other byte instructions keep the high
// byte.
template <DoubleOp op, bool byte>
[[gnu::always_inline]] inline void writeRegister(GuestRegister& R, uint16_t result) {
  if constexpr (!byte)
    R = result;
  else if constexpr (op == DoubleOp::mov)
    R = uint16_t(int16_t(int8_t(uint8_t(result))));
  else
    R = uint16_t((R & 0177400) | (result & 0377));
}

// Register to register on R0-R6: one handler per register pair, so that the registers are
// fixed addresses and the fields need not be taken out of the instruction word. Nothing
// but the condition codes can change the PSW here, so it works from `status`.
template <DoubleOp op, bool byte, unsigned sr, unsigned dr>
uint16_t doubleOperandRegisters(uint32_t, uint32_t pcWord, unsigned status) {
  uint16_t pc = narrowPc(pcWord);
  GuestRegister& d = reg(dr);
  uint16_t result = 0;
  status = operate<op, byte>(reg(sr), byte ? uint16_t(d & 0377) : d, result, status);
  if constexpr (kWritesBack<op>) writeRegister<op, byte>(d, result);
  setPsw(uint16_t(status));
  return continueAfter<kTestedByBranches<op, byte, 0>>(pc, status);
}

// One operand a register R0-R6, the other an immediate, absolute or PC-relative operand
// (`form`, operand_paths.h): one handler per register and form. The operand's address is
// worked out first; one in the I/O page goes to the general handler from the start (nothing
// has changed yet: PC is still a local), so that these never reach a device and keep the
// PSW in `status`.
template <DoubleOp op, bool byte, int form, unsigned r>
uint16_t pcFormSource(uint32_t insn, uint32_t pcWord, unsigned status) {
  uint16_t pc = narrowPc(pcWord);
  uint16_t next = pc;
  const uint16_t address = operandAddress<form, byte, false>(0, next);
  if (address >= kIoPageBase) [[unlikely]]
    return doubleOperandInIoPage<op, form, 0, byte>(insn, pc, status);
  GuestRegister& d = reg(r);
  uint16_t result = 0;
  status = operate<op, byte>(loadWord(address), byte ? uint16_t(d & 0377) : d, result, status);
  if constexpr (kWritesBack<op>) writeRegister<op, byte>(d, result);
  setPsw(uint16_t(status));
  return continueAfter<kTestedByBranches<op, byte, 0>>(next, status);
}

template <DoubleOp op, bool byte, int form, unsigned r>
uint16_t pcFormDestination(uint32_t insn, uint32_t pcWord, unsigned status) {
  uint16_t pc = narrowPc(pcWord);
  uint16_t next = pc;
  const uint16_t address = operandAddress<form, byte, false>(0, next);
  if (address >= kIoPageBase) [[unlikely]]
    return doubleOperandInIoPage<op, 0, form, byte>(insn, pc, status);
  uint16_t dst = 0;
  if constexpr (op != DoubleOp::mov) dst = byte ? memory[address] : loadWord(address);
  uint16_t result = 0;
  status = operate<op, byte>(reg(r), dst, result, status);
  if constexpr (kWritesBack<op>) {
    if constexpr (byte)
      memory[address] = uint8_t(result);
    else
      storeWord(address, result);
  }
  setPsw(uint16_t(status));
  return continueAfter<kTestedByBranches<op, byte, form>>(next, status);
}

// Any other pair of fast operand forms. Both operands are located first (with their register
// updates); when either lies in the I/O page, the updates are taken back and the general
// handler does the instruction from the start. Otherwise both are plain memory or
// registers, never a device nor the PSW, so the handler works from `status` and needs no
// call: it keeps everything in the host's scratch registers and chains on.
template <DoubleOp op, int sourceMode, int destinationMode, bool byte>
uint16_t doubleOperandBelowIoPage(uint32_t insn, uint32_t pcWord, unsigned status) {
  uint16_t pc = narrowPc(pcWord);
  const unsigned sr = (insn >> 6) & 7, dr = insn & 7;
  uint16_t src = 0, sourceAddress = 0, destinationAddress = 0;
  if constexpr (sourceMode == 0)
    src = reg(sr);  // before the destination's register update (MOV R0,(R0)+)
  else
    sourceAddress = operandAddress<sourceMode, byte, false>(sr, pc);
  if constexpr (destinationMode != 0)
    destinationAddress = operandAddress<destinationMode, byte, false>(dr, pc);
  if ((sourceMode != 0 && sourceAddress >= kIoPageBase) ||
      (destinationMode != 0 && destinationAddress >= kIoPageBase)) [[unlikely]] {
    undoAddressing<destinationMode, byte>(dr);
    undoAddressing<sourceMode, byte>(sr);
    return doubleOperandInIoPage<op, sourceMode, destinationMode, byte>(insn, pcWord, status);
  }
  if constexpr (sourceMode != 0) src = loadWord(sourceAddress);  // below 160000: no wrap
  uint16_t dst = 0;
  if constexpr (op != DoubleOp::mov) {
    if constexpr (destinationMode == 0)
      dst = byte ? uint16_t(reg(dr) & 0377) : reg(dr);
    else
      dst = byte ? memory[destinationAddress] : loadWord(destinationAddress);
  }
  uint16_t result = 0;
  status = operate<op, byte>(src, dst, result, status);
  if constexpr (kWritesBack<op>) {
    if constexpr (destinationMode == 0)
      writeRegister<op, byte>(reg(dr), result);
    else if constexpr (byte)
      memory[destinationAddress] = uint8_t(result);
    else
      storeWord(destinationAddress, result);
  }
  setPsw(uint16_t(status));
  return continueAfter<kTestedByBranches<op, byte, destinationMode>>(pc, status);
}

// MOV to PC (a jump through a table or a threaded-code pointer, MOV @(R4)+,PC) from a fast
// source form: PC <- the word, with MOV's condition codes; a source in the I/O page goes to
// the general handler.
template <int sourceMode>
uint16_t moveToPc(uint32_t insn, uint32_t pcWord, unsigned status) {
  uint16_t pc = narrowPc(pcWord);
  const unsigned sr = (insn >> 6) & 7;
  uint16_t value;
  if constexpr (sourceMode == 0) {
    value = reg(sr);
  } else {
    const uint16_t address = operandAddress<sourceMode, false, false>(sr, pc);
    if (address >= kIoPageBase) [[unlikely]] {
      undoAddressing<sourceMode, false>(sr);
      return doubleOperand<DoubleOp::mov, sourceMode, 0, false, true>(insn, pcWord, status);
    }
    value = loadWord(address);
  }
  status = withLogical<false>(status, value);
  setPsw(uint16_t(status));
  return continueWith(value, status);
}

template <SingleOp op, int mode, bool byte, bool slow>
uint16_t singleOperand(uint32_t insn, uint32_t pcWord, unsigned status) {
  uint16_t pc = narrowPc(pcWord);
  // On a register R0-R6 nothing but the condition codes can change the PSW: the handler
  // works from `status` and passes it on, as the register-to-register handlers do.
  constexpr bool kInRegister = mode == 0 && !slow;
  if constexpr (!kInRegister) publishCredit(status);
  auto current = [&]() -> uint16_t {
    if constexpr (kInRegister)
      return uint16_t(status);
    else
      return psw();
  };
  auto codes = [&](unsigned nzvc) {
    if constexpr (kInRegister) {
      status = (status & ~unsigned(kPswConditionCodes)) | (nzvc & kPswConditionCodes);
      setPsw(uint16_t(status));
    } else {
      setConditionCodes(nzvc);
    }
  };
  using Dst = Destination<mode, byte, slow>;
  constexpr uint16_t kSign = uint16_t(cc::kSign<byte>);
  constexpr uint16_t kMask = uint16_t(cc::kMask<byte>);
  const unsigned dr = insn & 7;
  if constexpr (slow) reg(kPC) = pc;

  if constexpr (op == SingleOp::clr && !byte) {
    storeDestination<mode, false, slow>(dr, pc, 0);
    codes(kPswZ);
  } else if constexpr (op == SingleOp::sxt) {
    const bool negative = current() & kPswN;
    codes((current() & (kPswN | kPswC)) | (negative ? 0 : kPswZ));
    storeDestination<mode, false, slow>(dr, pc, negative ? 0177777 : 0);
  } else {
    const Dst d = Dst::locate(dr, pc);
    const uint16_t v = d.read();  // at the width: the byte forms see 0..377
    const bool carryIn = current() & kPswC;
    if constexpr (op == SingleOp::tst) {
      codes(cc::nz<byte>(v));
    } else if constexpr (op == SingleOp::clr) {
      d.write(0);
      codes(kPswZ);
    } else if constexpr (op == SingleOp::com) {
      const uint16_t r = uint16_t(~v & kMask);
      d.write(r);
      codes(cc::nz<byte>(r) | kPswC);
    } else if constexpr (op == SingleOp::inc || op == SingleOp::dec) {
      const uint16_t r = uint16_t((op == SingleOp::inc ? v + 1 : v - 1) & kMask);
      d.write(r);
      const uint16_t overflowAt = op == SingleOp::inc ? kSign : uint16_t(kSign - 1);
      codes(cc::nz<byte>(r) | cc::bitV(r == overflowAt) | (current() & kPswC));
    } else if constexpr (op == SingleOp::neg) {
      const uint16_t r = uint16_t((0u - v) & kMask);
      d.write(r);
      codes(cc::nz<byte>(r) | cc::bitV(r == kSign) | cc::bitC(r != 0));
    } else if constexpr (op == SingleOp::adc) {
      const uint16_t r = uint16_t((v + carryIn) & kMask);
      d.write(r);
      codes(cc::nz<byte>(r) | cc::bitV(carryIn && v == kSign - 1) |
                        cc::bitC(carryIn && v == kMask));
    } else if constexpr (op == SingleOp::sbc) {
      const uint16_t r = uint16_t((v - carryIn) & kMask);
      d.write(r);
      codes(cc::nz<byte>(r) | cc::bitV(carryIn && v == kSign) |
                        cc::bitC(carryIn && v == 0));
    } else if constexpr (op == SingleOp::ror) {
      const uint16_t r = uint16_t((v >> 1) | (carryIn ? kSign : 0));
      d.write(r);
      codes(cc::shift<byte>(r, v & 1));
    } else if constexpr (op == SingleOp::rol) {
      const uint16_t r = uint16_t(((v << 1) | carryIn) & kMask);
      d.write(r);
      codes(cc::shift<byte>(r, v & kSign));
    } else if constexpr (op == SingleOp::asr) {
      const uint16_t r = uint16_t((v >> 1) | (v & kSign));
      d.write(r);
      codes(cc::shift<byte>(r, v & 1));
    } else if constexpr (op == SingleOp::asl) {
      const uint16_t r = uint16_t((v << 1) & kMask);
      d.write(r);
      codes(cc::shift<byte>(r, v & kSign));
    } else {
      static_assert(op == SingleOp::swab && !byte);
      const uint16_t r = uint16_t((v >> 8) | (v << 8));
      d.write(r);
      codes(cc::nz<true>(r));
    }
  }
  if constexpr (kInRegister)
    return continueAfter<kSingleTestedByBranches<op>>(pc, status);
  else
    return continueWith(nextPc<slow>(pc));
}

// The result and the new PSW of a single-operand instruction on the value `v` at the
// width, the PSW before it being `status` (for an operand that is not the PSW itself).
template <SingleOp op, bool byte>
[[gnu::always_inline]] inline unsigned singleOperate(uint16_t v, unsigned status,
                                                     uint16_t& result) {
  constexpr uint16_t kSign = uint16_t(cc::kSign<byte>);
  constexpr uint16_t kMask = uint16_t(cc::kMask<byte>);
  const bool carryIn = status & kPswC;
  unsigned nzvc;
  if constexpr (op == SingleOp::tst) {
    nzvc = cc::nz<byte>(v);
  } else if constexpr (op == SingleOp::clr) {
    result = 0;
    nzvc = kPswZ;
  } else if constexpr (op == SingleOp::sxt) {
    const bool negative = status & kPswN;
    result = negative ? 0177777 : 0;
    nzvc = (status & (kPswN | kPswC)) | (negative ? 0 : kPswZ);
  } else if constexpr (op == SingleOp::com) {
    result = uint16_t(~v & kMask);
    nzvc = cc::nz<byte>(result) | kPswC;
  } else if constexpr (op == SingleOp::inc || op == SingleOp::dec) {
    result = uint16_t((op == SingleOp::inc ? v + 1 : v - 1) & kMask);
    const uint16_t overflowAt = op == SingleOp::inc ? kSign : uint16_t(kSign - 1);
    nzvc = cc::nz<byte>(result) | cc::bitV(result == overflowAt) | (status & kPswC);
  } else if constexpr (op == SingleOp::neg) {
    result = uint16_t((0u - v) & kMask);
    nzvc = cc::nz<byte>(result) | cc::bitV(result == kSign) | cc::bitC(result != 0);
  } else if constexpr (op == SingleOp::adc) {
    result = uint16_t((v + carryIn) & kMask);
    nzvc = cc::nz<byte>(result) | cc::bitV(carryIn && v == kSign - 1) |
           cc::bitC(carryIn && v == kMask);
  } else if constexpr (op == SingleOp::sbc) {
    result = uint16_t((v - carryIn) & kMask);
    nzvc = cc::nz<byte>(result) | cc::bitV(carryIn && v == kSign) | cc::bitC(carryIn && v == 0);
  } else if constexpr (op == SingleOp::ror) {
    result = uint16_t((v >> 1) | (carryIn ? kSign : 0));
    nzvc = cc::shift<byte>(result, v & 1);
  } else if constexpr (op == SingleOp::rol) {
    result = uint16_t(((v << 1) | carryIn) & kMask);
    nzvc = cc::shift<byte>(result, v & kSign);
  } else if constexpr (op == SingleOp::asr) {
    result = uint16_t((v >> 1) | (v & kSign));
    nzvc = cc::shift<byte>(result, v & 1);
  } else if constexpr (op == SingleOp::asl) {
    result = uint16_t((v << 1) & kMask);
    nzvc = cc::shift<byte>(result, v & kSign);
  } else {
    static_assert(op == SingleOp::swab && !byte);
    result = uint16_t((v >> 8) | (v << 8));
    nzvc = cc::nz<true>(result);
  }
  return (status & ~unsigned(kPswConditionCodes)) | (nzvc & kPswConditionCodes);
}

// A word instruction on register R0-R6: one handler per register, so that the register is
// a fixed address and each has a tail jump of its own (multi-word shifts and carries run
// ROL R1 / ROL R0 and ADC R0 / ADC R1 in turn).
template <SingleOp op, unsigned r>
uint16_t singleOperandRegister(uint32_t, uint32_t pcWord, unsigned status) {
  static_assert(r < kPC);
  uint16_t pc = narrowPc(pcWord);
  GuestRegister& R = reg(r);
  uint16_t result = 0;
  status = singleOperate<op, false>(R, status, result);
  if constexpr (op != SingleOp::tst) R = result;
  setPsw(uint16_t(status));
  return continueAfter<kSingleTestedByBranches<op>>(pc, status);
}

template <SingleOp op, int mode, bool byte>
[[gnu::cold, gnu::noinline]] uint16_t singleOperandInIoPage(uint32_t insn, uint32_t pcWord,
                                                            unsigned status) {
  return singleOperand<op, mode, byte, false>(insn, pcWord, status);
}

// A single-operand instruction on a fast memory form: like doubleOperandBelowIoPage, the
// operand is located first and handed to the general handler when it lies in the I/O page.
template <SingleOp op, int mode, bool byte>
uint16_t singleOperandBelowIoPage(uint32_t insn, uint32_t pcWord, unsigned status) {
  static_assert(mode != 0);
  uint16_t pc = narrowPc(pcWord);
  const unsigned dr = insn & 7;
  // CLR and SXT store a word and never read it; CLRB writes its byte back.
  constexpr bool kReads = !((op == SingleOp::clr && !byte) || op == SingleOp::sxt);
  const uint16_t address = operandAddress<mode, byte, false>(dr, pc);
  if (address >= kIoPageBase) [[unlikely]] {
    undoAddressing<mode, byte>(dr);
    return singleOperandInIoPage<op, mode, byte>(insn, pcWord, status);
  }
  uint16_t v = 0;
  if constexpr (kReads) v = byte ? memory[address] : loadWord(address);
  uint16_t result = 0;
  status = singleOperate<op, byte>(v, status, result);
  if constexpr (op != SingleOp::tst) {
    if constexpr (byte)
      memory[address] = uint8_t(result);
    else
      storeWord(address, result);
  }
  setPsw(uint16_t(status));
  return continueAfter<kSingleTestedByBranches<op>>(pc, status);
}

// MTPS: the PSW's low byte <- source byte AND 357 (T always cleared); the source is read
// raw (no device side effect); the high byte of the PSW stays.
template <int mode, bool slow>
uint16_t mtps(uint32_t insn, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  if constexpr (slow) reg(kPC) = pc;
  const auto d = Destination<mode, true, slow>::locate(insn & 7, pc);
  const uint16_t v = d.read();
  setPsw(uint16_t((psw() & 0177400) | (v & 0357)));
  return continueAfterPswLoad(nextPc<slow>(pc));
}

// MFPS: condition codes from the PSW's low byte first, then the old PSW is stored as a byte
// (sign-extended into a register; the whole word to a device register).
template <int mode, bool slow>
uint16_t mfps(uint32_t insn, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  if constexpr (slow) reg(kPC) = pc;
  const uint16_t old = psw();
  setConditionCodes(cc::nz<true>(old) | (old & kPswC));
  storeDestination<mode, true, slow>(insn & 7, pc, old);
  return continueWith(nextPc<slow>(pc));
}

}  // namespace zq::detail
