// The dispatch table: one handler pointer for each of the 65,536 instruction words, filled
// once from the opcode groups of the decoder. A handler gets the instruction word.
#pragma once

#include <cstdint>

#include "processor.h"

namespace zq::detail {

using Handler = void (*)(uint16_t insn);

extern Handler dispatchTable[0200000];

// Fills the table (and the kinds) on first use; cheap to call again.
void buildDispatchTable();

}  // namespace zq::detail
