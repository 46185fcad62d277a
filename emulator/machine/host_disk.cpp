#include "host_disk.h"

#include <unistd.h>

#include <cerrno>

#include "host_activity.h"
#include "processor.h"

namespace zq {

std::array<UnitEntry, kUnitCount> unitTable{};
std::array<bool, kUnitCount> unitReadOnly{};

namespace {

enum class Direction { read, write };

// pread/pwrite until all bytes moved, end of file, or an error; returns the bytes moved.
size_t transfer(Direction direction, int fd, uint8_t* buffer, size_t count, off_t offset) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = direction == Direction::read
                          ? pread(fd, buffer + done, count - done, offset + off_t(done))
                          : pwrite(fd, buffer + done, count - done, offset + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

bool serve(Direction direction) {
  const int unit = int8_t(memory[kUnitRegister]);
  if (unit < 0) return false;
  const UnitEntry entry = unitTable[size_t(unit)];
  if (entry <= 0) return false;  // nothing there, or a drive letter without a drive service
  if (direction == Direction::write && unitReadOnly[size_t(unit)]) return false;
  const int16_t block = int16_t(cpu.registers[0]);
  if (block < 0) return false;
  const size_t count = uint16_t(cpu.registers[1] * 2u);
  const uint16_t address = cpu.registers[2];
  if (address + count > kMemorySize) return false;
  const off_t offset = off_t(block) * 512;
  if (direction == Direction::write) {
    // An image never grows: a write that would pass the file's end is a disk error, and
    // nothing of it is written. The size comes from lseek, not fstat: once a file's times
    // have been looked at, Linux stamps its next change exactly, so an fstat before every
    // write makes each write update the inode, which costs more than the write itself
    // (pread and pwrite do not use the file position that lseek moves).
    const off_t size = lseek(entry, 0, SEEK_END);
    if (size < 0 || offset + off_t(count) > size) return false;
  }
  return transfer(direction, entry, memory + address, count, offset) == count;
}

void finish(bool ok) {
  // Failed requests count too, so a guest loop retrying a bad disk is not taken for idle.
  noteHostActivity();
  const uint16_t status = psw();
  setPsw(ok ? uint16_t(status & ~kPswC) : uint16_t(status | kPswC));
}

}  // namespace

void attachHostDisk() { attachRegister(kUnitRegister); }

void hostDiskRead() { finish(serve(Direction::read)); }
void hostDiskWrite() { finish(serve(Direction::write)); }

void closeUnits() {
  for (UnitEntry& entry : unitTable) {
    if (entry > 0) close(entry);
    entry = 0;
  }
  unitReadOnly.fill(false);
}

}  // namespace zq
