// Random PDP-11 instruction sequences for comparing this processor with SIMH's.
//
// Each case is a short program at 001000 that ends in HALT, with its own registers, PSW and
// data. The generator keeps every operand address inside the windows below, so that both
// machines start from the same memory and the windows hold everything a program can
// change. It tracks the value of every register it uses as a pointer (and of SP), so that
// index words can be chosen to land in a window.
//
//   000000-000377  vectors: 004, 010 and 244 lead to HALT, 030 EMT, 034 TRAP, 020 IOT and
//                  014 BPT/trace to small handlers that count and return, 100 to RTI
//   000400-000477  the handlers
//   001000-001377  the case's main program        001400-001577  its subroutines
//   002000-002177  data window D (random words)
//   002200-002237  pointer table T (every word an address in D)
//   002240-002257  jump table J (code addresses for deferred jumps and calls)
//   002340-002437  stack window S (random words), SP starts at 002400
//   002500-002507  handler counters
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace simhcheck {

constexpr uint16_t kCodeStart = 001000;
constexpr uint16_t kSubroutineStart = 001400;
constexpr uint16_t kCodeEnd = 001600;
constexpr uint16_t kDataStart = 002000, kDataEnd = 002200;
constexpr uint16_t kTableStart = 002200, kTableEnd = 002240;
constexpr uint16_t kJumpStart = 002240, kJumpEnd = 002260;
constexpr uint16_t kStackStart = 002340, kStackEnd = 002440, kStackTop = 002400;
constexpr uint16_t kCounterStart = 002500, kCounterEnd = 002510;

// Where the fixed handlers put the processor when a trap ends the case: the PC after the
// HALT of the handler of vector 004, 010 or 244.
constexpr uint16_t kBusErrorHalt = 000402, kReservedHalt = 000406, kFloatingHalt = 000412;

// A range of word addresses [from, to) that both machines report after the run.
struct WordRange {
  uint16_t from, to;
};

// The floating instructions of SIMH 3.8 take a negative operand at R+4 as zero, so a case
// with such an operand runs on SIMH with the operands negated (A and, for FADD and FSUB,
// B), and SIMH's result is negated back: A op B = -((-A) op' B') for all four operations.
struct FloatingMirror {
  bool active = false;
  uint16_t operandB = 0;           // address of the operand on top (B), A is at +4
  std::map<uint16_t, uint16_t> simhWords;   // the words SIMH gets instead of A and B
};

struct TestCase {
  int number = 0;
  std::string group;                    // the instruction group the case exercises
  std::vector<std::string> listing;     // "001000  012700 000005  MOV #5,R0", in order
  std::map<uint16_t, uint16_t> words;   // the case's memory: code, windows (even addresses)
  std::array<uint16_t, 7> registers{};  // R0..R5, SP at the start
  uint16_t psw = 0340;
  std::vector<WordRange> compared;      // the words compared after the run
  uint16_t pswMask = 0177777;           // PSW bits compared
  std::string pswMaskReason;            // why some bits are not compared
  std::set<uint16_t> ignoredWords;      // words left out of the memory comparison
  std::string ignoredReason;
  uint8_t ignoredRegisters = 0;         // registers (bit n: Rn) left out of the comparison
  std::string ignoredRegistersReason;
  FloatingMirror mirror;
};

// The vectors and handlers, the same for every case.
std::map<uint16_t, uint16_t> fixedMemory();

// The cases the comparison runs: a fixed seed, so that every run compares the same programs.
constexpr uint64_t kComparisonSeed = 0x1103'0E15'0F15ull;
constexpr int kComparisonCases = 4000;

// `count` cases from `seed`; the same arguments always give the same cases.
std::vector<TestCase> generateCases(uint64_t seed, int count);

// ASH and ASHC by every count (left 1 to 31, right 1 to 32, and 0) over values whose sign
// changes at different steps, on even register pairs and on odd registers.
std::vector<TestCase> shiftTableCases();

}  // namespace simhcheck
