#include "disassembler.h"

#include <cstdio>

#include "instructions.h"

namespace pdp11asm {

namespace {

std::string octal(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%o", value & 0177777);
  return text;
}

const char* const kRegisters[8] = {"R0", "R1", "R2", "R3", "R4", "R5", "SP", "PC"};

// The bits of the instruction word that name the instruction, by operand form.
uint16_t opcodeMask(OperandForm form) {
  switch (form) {
    case OperandForm::None: return 0177777;
    case OperandForm::Single:
    case OperandForm::Number6: return 0177700;
    case OperandForm::Double: return 0170000;
    case OperandForm::RegisterDst:
    case OperandForm::SourceReg:
    case OperandForm::Sob: return 0177000;
    case OperandForm::Register:
    case OperandForm::Number3: return 0177770;
    case OperandForm::Branch:
    case OperandForm::Number8: return 0177400;
  }
  return 0177777;
}

// Reads the operands' extra words in order, as the processor does.
class Reader {
 public:
  Reader(uint16_t address, const uint16_t (&words)[3]) : address_(address), words_(words) {}

  std::string operand(unsigned field) {
    const unsigned mode = (field >> 3) & 7, r = field & 7;
    const std::string reg = kRegisters[r];
    if (r == 7 && (mode == 2 || mode == 3)) return (mode == 3 ? "@#" : "#") + octal(next());
    if (r == 7 && (mode == 6 || mode == 7)) {
      const uint16_t index = next();
      const uint16_t target = uint16_t(index + address_ + 2 * used_);
      return (mode == 7 ? "@" : "") + octal(target);
    }
    switch (mode) {
      case 0: return reg;
      case 1: return "(" + reg + ")";
      case 2: return "(" + reg + ")+";
      case 3: return "@(" + reg + ")+";
      case 4: return "-(" + reg + ")";
      case 5: return "@-(" + reg + ")";
      case 6: return octal(next()) + "(" + reg + ")";
      default: return "@" + octal(next()) + "(" + reg + ")";
    }
  }

  unsigned used() const { return used_; }

 private:
  uint16_t next() { return used_ < 3 ? words_[used_++] : 0; }

  uint16_t address_;
  const uint16_t (&words_)[3];
  unsigned used_ = 1;
};

// 000241-000277 other than the named ones: the operators it combines, N first.
std::string conditionCodes(uint16_t word) {
  static const char* const kClear[4] = {"CLC", "CLV", "CLZ", "CLN"};
  static const char* const kSet[4] = {"SEC", "SEV", "SEZ", "SEN"};
  std::string text;
  for (int bit = 3; bit >= 0; --bit) {
    if (!(word & (1u << bit))) continue;
    if (!text.empty()) text += ' ';
    text += (word & 020) ? kSet[bit] : kClear[bit];
  }
  return text;
}

}  // namespace

Disassembly disassemble(uint16_t address, const uint16_t (&words)[3]) {
  const uint16_t word = words[0];
  const Instruction* found = nullptr;
  forEachInstruction([&](const Instruction& i) {
    if (found == nullptr && (word & opcodeMask(i.form)) == i.opcode) found = &i;
  });
  if (found == nullptr) {
    if (word == 0000260) return {"NOP", 1};  // sets no bit, as 000240 clears none
    if (word > 0000240 && word <= 0000277) return {conditionCodes(word), 1};
    char text[8];
    std::snprintf(text, sizeof text, "%06o", word);
    return {text, 1};
  }
  Reader reader(address, words);
  std::string text(found->mnemonic);
  const unsigned r = (word >> 6) & 7;
  switch (found->form) {
    case OperandForm::None: break;
    case OperandForm::Single: text += " " + reader.operand(word & 077); break;
    case OperandForm::Double: {
      const std::string source = reader.operand((word >> 6) & 077);
      text += " " + source + "," + reader.operand(word & 077);
      break;
    }
    case OperandForm::RegisterDst:
      text += std::string(" ") + kRegisters[r] + "," + reader.operand(word & 077);
      break;
    case OperandForm::SourceReg:
      text += " " + reader.operand(word & 077) + "," + kRegisters[r];
      break;
    case OperandForm::Register: text += std::string(" ") + kRegisters[word & 7]; break;
    case OperandForm::Branch:
      text += " " + octal(uint16_t(address + 2 + 2 * int8_t(uint8_t(word))));
      break;
    case OperandForm::Sob:
      text += std::string(" ") + kRegisters[r] + "," + octal(uint16_t(address + 2 - 2 * (word & 077)));
      break;
    case OperandForm::Number6: text += " " + octal(word & 077); break;
    case OperandForm::Number3: text += " " + octal(word & 7); break;
    case OperandForm::Number8: text += " " + octal(word & 0377); break;
  }
  return {text, reader.used()};
}

}  // namespace pdp11asm
