// The progress of formatting as the shell draws it into the work window.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console.h"
#include "format_window.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "scripted_diskette.h"
#include "shell_state.h"

namespace shell {
namespace {

using diskette::ScriptedDiskette;
using Op = ScriptedDiskette::Op;

constexpr uint16_t kEsc = 0x011B;

// A console whose keys become visible only once `arrived` says so: a key pressed while a
// given track is being formatted.
class TimedConsole : public term::HeadlessConsole {
 public:
  std::function<bool()> arrived = [] { return true; };
  bool keyWaiting() override { return HeadlessConsole::keyWaiting() && arrived(); }
};

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    diskette::installService(&disk);
    shell::selectFormat(state().selection, 1, 0);
    console.screen().window(11, 5, 50, 20);
  }
  void TearDown() override {
    diskette::installService(nullptr);
    shell::selectFormat(state().selection, 1, 0);
  }
  // Window row `row` as text (the window is columns 11-50 of the screen).
  std::string windowRow(int row) {
    return console.screen().rowText(4 + row).substr(10, 40);
  }
  ScriptedDiskette disk;
  TimedConsole console;
  shell::ShellState state_;
  shell::ShellState& state() { return state_; }
};

TEST_F(FormatTest, ProgressTextAndBadTracks) {
  console.screen().setAttribute(0x1F);
  disk.failOn({Op::kFormat, 5, 1}, 3);          // cylinder 5 head 1: bad
  disk.failOn({Op::kVerify, 7, 0}, 2);          // good at the third attempt
  disk.failOn({Op::kFormat, 79, 0}, 3);         // bad on the last cylinder
  EXPECT_EQ(formatWithWindow(state().selection, 1, 0, console),
            0);  // bad tracks do not fail the run
  EXPECT_EQ(disk.callsOf(Op::kFormat).size(), 160u + 2 + 2 + 2);
  EXPECT_EQ(windowRow(1), std::string(40, ' '));
  EXPECT_EQ(windowRow(2), " cylinder  head" + std::string(25, ' '));
  EXPECT_EQ(windowRow(3), " 5         1 -- bad" + std::string(21, ' '));
  EXPECT_EQ(windowRow(4), " 79        0 -- bad" + std::string(21, ' '));
  // The cylinder number is written once a cylinder: head 1 goes alone on the new row.
  EXPECT_EQ(windowRow(5), "           1" + std::string(28, ' '));
  EXPECT_EQ(console.screen().cell(11 + 1, 5 + 2).attr, 0x1F);
}

TEST_F(FormatTest, EscStopsAfterTheCurrentCylinderOtherKeysDoNot) {
  console.push(0x1E61);  // 'a', waiting from the start: read and ignored
  console.push(kEsc);
  // Esc arrives while cylinder 10 is formatted.
  console.arrived = [this] {
    auto formats = disk.callsOf(Op::kFormat);
    return formats.empty() || formats.back().cylinder >= 10;
  };
  const diskette::ParameterTable* systemTable = disk.parameterTable();
  EXPECT_EQ(formatWithWindow(state().selection, 2, 0, console), 1);
  auto formats = disk.callsOf(Op::kFormat);
  ASSERT_FALSE(formats.empty());
  EXPECT_EQ(formats.back().cylinder, 10);
  EXPECT_EQ(formats.size(), 22u);
  EXPECT_EQ(disk.parameterTable(), systemTable);
  EXPECT_EQ(console.pending(), 0u);

  disk.clearCalls();
  console.push(0x1C0D);  // Enter: no effect
  EXPECT_EQ(formatWithWindow(state().selection, 3, 0, console), 0);
  EXPECT_EQ(disk.callsOf(Op::kFormat).size(), 80u);
}

}  // namespace
}  // namespace shell
