/*
 * Writes the text trace of a run. openInstructionTrace fills the one shared trace record, and
 * runMachine then passes a callback to the traced processor run, formats each instruction with
 * traceLine, and closes the file. The error text outlives the file, so it is read after the run.
 */
#include "instruction_trace.h"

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

bool openInstructionTrace(const std::string& path, std::optional<uint16_t> from,
                          std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    error = "zq: cannot write the trace file " + path + ": " + std::strerror(errno) + "\n";
    return false;
  }
  // Static because the stream keeps using this buffer until fclose, long after this function
  // returns.
  static char buffer[1 << 16];
  std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
  // Without a start address, started is true at once, so the callback dereferences from only when
  // it holds a value.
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
