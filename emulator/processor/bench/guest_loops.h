// The guest programs of the processor benchmark, as PDP-11 assembly. Each runs an
// outer loop OUTER times around an inner loop of 1000 iterations and then halts, so that the
// number of instructions it executes is known in advance and the same on every machine.
#pragma once

#include <cstdint>
#include <string>

namespace zqbench {

struct GuestLoop {
  const char* name;
  const char* source;             // assembled with OUTER defined in front of it
  uint64_t perInner;              // instructions per inner iteration
  uint64_t perOuter;              // instructions per outer iteration outside the inner loop
  uint64_t fixed;                 // instructions outside both loops (the set-up and HALT)
  const char* counter = "R4";     // the outer loop's counter, 0 at the HALT

  // Instructions executed by the whole program for `outer` outer iterations.
  uint64_t instructions(uint64_t outer) const { return fixed + outer * (perOuter + 1000 * perInner); }
};

// Registers only: ADD, MOV, ADD and SOB on registers.
inline constexpr GuestLoop kRegisterLoop = {
    "registers",
    R"(
        .=1000
START:  MOV #OUTER,R4
1$:     MOV #1000.,R0
2$:     ADD R1,R2
        MOV R2,R3
        ADD R3,R1
        SOB R0,2$
        SOB R4,1$
        HALT
        .END START
)",
    4, 2, 2};

// An immediate source among register operands: ADD #1, MOV, ADD and SOB.
inline constexpr GuestLoop kImmediateLoop = {
    "immediate",
    R"(
        .=1000
START:  MOV #OUTER,R5
1$:     MOV #1000.,R0
2$:     ADD #1,R1
        MOV R1,R3
        ADD R3,R4
        SOB R0,2$
        SOB R5,1$
        HALT
        .END START
)",
    4, 2, 2, "R5"};

// Memory operands: MOV and ADD through (R)+, @# and X(R), over a table of 1000 words.
inline constexpr GuestLoop kMemoryLoop = {
    "memory",
    R"(
        .=1000
START:  MOV #OUTER,R4
1$:     MOV #TABLE,R1
        MOV #1000.,R0
2$:     MOV (R1)+,@#TEMP
        ADD @#TEMP,@#SUM
        ADD 2(R1),@#SUM
        MOV @#SUM,-2(R1)
        SOB R0,2$
        SOB R4,1$
        HALT
TEMP:   .WORD 0
SUM:    .WORD 0
TABLE:  .BLKW 1001.
        .END START
)",
    5, 3, 2};

// Traps: EMT into a handler that returns at once with RTI.
inline constexpr GuestLoop kTrapLoop = {
    "traps",
    R"(
        .=30
        .WORD HANDLR,340
        .=1000
START:  MOV #OUTER,R4
1$:     MOV #1000.,R0
2$:     EMT 1
        SOB R0,2$
        SOB R4,1$
        HALT
HANDLR: RTI
        .END START
)",
    3, 2, 2};

}  // namespace zqbench
