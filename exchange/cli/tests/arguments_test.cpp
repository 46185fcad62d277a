#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "arguments.h"
#include "directory_values.h"
#include "formats.h"

namespace cli {
namespace {

// Splits at white space and knows no quotes, so an operand with a blank in it cannot be written
// this way. An empty line gives an empty list, which is the "no command given" case.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The list begins with the first word of the line; no program name stands before it.
Arguments parse(const std::string& line) {
  auto w = words(line);
  return parseArguments(w);
}

TEST(Arguments, ReadsEachCommandWithItsOperandsAndOptions) {
  Arguments a = parse("ls disk.dsk *.SAV *.SYS --full");
  ASSERT_EQ(a.action, Arguments::Action::Run) << a.error;
  EXPECT_EQ(a.request.command, Command::List);
  EXPECT_EQ(a.request.image, "disk.dsk");
  EXPECT_EQ(a.request.operands, (std::vector<std::string>{"*.SAV", "*.SYS"}));
  EXPECT_TRUE(a.request.full);
  EXPECT_FALSE(a.request.format);

  a = parse("--format RX01 get x.dsk -o out --lower *.*");
  ASSERT_EQ(a.action, Arguments::Action::Run) << a.error;
  EXPECT_EQ(a.request.command, Command::Get);
  EXPECT_EQ(a.request.format, volume::kFormatRX01);
  EXPECT_EQ(a.request.outputDir, "out");
  EXPECT_TRUE(a.request.lower);
  EXPECT_EQ(a.request.operands, (std::vector<std::string>{"*.*"}));

  a = parse("init new.dsk --blocks=4872 --force --format=img");
  ASSERT_EQ(a.action, Arguments::Action::Run) << a.error;
  EXPECT_EQ(a.request.command, Command::Init);
  EXPECT_EQ(a.request.blocks, 4872);
  EXPECT_TRUE(a.request.force);
  EXPECT_EQ(a.request.format, volume::kFormatIMG);

  // After "--" a word beginning with a dash is an operand.
  a = parse("put x.dsk -- -odd.txt");
  ASSERT_EQ(a.action, Arguments::Action::Run) << a.error;
  EXPECT_EQ(a.request.operands, (std::vector<std::string>{"-odd.txt"}));

  EXPECT_EQ(parse("rm x.dsk A.MAC").request.command, Command::Remove);
  EXPECT_EQ(parse("info x.dsk").request.command, Command::Info);
  EXPECT_EQ(parse("check x.dsk").request.command, Command::Check);

  a = parse("mount x.dsk mnt --read-only -f");
  ASSERT_EQ(a.action, Arguments::Action::Run) << a.error;
  EXPECT_EQ(a.request.command, Command::Mount);
  EXPECT_EQ(a.request.operands, (std::vector<std::string>{"mnt"}));
  EXPECT_TRUE(a.request.readOnly);
  EXPECT_TRUE(a.request.foreground);
  a = parse("mount x.dsk mnt --foreground");
  EXPECT_TRUE(a.request.foreground);
  EXPECT_FALSE(a.request.readOnly);
}

// Help and version come before the check for completeness: "get --version" lacks both image and
// pattern, yet it is no usage error.
TEST(Arguments, HelpAndVersionWinWherever) {
  EXPECT_EQ(parse("--help").action, Arguments::Action::Help);
  EXPECT_EQ(parse("ls x.dsk -h").action, Arguments::Action::Help);
  EXPECT_EQ(parse("--version").action, Arguments::Action::Version);
  EXPECT_EQ(parse("get --version").action, Arguments::Action::Version);
}

TEST(Arguments, RefusesWrongUsageWithAReason) {
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"", "no command given"},
      {"copy x.dsk", "unknown command 'copy'"},
      {"ls", "'ls' needs an image file"},
      {"get x.dsk", "'get' needs a file pattern"},
      {"put x.dsk", "'put' needs a host file"},
      {"rm x.dsk", "'rm' needs a file pattern"},
      {"info x.dsk extra", "'info' takes only the image, not 'extra'"},
      {"ls x.dsk --lower", "--lower does not belong to 'ls'"},
      {"get x.dsk A --full", "--full does not belong to 'get'"},
      {"rm x.dsk A --force", "--force does not belong to 'rm'"},
      {"ls x.dsk --colour", "unknown option '--colour'"},
      {"ls x.dsk --format", "--format needs a value"},
      {"ls x.dsk --format RX03", "unknown format 'RX03' (MY, MZ, DZ, DZup, RX01, RX02 or IMG)"},
      {"ls x.dsk --full=yes", "--full takes no value"},
      {"get x.dsk A -o", "-o needs a value"},
      {"init x.dsk --blocks 14", "--blocks needs a number from 15 to 65535, not '14'"},
      {"init x.dsk --blocks 65536", "--blocks needs a number from 15 to 65535, not '65536'"},
      {"init x.dsk --blocks 12k", "--blocks needs a number from 15 to 65535, not '12k'"},
      {"cat x.dsk A B", "'cat' takes only the image and a file name, not 'B'"},
      {"mv x.dsk A B C", "'mv' takes only the image and two names, the old and the new, not 'C'"},
      {"squeeze x.dsk --machine", "--machine does not belong to 'squeeze'"},
      {"ls x.dsk --date 2000-01-01", "--date does not belong to 'ls'"},
      {"boot x.dsk --monitor", "--monitor needs a value"},
      {"date x.dsk A", "'date' needs --date"},
      {"date x.dsk A --date 2000-1-1", "--date needs a day as YYYY-MM-DD from 1972 to 2099, not '2000-1-1'"},
      {"boot x.dsk --device rx", "--device needs DX, DY, DL, RK or ZQ, not 'RX'"},
      {"mount x.dsk", "'mount' needs a folder to mount it on"},
      {"mount x.dsk a b", "'mount' takes only the image and a folder to mount it on, not 'b'"},
      {"ls x.dsk --read-only", "--read-only does not belong to 'ls'"},
      {"put x.dsk a -f", "-f does not belong to 'put'"},
      {"mount x.dsk a --read-only=yes", "--read-only takes no value"},
  };
  for (const auto& c : cases) {
    Arguments a = parse(c.line);
    EXPECT_EQ(a.action, Arguments::Action::Usage) << c.line;
    EXPECT_EQ(a.error, c.error) << c.line;
  }
}

TEST(Arguments, TheNewCommandsAndTheirOptions) {
  Arguments a = parse("date x.dsk *.MAC A.TXT --date=1999-12-31");
  ASSERT_EQ(a.action, Arguments::Action::Run) << a.error;
  EXPECT_EQ(a.request.command, Command::Date);
  EXPECT_EQ(a.request.date, volume::makeRt11Date(1999, 12, 31));
  EXPECT_EQ(a.request.operands, (std::vector<std::string>{"*.MAC", "A.TXT"}));
  a = parse("boot rl.dsk --device dl --monitor rt11fb.sys");
  ASSERT_EQ(a.action, Arguments::Action::Run) << a.error;
  EXPECT_EQ(a.request.device, "DL");
  EXPECT_EQ(a.request.monitor, "rt11fb.sys");
  EXPECT_TRUE(parse("ls x.dsk --machine").request.machine);
  EXPECT_EQ(parse("mv x.dsk A B").request.command, Command::Move);
}

TEST(Arguments, DatesAreDaysOfTheCalendarFrom1972To2099) {
  const struct {
    const char* text;
    int year, month, day;  // 0: refused
  } cases[] = {
      {"1972-01-01", 1972, 1, 1}, {"2099-12-31", 2099, 12, 31}, {"2000-02-29", 2000, 2, 29},
      {"2024-02-29", 2024, 2, 29}, {"1900-02-28", 0, 0, 0},     {"2100-02-28", 0, 0, 0},
      {"1999-02-29", 0, 0, 0},    {"1971-12-31", 0, 0, 0},      {"2026-04-31", 0, 0, 0},
      {"2026-13-01", 0, 0, 0},    {"2026-00-10", 0, 0, 0},      {"2026-1-10", 0, 0, 0},
      {"2026/01/10", 0, 0, 0},    {"", 0, 0, 0},                {"20x6-01-10", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto d = parseDate(c.text);
    if (c.year == 0) {
      EXPECT_FALSE(d) << c.text;
    } else {
      ASSERT_TRUE(d) << c.text;
      EXPECT_EQ(*d, volume::makeRt11Date(c.year, c.month, c.day)) << c.text;
    }
  }
}

TEST(Arguments, NamesFormatsInEitherCase) {
  const struct {
    const char* text;
    std::optional<int> code;
  } cases[] = {{"MY", volume::kFormatMY},     {"mz", volume::kFormatMZ},
               {"Dz", volume::kFormatDZ},     {"DZup", volume::kFormatDZUp},
               {"rx01", volume::kFormatRX01}, {"RX02", volume::kFormatRX02},
               {"img", volume::kFormatIMG},   {"RX50", std::nullopt}};
  for (const auto& c : cases) {
    Arguments a = parse(std::string("ls x.dsk --format ") + c.text);
    // A row without a code holds a name that must be refused, as RX50 is; the other rows must give
    // their code however the letters are cased.
    if (c.code) {
      EXPECT_EQ(a.request.format, c.code) << c.text;
    } else {
      EXPECT_EQ(a.action, Arguments::Action::Usage) << c.text;
    }
  }
}

}  // namespace
}  // namespace cli
