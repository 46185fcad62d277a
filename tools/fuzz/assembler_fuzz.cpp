// libFuzzer entry: any source text must assemble or fail with messages, never crash, and a
// successful assembly must describe its image consistently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const auto a = std::make_unique<pdp11asm::Assembly>(pdp11asm::assemble(source));
  if (a->ok != a->errors.empty()) std::abort();
  if (a->low > a->high || a->high > 0x10000) std::abort();
  if (a->high != 0 && (!a->written[a->low] || !a->written[a->high - 1])) std::abort();
  return 0;
}
