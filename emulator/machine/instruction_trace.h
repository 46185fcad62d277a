// zq --trace FILE [--trace-from ADDR]: one line per instruction executed, for finding out
// what a guest does.
//
//   001000  012700  MOV #5,R0                 R0 000005 R1 000000 ... PC 001004 PSW 000340
//
// the address and the instruction word, its disassembly, then the registers and the PSW
// after it. With a start address the lines begin at the first instruction executed there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "processor.h"

namespace zq {

// The line of one instruction (with "\n"), given the state after it.
std::string traceLine(const TracedInstruction& instruction, const uint16_t (&registers)[8],
                      uint16_t psw);

// Opens (creates or truncates) the trace file; false with `error` set when it cannot or
// may not: a FIFO, a device or any other file that is not regular, a symbolic link that
// leads nowhere, a file its owner may not write (for root too), or one of `zqFiles` (the
// images, zqboot.sav, the printer file) is never truncated.
bool openInstructionTrace(const std::string& path, std::optional<uint16_t> from,
                          std::string& error, const std::vector<std::string>& zqFiles = {});

// The run of the machine: runProcessor, or the traced run when a trace file is open.
// Closes the trace file at the end.
RunResult runMachine();

// After runMachine: the message (with "\n") when writing the trace failed, else empty.
std::string instructionTraceError();

}  // namespace zq
