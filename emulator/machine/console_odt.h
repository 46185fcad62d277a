// The console ODT of the LSI-11, reached from zq's halt prompt: the operator examines and
// changes memory, the registers and the PSW, and starts or continues the machine.
//
//   @1000/012737        an octal address and "/" open the word there and show it
//   @1000/012737 5      digits typed now are a new value: CR deposits it and closes,
//   001002/000000       LF deposits it and opens the next word (^ the word before)
//   @R3/000017          Rn (or $n) the register n, RS the PSW; LF goes on to the next one
//   @/012737            "/" alone opens the last location again
//   @1000G              starts at 001000: the bus reset, the PSW cleared, PC 001000
//   @P                  proceeds from where the machine stopped (PC as it is now)
//
// The address and the value are the last six octal digits typed. Every character is echoed;
// one that means nothing where it is typed, an odd address or an address where no memory or
// register answers gives "?" and a new prompt, and leaves everything as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zq {

// What the ODT works on.
class OdtMachine {
 public:
  virtual ~OdtMachine() = default;
  // The word at an even address; nothing where nothing answers (a bus error).
  virtual std::optional<uint16_t> readWord(uint16_t address) = 0;
  // False where nothing answers.
  virtual bool writeWord(uint16_t address, uint16_t value) = 0;
  // R0-R7 (0-7) and the PSW (8).
  virtual uint16_t registerValue(int number) = 0;
  virtual void setRegister(int number, uint16_t value) = 0;
  // G: the bus reset, the PSW 0 and PC `address`.
  virtual void start(uint16_t address) = 0;
};

class ConsoleOdt {
 public:
  enum class Outcome { stay, run };  // run: G or P, the machine goes on

  explicit ConsoleOdt(OdtMachine& machine) : machine_(machine) {}

  // The first prompt.
  std::string begin();
  // One character typed (7-bit code); what the terminal shows is appended to `out`.
  Outcome key(uint8_t ch, std::string& out);

 private:
  enum class Open { none, memory, reg };
  void prompt(std::string& out);
  void fail(std::string& out);
  bool openMemory(uint16_t address, std::string& out);
  void openRegister(int number, std::string& out);
  bool closeLocation();  // deposits a typed value; false on a bus error

  OdtMachine& machine_;
  Open open_ = Open::none;
  uint16_t address_ = 0;     // the open (or last opened) word
  int register_ = 0;         // the open (or last opened) register, 8 the PSW
  bool lastWasRegister = false;
  bool registerPrefix_ = false;  // R or $ typed, its digit or S comes next
  bool registerNamed_ = false;   // Rn typed, "/" comes next
  int namedRegister_ = 0;
  uint32_t digits_ = 0;          // the number being typed
  bool anyDigit_ = false;
};

}  // namespace zq
