// The printer's stream on the host: never a FIFO or a device, never a wait.
#include "machine_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace zqtest {
namespace {

using LinePrinterTest = MachineTest;

constexpr const char* kPrintAb = R"(
        . = 1000
        MOV #101,@#177516
        MOV #102,@#177516
        HALT
)";

TEST_F(LinePrinterTest, BytesGoToARegularFile) {
  zq::machineHooks().halt = {};
  load(kPrintAb);
  zq::runProcessor(100);
  zq::closePrinter();
  EXPECT_EQ(kittest::readBytes("zq.prn"), (std::vector<uint8_t>{'A', 'B'}));
}

// zq.prn as a FIFO, with a reader and without one: the bytes are dropped at once.
TEST_F(LinePrinterTest, AFifoAsThePrinterFileIsNeverWrittenNorWaitedFor) {
  ASSERT_EQ(mkfifo("zq.prn", 0644), 0);
  zq::machineHooks().halt = {};
  load(kPrintAb);
  EXPECT_EQ(zq::runProcessor(100).reason, zq::StopReason::halted);
  const int reader = open("zq.prn", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  load(kPrintAb);
  EXPECT_EQ(zq::runProcessor(100).reason, zq::StopReason::halted);
  char got[4];
  EXPECT_LE(read(reader, got, sizeof got), 0) << "nothing reached the FIFO";
  close(reader);
  zq::closePrinter();
}

}  // namespace
}  // namespace zqtest
