#include "shell_state.h"

#include "memory_service.h"

namespace shell {
namespace {

template <typename T>
void giveBack(T*& block) {
  if (block && host::memoryService().release(const_cast<void*>(static_cast<const void*>(block))) == 0)
    block = nullptr;
}

}  // namespace

ShellState::ShellState(term::Console* c)
    : console(c), scheme(&kColourSet), volume(std::make_unique<volume::Volume>(drive)) {}

ShellState::~ShellState() {
  (void)releaseRtListing(rtListing);
  giveBack(dosListing.texts);
  giveBack(dosListing.locations);
  giveBack(dosListing.marks);
  for (ScanChunk* c = dosListing.first; c;) {
    ScanChunk* next = c->next;
    (void)host::memoryService().release(c);
    c = next;
  }
  dosListing.first = nullptr;
  giveBack(transfer.data);
  volume.reset();
}

}  // namespace shell
