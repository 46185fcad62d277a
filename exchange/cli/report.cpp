/*
 * Builds each message in one local helper and sends it to standard error; the callers differ in
 * the exit status they return and in the hint.
 */
#include "report.h"

#include <cstdio>
#include <string>

namespace cli {
namespace {

void line(std::string_view image, std::string_view what) {
  std::string text = "rt11: ";
  // An empty image also drops its colon, which gives usageError its shorter form.
  if (!image.empty()) text.append(image).append(": ");
  text.append(what).push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

int fail(std::string_view image, std::string_view what) {
  line(image, what);
  return kExitFailed;
}

void note(std::string_view image, std::string_view what) { line(image, what); }

int usageError(std::string_view what) {
  line({}, what);
  std::fputs("Try 'rt11 --help' for the commands and options.\n", stderr);
  return kExitUsage;
}

}  // namespace cli
