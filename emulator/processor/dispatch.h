// The dispatch table: one handler pointer for each of the 65,536 instruction words, filled
// once from the opcode groups of the decoder. A handler gets the instruction word and PC
// past it, and returns the PC to continue with.
#pragma once

#include <cstdint>

#include "processor.h"

namespace zq::detail {

using Handler = uint16_t (*)(uint32_t insn, uint32_t pc, unsigned psw);

extern Handler dispatchTable[0200000];

// Fills the table (and the kinds) on first use; cheap to call again.
void buildDispatchTable();

}  // namespace zq::detail
