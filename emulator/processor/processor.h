// The PDP-11 processor of zq: the instruction cycle and the public entry points. Include this
// one header for everything (state, traps, device registers, hooks, device service).
//
// Typical use by the machine:
//     zq::initialiseProcessor();          // program start state (all static anyway)
//     ... load the boot image into zq::memory, fill zq::machineHooks() ...
//     zq::startProcessor();               // PC 0, PSW 340, resetDevices
//     zq::RunResult r = zq::runProcessor();
//     return r.exitStatus;
// Typical use by a test:
//     zq::initialiseProcessor(); copy a program into memory; set registers and PSW;
//     auto r = zq::runProcessor(1000);    // until HALT, WAIT idle, or 1000 instructions
//     inspect zq::cpu.registers, zq::psw(), zq::memory.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>

#include "device_bus.h"
#include "device_service.h"
#include "machine_hooks.h"
#include "processor_state.h"
#include "traps.h"

namespace zq {

enum class StopReason {
  halted,            // HALT with no halt hook; PC is past the HALT
  idle,              // WAIT that only a key can end, with no idleWait hook; PC at the WAIT
  instructionLimit,  // the given number of instructions ran
  stopRequested,     // requestStop() (quit keys) or HALT answered with an extended key
};

struct RunResult {
  StopReason reason;
  int exitStatus;           // for stopRequested: the status given; HALT's extended key: 1
  uint64_t instructions;    // instructions executed by this call
};

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// Entry of the instruction cycle: PC <- 000000, PSW <- 000340, resetDevices().
void startProcessor();

// Runs the instruction cycle from the current state: the device service, fetch, decode and
// execute, for ever or until one of the StopReasons. Can be called again to continue; the
// machine state carries over exactly (the device countdowns included).
RunResult runProcessor(uint64_t maxInstructions = kNoLimit);

// An instruction as it stood before it ran: its address and the three words from there (the
// instruction word and the index or immediate words it may take).
struct TracedInstruction {
  uint16_t pc;
  uint16_t words[3];
};
using TraceHook = std::function<void(const TracedInstruction&)>;

// runProcessor one instruction at a time, for tracing: after every instruction executed,
// also one that a trap abandoned, `hook` gets it while cpu, the PSW and memory show the
// state after it (PC included). A separate loop: runProcessor itself does not slow down.
RunResult runProcessorTraced(const TraceHook& hook, uint64_t maxInstructions = kNoLimit);

// What the decoder yields for an opcode: one value per instruction of the opcode map.
enum class InstructionKind : uint8_t {
  reserved,
  halt, wait, rti, bpt, iot, reset, rtt, diskRead, diskWrite,
  jmp, rts, spl, conditionCodes, swab,
  br, bne, beq, bge, blt, bgt, ble, bpl, bmi, bhi, blos, bvc, bvs, bcc, bcs,
  jsr, emt, trap,
  clr, com, inc, dec, neg, adc, sbc, tst, ror, rol, asr, asl, mark, sxt,
  clrb, comb, incb, decb, negb, adcb, sbcb, tstb, rorb, rolb, asrb, aslb, mtps, mfps,
  mov, cmp, bit, bic, bis, add, sub, movb, cmpb, bitb, bicb, bisb,
  mul, div, ash, ashc, xor_, fadd, fsub, fmul, fdiv, sob,
};

// The kind of handler the dispatch table holds for `opcode`.
InstructionKind instructionKind(uint16_t opcode);
// Its mnemonic in upper case ("MOV", "FADD"; "reserved" for reserved opcodes).
const char* instructionName(InstructionKind kind);

// Instructions executed by all runProcessor calls since initialiseProcessor.
uint64_t instructionsExecuted();

}  // namespace zq
