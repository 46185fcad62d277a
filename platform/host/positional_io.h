// Whole transfers at a file offset: pread/pwrite repeated until every byte has moved,
// retried when a signal interrupts them. The one such loop for the image files of the
// diskette service and the volume library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// False when the file ends first or the system reports an error (errno tells which).
bool readFully(int fd, void* data, size_t bytes, uint64_t offset);
// False when the system reports an error or takes nothing (errno tells which; a full disk
// is ENOSPC, the file-size limit EFBIG).
bool writeFully(int fd, const void* data, size_t bytes, uint64_t offset);

}  // namespace host
