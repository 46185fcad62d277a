// Whole transfers at an offset: across a hole and the end of the file, and the errors the
// callers turn into messages (a file opened the wrong way, the file-size limit).
#include "positional_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "temp_directory.h"

namespace host {
namespace {

using host_test::TempDirectory;

TEST(PositionalIo, MovesEveryByteAndStopsAtTheEnd) {
  TempDirectory dir;
  const int fd = ::open("image", O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> out(70000);
  for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i * 7);
  ASSERT_TRUE(writeFully(fd, out.data(), out.size(), 4096));  // after a hole
  std::vector<uint8_t> in(out.size(), 0xFF);
  ASSERT_TRUE(readFully(fd, in.data(), in.size(), 4096));
  EXPECT_EQ(in, out);
  ASSERT_TRUE(readFully(fd, in.data(), 4096, 0));
  EXPECT_EQ(in[0], 0);  // the hole reads as zeros
  EXPECT_FALSE(readFully(fd, in.data(), 2, 4096 + out.size() - 1)) << "one byte short";
  EXPECT_TRUE(readFully(fd, in.data(), 0, 1 << 30)) << "nothing to read";
  ::close(fd);

  const int readOnly = ::open("image", O_RDONLY);
  ASSERT_GE(readOnly, 0);
  errno = 0;
  EXPECT_FALSE(writeFully(readOnly, out.data(), 1, 0));
  EXPECT_EQ(errno, EBADF);
  ::close(readOnly);
}

TEST(PositionalIo, TheFileSizeLimitIsEfbig) {
  TempDirectory dir;
  const int fd = ::open("limited", O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 8192;
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::vector<uint8_t> data(4096, 1);
  const bool first = writeFully(fd, data.data(), data.size(), 4096);
  errno = 0;
  const bool past = writeFully(fd, data.data(), data.size(), 8192);
  const int error = errno;
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  ::close(fd);
  EXPECT_TRUE(first);
  EXPECT_FALSE(past);
  EXPECT_EQ(error, EFBIG);
}

}  // namespace
}  // namespace host
