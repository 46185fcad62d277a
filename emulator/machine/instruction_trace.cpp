#include "instruction_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "disassembler.h"

namespace zq {

namespace {

struct TraceFile {
  std::FILE* file = nullptr;
  std::string path;
  std::optional<uint16_t> from;
  bool started = false;
  std::string error;
};
TraceFile trace;

}  // namespace

std::string traceLine(const TracedInstruction& instruction, const uint16_t (&registers)[8],
                      uint16_t psw) {
  static const char* const kNames[8] = {"R0", "R1", "R2", "R3", "R4", "R5", "SP", "PC"};
  const pdp11asm::Disassembly d = pdp11asm::disassemble(instruction.pc, instruction.words);
  char text[256];
  int n = std::snprintf(text, sizeof text, "%06o  %06o  %-24s", instruction.pc,
                        instruction.words[0], d.text.c_str());
  // snprintf returns the length it wanted, so n can pass the buffer's size; the test stops
  // appending before text + n leaves the array.
  for (int r = 0; r < 8 && n > 0 && size_t(n) < sizeof text; ++r)
    n += std::snprintf(text + n, sizeof text - size_t(n), " %s %06o", kNames[r], registers[r]);
  if (n > 0 && size_t(n) < sizeof text)
    std::snprintf(text + n, sizeof text - size_t(n), " PSW %06o\n", psw);
  return text;
}

namespace {

// Why `path` may not become the trace file, or "" when it may: it must be a regular file
// its owner may write (for root too) or a new name, never one of zq's own files.
std::string traceRefusal(const std::string& path, const std::vector<std::string>& zqFiles) {
  struct stat st{};
  if (lstat(path.c_str(), &st) == 0) {
    if (stat(path.c_str(), &st) != 0) return "a symbolic link that leads to no file";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if ((st.st_mode & S_IWUSR) == 0) return "write-protected (its owner may not write it)";
    for (const std::string& file : zqFiles) {
      struct stat other{};
      if (stat(file.c_str(), &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino)
        return "one of zq's own files (" + file + ")";
    }
  }
  return {};
}

}  // namespace

bool openInstructionTrace(const std::string& path, std::optional<uint16_t> from,
                          std::string& error, const std::vector<std::string>& zqFiles) {
  auto refuse = [&](const std::string& why) {
    error = "zq: the trace file " + path + " is " + why + "; nothing is traced\n";
    return false;
  };
  if (std::string why = traceRefusal(path, zqFiles); !why.empty()) return refuse(why);
  // Opened without truncating and without waiting, then looked at again: what the path
  // names now is what was checked.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "zq: cannot write the trace file " + path + ": " + std::strerror(errno) + "\n";
    return false;
  }
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return refuse("not a regular file");
  }
  if (std::string why = traceRefusal(path, zqFiles); !why.empty()) {
    close(fd);
    return refuse(why);
  }
  fcntl(fd, F_SETFL, O_WRONLY);
  std::FILE* file = ftruncate(fd, 0) == 0 ? fdopen(fd, "w") : nullptr;
  if (file == nullptr) {
    error = "zq: cannot write the trace file " + path + ": " + std::strerror(errno) + "\n";
    close(fd);
    return false;
  }
  static char buffer[1 << 16];
  std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
  trace = {file, path, from, !from.has_value(), {}};
  return true;
}

RunResult runMachine() {
  if (trace.file == nullptr) return runProcessor();
  const RunResult result = runProcessorTraced([](const TracedInstruction& t) {
    if (!trace.started) {
      if (t.pc != *trace.from) return;
      trace.started = true;
    }
    uint16_t registers[8];
    for (int r = 0; r < 8; ++r) registers[r] = cpu.registers[r];
    std::fputs(traceLine(t, registers, psw()).c_str(), trace.file);
  });
  // Read before fclose, which ends the stream's life; fclose flushes the last buffered lines and
  // can itself fail, so both results count.
  const bool failed = std::ferror(trace.file) != 0;
  if (std::fclose(trace.file) != 0 || failed)
    trace.error = "zq: writing the trace file " + trace.path + " failed\n";
  // A later runMachine then takes the untraced path unless a file is opened again.
  trace.file = nullptr;
  return result;
}

std::string instructionTraceError() { return trace.error; }

}  // namespace zq
