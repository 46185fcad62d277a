#include "processor_state.h"

#include "device_bus.h"
#include "service_timer.h"

#if defined(ZQ_MIRRORED_MEMORY)
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#endif

namespace zq {

#if defined(ZQ_MIRRORED_MEMORY)
MirroredMemory mirroredMemory;

namespace {

// The processor's raw access relies on the mirror, so without it nothing can run right.
[[noreturn]] void cannotMirror(const char* what, int error) {
  std::fprintf(stderr, "zq: cannot set up the guest's memory: %s%s%s\n", what,
               error ? ": " : "", error ? std::strerror(error) : "");
  std::_Exit(70);
}

// Maps one 64 KiB shared memory object over the 64 KiB of `mirroredMemory`, and its first
// page again over the page after them. Runs before the ordinary static constructors, so
// that nothing has been stored in memory yet (the mappings begin as zeros, as the static
// array did).
[[gnu::constructor(101)]] void mirrorMemory() {
  if (sysconf(_SC_PAGESIZE) != long(kMemoryMirrorSize))
    cannotMirror("the host's pages are not of 4 KiB", 0);
  const int fd = memfd_create("zq-guest-memory", MFD_CLOEXEC);
  if (fd < 0) cannotMirror("memfd_create", errno);
  if (ftruncate(fd, kMemorySize) != 0) cannotMirror("ftruncate", errno);
  uint8_t* const base = reinterpret_cast<uint8_t*>(&mirroredMemory);
  if (mmap(base, kMemorySize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) ==
      MAP_FAILED)
    cannotMirror("mmap", errno);
  if (mmap(base + kMemorySize, kMemoryMirrorSize, PROT_READ | PROT_WRITE,
           MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED)
    cannotMirror("mmap of the mirror", errno);
  close(fd);
  volatile uint8_t* const check = base;
  check[0] = 0125;
  const bool mirrored = check[kMemorySize] == 0125;
  check[0] = 0;
  if (!mirrored) cannotMirror("the page after 177777 does not show 000000", 0);
}

}  // namespace
#else
alignas(64) uint8_t memory[kMemorySize];
#endif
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
