// The layout of the processor's hot functions in this test program, which links the
// processor as zq does: the functions of handler_order.txt that the program has lie
// together in the list's order, with no other function among them (neither the cold parts
// of hot functions nor the handlers for operands in the I/O page). Names of the list that
// the code no longer has are passed over.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// This program's functions in the order of their addresses (nm), empty when nm cannot run.
[[maybe_unused]] std::vector<std::string> functionsByAddress() {
  std::vector<std::string> functions;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return functions;
  const std::string command = "nm -n --defined-only '" + self.string() + "' 2>/dev/null";
  FILE* nm = popen(command.c_str(), "r");
  if (!nm) return functions;
  std::string line;
  for (int c; (c = std::fgetc(nm)) != EOF;) {
    if (c != '\n') {
      line += char(c);
      continue;
    }
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name && type.size() == 1 &&
        std::string("tTwW").find(type[0]) != std::string::npos)
      functions.push_back(name);
    line.clear();
  }
  pclose(nm);
  return functions;
}

TEST(ProcessorLayout, HotFunctionsLieTogetherInTheListsOrder) {
#ifndef KIT_HANDLER_ORDER_FILE
  GTEST_SKIP() << "this build lays out the processor's functions as usual";
#else
  std::map<std::string, size_t> rank;
  std::ifstream list(KIT_HANDLER_ORDER_FILE);
  for (std::string name; std::getline(list, name);)
    if (!name.empty()) rank.emplace(name, rank.size());
  ASSERT_FALSE(rank.empty()) << "no functions in " << KIT_HANDLER_ORDER_FILE;
  const std::vector<std::string> functions = functionsByAddress();
  if (functions.empty()) GTEST_SKIP() << "nm could not list this program's functions";

  size_t first = functions.size(), last = 0;
  for (size_t i = 0; i < functions.size(); ++i) {
    if (rank.count(functions[i])) {
      first = std::min(first, i);
      last = i;
    }
  }
  if (first == functions.size())
    GTEST_SKIP() << "the code has none of the listed functions: make handler_order.txt again "
                    "(emulator/machine/tests/order_processor_handlers.sh)";
  size_t previous = 0;
  for (size_t i = first; i <= last; ++i) {
    const auto listed = rank.find(functions[i]);
    ASSERT_NE(listed, rank.end()) << functions[i] << " lies among the listed functions";
    // Functions of one name in several files (anonymous namespaces) share a rank.
    ASSERT_GE(listed->second, previous) << functions[i] << " lies out of the list's order";
    previous = listed->second;
  }
#endif
}

}  // namespace
