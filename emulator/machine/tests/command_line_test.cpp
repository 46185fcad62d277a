// zq's command line: options, devices and the refusals.
#include <gtest/gtest.h>

#include "command_line.h"

namespace {

using Outcome = zq::CommandLine::Outcome;

// Each row is a whole command line, and its fields are compared after a refusal too, which pins
// down how far parsing got.
TEST(CommandLine, OptionsAndDevices) {
  struct Case {
    std::vector<std::string> arguments;
    Outcome outcome;
    // Keeps the last accepted value: 55 is refused and leaves 0, while --clock 50 without a device
    // is refused but leaves 50.
    int clockHz;
    // Devices seen before a refusal stay: "a.dsk --clock" leaves a.dsk, but "--speed a.dsk" stops
    // at the option and leaves none. After -- even --help is a device.
    std::vector<std::string> devices;
    // Empty when the only fault is that no device was given; main then prints just the usage.
    std::string error;
  } cases[] = {
      {{}, Outcome::refused, 0, {}, ""},
      {{"a.dsk"}, Outcome::run, 0, {"a.dsk"}, ""},
      {{"--clock", "50", "a.dsk", "B:"}, Outcome::run, 50, {"a.dsk", "B:"}, ""},
      {{"a.dsk", "--clock=60"}, Outcome::run, 60, {"a.dsk"}, ""},
      {{"--clock", "50"}, Outcome::refused, 50, {}, ""},
      {{"--clock", "55", "a.dsk"}, Outcome::refused, 0, {}, "zq: --clock takes 50 or 60, not \"55\"\n"},
      {{"--clock=", "a.dsk"}, Outcome::refused, 0, {}, "zq: --clock takes 50 or 60, not \"\"\n"},
      {{"a.dsk", "--clock"}, Outcome::refused, 0, {"a.dsk"}, "zq: --clock needs a value, 50 or 60\n"},
      {{"--help"}, Outcome::help, 0, {}, ""},
      {{"a.dsk", "-h"}, Outcome::help, 0, {"a.dsk"}, ""},
      {{"--speed", "a.dsk"}, Outcome::refused, 0, {}, "zq: unknown option --speed\n"},
      {{"-x", "a.dsk"}, Outcome::refused, 0, {}, "zq: unknown option -x\n"},
      {{"--", "--help", "-rf"}, Outcome::run, 0, {"--help", "-rf"}, ""},
      {{"-"}, Outcome::run, 0, {"-"}, ""},
  };
  for (const Case& c : cases) {
    const zq::CommandLine line = zq::parseCommandLine(c.arguments);
    // The rows have no names, so the arguments identify the one that failed.
    const std::string what = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.outcome, c.outcome) << what;
    EXPECT_EQ(line.clockHz, c.clockHz) << what;
    EXPECT_EQ(line.devices, c.devices) << what;
    EXPECT_EQ(line.error, c.error) << what;
  }
}

TEST(CommandLine, UsageNamesEveryOption) {
  const std::string usage = zq::kUsage;
  // With start position 0, rfind can match only at the very beginning, so any text before this
  // line fails the test.
  EXPECT_EQ(usage.rfind("ZQ: Usage: ZQ [--clock 50|60] [--trace FILE [--trace-from ADDR]] RT11DEV [...]\n", 0), 0u);
  // The blanks after the last -- matter: a bare -- would already be found inside --clock.
  for (const char* option : {"--clock HZ", "--trace FILE", "--trace-from ADDR", "--help", "--  "})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(CommandLine, TraceOptions) {
  struct Case {
    std::vector<std::string> arguments;
    Outcome outcome;
    std::string tracePath;
    std::optional<uint16_t> traceFrom;
    std::string error;
  } cases[] = {
      {{"--trace", "t.txt", "a.dsk"}, Outcome::run, "t.txt", std::nullopt, ""},
      {{"a.dsk", "--trace=t.txt", "--trace-from", "200"}, Outcome::run, "t.txt", 0200, ""},
      {{"--trace-from=177776", "--trace", "t", "a.dsk"}, Outcome::run, "t", 0177776, ""},
      {{"--trace-from", "0", "--trace", "t", "a.dsk"}, Outcome::run, "t", 0, ""},
      {{"--trace-from", "200", "a.dsk"}, Outcome::refused, "", 0200,
       "zq: --trace-from needs --trace FILE\n"},
      {{"--trace", "t", "--trace-from", "1000000", "a.dsk"}, Outcome::refused, "t", std::nullopt,
       "zq: --trace-from takes an even octal address 0-177776, not \"1000000\"\n"},
      {{"--trace", "t", "--trace-from=208", "a.dsk"}, Outcome::refused, "t", std::nullopt,
       "zq: --trace-from takes an even octal address 0-177776, not \"208\"\n"},
      {{"--trace", "t", "--trace-from=1001", "a.dsk"}, Outcome::refused, "t", std::nullopt,
       "zq: --trace-from takes an even octal address 0-177776, not \"1001\"\n"},
      {{"--trace", "t", "--trace-from=", "a.dsk"}, Outcome::refused, "t", std::nullopt,
       "zq: --trace-from takes an even octal address 0-177776, not \"\"\n"},
      {{"--trace=", "a.dsk"}, Outcome::refused, "", std::nullopt, "zq: --trace needs a file name\n"},
      {{"a.dsk", "--trace"}, Outcome::refused, "", std::nullopt, "zq: --trace needs a value\n"},
  };
  for (const Case& c : cases) {
    const zq::CommandLine line = zq::parseCommandLine(c.arguments);
    const std::string what = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.outcome, c.outcome) << what;
    EXPECT_EQ(line.tracePath, c.tracePath) << what;
    EXPECT_EQ(line.traceFrom, c.traceFrom) << what;
    EXPECT_EQ(line.error, c.error) << what;
  }
}

}  // namespace

TEST(CommandLine, DecUnitsAndBoot) {
  using zq::dec::DecDevice;
  using Name = zq::dec::DecUnitName;
  struct Case {
    std::vector<std::string> arguments;
    Outcome outcome;
    std::vector<zq::dec::DecUnitArgument> units;
    std::optional<Name> boot;
    std::string error;
  } cases[] = {
      // Without ZQ units the first DEC unit boots; with them zq's own boot does.
      {{"--rk0", "v4.dsk"}, Outcome::run, {{{DecDevice::rk, 0}, "v4.dsk"}}, Name{DecDevice::rk, 0}, ""},
      {{"--dl1=b.dsk", "--rk7", "a.dsk"}, Outcome::run,
       {{{DecDevice::dl, 1}, "b.dsk"}, {{DecDevice::rk, 7}, "a.dsk"}}, Name{DecDevice::dl, 1}, ""},
      {{"z.dsk", "--dx0", "f.dsk"}, Outcome::run, {{{DecDevice::dx, 0}, "f.dsk"}}, std::nullopt, ""},
      {{"z.dsk", "--dy1", "f.dsk", "--boot", "dy1", "--clock", "60"}, Outcome::run,
       {{{DecDevice::dy, 1}, "f.dsk"}}, Name{DecDevice::dy, 1}, ""},
      {{"--rk0", "a", "--dl0", "b", "--boot=dl0"}, Outcome::run,
       {{{DecDevice::rk, 0}, "a"}, {{DecDevice::dl, 0}, "b"}}, Name{DecDevice::dl, 0}, ""},
      {{"--rk0", "a", "z.dsk", "--boot", "zq"}, Outcome::run, {{{DecDevice::rk, 0}, "a"}}, std::nullopt, ""},
      // Refusals.
      {{"--rk0"}, Outcome::refused, {}, std::nullopt, "zq: --rk0 needs a file name\n"},
      {{"--rk0="}, Outcome::refused, {}, std::nullopt, "zq: --rk0 needs a file name\n"},
      {{"--rk8", "a"}, Outcome::refused, {}, std::nullopt, "zq: unknown option --rk8\n"},
      {{"--dl4", "a"}, Outcome::refused, {}, std::nullopt, "zq: unknown option --dl4\n"},
      {{"--dx2", "a"}, Outcome::refused, {}, std::nullopt, "zq: unknown option --dx2\n"},
      {{"--rk0", "a", "--rk0", "b"}, Outcome::refused, {}, std::nullopt, "zq: --rk0 is given twice\n"},
      {{"--dx0", "a", "--dy1", "b"}, Outcome::refused, {}, std::nullopt,
       "zq: DX and DY units cannot be used together: the one RX controller is either an RX11 "
       "(RX01) or an RX211 (RX02)\n"},
      {{"--rk0", "a", "--boot", "dl0"}, Outcome::refused, {}, std::nullopt, "zq: --boot dl0 needs --dl0 FILE\n"},
      {{"--rk0", "a", "--boot", "zq"}, Outcome::refused, {}, std::nullopt,
       "zq: --boot zq needs a ZQ unit (an image given without an option)\n"},
      {{"--rk0", "a", "--boot", "rk"}, Outcome::refused, {}, std::nullopt,
       "zq: --boot takes zq or a DEC unit (rk0-rk7, dl0-dl3, dx0-dx1, dy0-dy1), not \"rk\"\n"},
      {{"--rk0", "a", "--boot"}, Outcome::refused, {}, std::nullopt,
       "zq: --boot needs a unit name (zq, rk0, dl0, dx0, dy0 ...)\n"},
      {{"--boot", "zq"}, Outcome::refused, {}, std::nullopt,
       "zq: --boot zq needs a ZQ unit (an image given without an option)\n"},
  };
  for (const Case& c : cases) {
    const zq::CommandLine line = zq::parseCommandLine(c.arguments);
    const std::string what = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.outcome, c.outcome) << what;
    EXPECT_EQ(line.error, c.error) << what;
    if (c.outcome != Outcome::run) continue;
    EXPECT_EQ(line.dec.units, c.units) << what;
    EXPECT_EQ(line.dec.boot, c.boot) << what;
  }
}

namespace {

TEST(CommandLine, HeadlessOptions) {
  struct Case {
    std::vector<std::string> arguments;
    Outcome outcome;
    bool batch;
    double idleExit, timeout;
    std::string error;
  } cases[] = {
      {{"a.dsk"}, Outcome::run, false, 1.0, 0, ""},
      {{"--batch", "a.dsk"}, Outcome::run, true, 1.0, 0, ""},
      {{"--batch", "--idle-exit", "0.5", "--timeout=30", "a.dsk"}, Outcome::run, true, 0.5, 30, ""},
      {{"--idle-exit=2", "a.dsk", "--timeout", "600"}, Outcome::run, false, 2, 600, ""},
      {{"--timeout", "0", "a.dsk"}, Outcome::refused, false, 1.0, 0,
       "zq: --timeout takes a number of seconds, not \"0\"\n"},
      {{"--idle-exit", "-1", "a.dsk"}, Outcome::refused, false, 1.0, 0,
       "zq: --idle-exit takes a number of seconds, not \"-1\"\n"},
      {{"--timeout=1e3", "a.dsk"}, Outcome::refused, false, 1.0, 0,
       "zq: --timeout takes a number of seconds, not \"1e3\"\n"},
      {{"--timeout", "5s", "a.dsk"}, Outcome::refused, false, 1.0, 0,
       "zq: --timeout takes a number of seconds, not \"5s\"\n"},
      {{"a.dsk", "--timeout"}, Outcome::refused, false, 1.0, 0, "zq: --timeout needs a value\n"},
  };
  for (const Case& c : cases) {
    const zq::CommandLine line = zq::parseCommandLine(c.arguments);
    const std::string what = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.outcome, c.outcome) << what;
    EXPECT_EQ(line.batch, c.batch) << what;
    EXPECT_EQ(line.idleExitSeconds, c.idleExit) << what;
    EXPECT_EQ(line.timeoutSeconds, c.timeout) << what;
    EXPECT_EQ(line.error, c.error) << what;
  }
  const std::string usage = zq::kUsage;
  for (const char* option : {"--batch", "--idle-exit SECONDS", "--timeout SECONDS", "waited for a key for 1 s"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
