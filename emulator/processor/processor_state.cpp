#include "processor_state.h"

#include "device_bus.h"
#include "service_timer.h"

namespace zq {

alignas(64) uint8_t memory[kMemorySize];
ProcessorState cpu;

namespace detail {
void resetInstructionCount();
}

void initialiseProcessor() {
  std::memset(memory, 0, sizeof memory);
  // The small test program that stands at 000000 until the boot image replaces it.
  static constexpr uint16_t kTestProgram[] = {012700, 012345, 010001, 010137, 000100, 000000};
  for (unsigned i = 0; i < 6; ++i) writeWordRaw(uint16_t(2 * i), kTestProgram[i]);
  cpu = ProcessorState{};
  detail::resetServiceTimer();
  detail::resetInstructionCount();
  detachDevices();
}

}  // namespace zq
