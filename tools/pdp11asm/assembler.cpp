#include "assembler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <utility>

#include "expression.h"
#include "instructions.h"
#include "radix50.h"

namespace pdp11asm {

namespace {

std::string octal(uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%o", static_cast<unsigned>(v));
  return buffer;
}

bool isLocalName(const std::string& name) {
  return !name.empty() && std::isdigit(static_cast<unsigned char>(name[0]));
}

int registerNumber(const std::string& name) {
  static constexpr std::pair<const char*, int> kRegisters[] = {
      {"R0", 0}, {"R1", 1}, {"R2", 2}, {"R3", 3}, {"R4", 4},
      {"R5", 5}, {"R6", 6}, {"R7", 7}, {"SP", 6}, {"PC", 7}};
  for (const auto& [n, r] : kRegisters) {
    if (name == n) return r;
  }
  return -1;
}

struct Symbol {
  uint16_t value = 0;
  bool reg = false;
  bool label = false;     // a label (fixed once defined), otherwise an assignment
  int definedInPass = 0;  // the last pass that defined it; 0 while undefined
};

// One operand of an instruction: its six-bit field and the word that may follow the
// instruction word.
struct Operand {
  uint16_t field = 0;
  bool hasWord = false;
  bool relative = false;  // the word is a target to be made PC-relative
  uint16_t word = 0;
};

// What pass 1 learnt about a line, for pass 2 to compare with.
struct LineRecord {
  uint32_t endLocation = 0;
  bool forwardLocation = false;  // a location-moving expression used an undefined symbol
};

class Assembler : public ExpressionContext {
 public:
  explicit Assembler(std::string_view source) {
    size_t start = 0;
    while (start <= source.size()) {
      size_t end = source.find('\n', start);
      if (end == std::string_view::npos) end = source.size();
      std::string_view line = source.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.push_back(line);
      start = end + 1;
    }
    records_.resize(lines_.size());
  }

  Assembly run() {
    Assembly out;
    out_ = &out;
    runPass(1);
    runPass(2);
    std::stable_sort(errors_.begin(), errors_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [line, message] : errors_) {
      out.errors.push_back("line " + std::to_string(line) + ": " + message);
    }
    out.ok = out.errors.empty();
    if (highest_ != kNothing) {
      out.low = lowest_;
      out.high = highest_ + 1;
    }
    for (const auto& [name, s] : symbols_) {
      if (s.definedInPass > 0 && name.find(':') == std::string::npos) out.symbols.emplace(name, s.value);
    }
    out.start = start_;
    return out;
  }

  Value symbol(const std::string& name) override {
    Value v;
    if (const int r = registerNumber(name); r >= 0) {
      v.value = static_cast<uint16_t>(r);
      v.reg = true;
      return v;
    }
    auto it = symbols_.find(key(name));
    if (it != symbols_.end() && it->second.definedInPass > 0) {
      v.value = it->second.value;
      v.reg = it->second.reg;
      return v;
    }
    v.defined = false;
    // R8, R9, ... can only have been meant as registers.
    const bool registerLike = name.size() > 1 && name[0] == 'R' &&
                              std::all_of(name.begin() + 1, name.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
    report((registerLike ? "bad register: " : "undefined symbol: ") + name);
    return v;
  }

  uint16_t location() const override { return static_cast<uint16_t>(statementLocation_); }

  void report(const std::string& message) override {
    if (pass_ != 2) return;
    if (seen_.insert({line_, message}).second) errors_.emplace_back(line_, message);
  }

 private:
  void runPass(int pass) {
    pass_ = pass;
    loc_ = 0;
    localBlock_ = 0;
    lsbBlock_ = false;
    ended_ = false;
    for (size_t i = 0; i < lines_.size() && !ended_; ++i) {
      line_ = static_cast<int>(i + 1);
      Cursor c{lines_[i], 0};
      try {
        statement(c);
      } catch (const SyntaxError& e) {
        report(e.what());
      }
      LineRecord& record = records_[i];
      if (pass == 1) {
        record.endLocation = loc_;
      } else if (loc_ != record.endLocation) {
        // Keep the labels of the lines below where pass 1 put them.
        report("the size of this statement depends on a symbol defined later");
        loc_ = record.endLocation;
      }
    }
  }

  std::string key(const std::string& name) const {
    return isLocalName(name) ? std::to_string(localBlock_) + ":" + name : name;
  }

  // --- statements ---------------------------------------------------------------------

  void statement(Cursor& c) {
    statementLocation_ = loc_;
    // Labels and assignments.
    for (;;) {
      if (c.atStatementEnd()) return;
      const size_t save = c.pos;
      if (c.peek() == '.' && !isSymbolChar(c.peek(1))) {
        Cursor t = c;
        ++t.pos;
        if (t.take('=')) {
          c = t;
          setLocation(c);
          expectEnd(c);
          return;
        }
      }
      auto name = scanName(c, true);
      if (!name) break;
      if (c.take(':')) {
        c.take(':');  // "name::" (global) is the same in an absolute program
        defineLabel(*name);
        continue;
      }
      Cursor t = c;
      if (t.take('=')) {
        c = t;
        c.take('=');  // "name == expr" (global)
        assign(*name, c);
        expectEnd(c);
        return;
      }
      c.pos = save;
      break;
    }
    statementLocation_ = loc_;
    c.skipBlanks();
    const size_t opStart = c.pos;
    auto name = scanName(c, true);
    if (name && !isLocalName(*name)) {
      if ((*name)[0] == '.') {
        directive(*name, c);
      } else if (const Instruction* ins = findInstruction(*name)) {
        instruction(*ins, c);
      } else if (looksLikeExpression(c)) {
        c.pos = opStart;
        wordList(c);
      } else {
        throw SyntaxError("unknown mnemonic: " + *name);
      }
    } else {
      c.pos = opStart;
      wordList(c);
    }
    expectEnd(c);
  }

  // After a name that is no mnemonic: does the line read as an expression (an implicit
  // .WORD) rather than as an unknown operator with operands?
  static bool looksLikeExpression(Cursor c) {
    const bool blank = c.peek() == ' ' || c.peek() == '\t';
    if (c.atStatementEnd()) return true;
    const char next = c.peek();
    if (!blank) return std::strchr("+-*/&!,", next) != nullptr;
    if (next == '-') {
      Cursor t = c;
      ++t.pos;
      return !t.take('(');
    }
    return std::strchr("+*/&!,", next) != nullptr;
  }

  void expectEnd(Cursor& c) {
    if (!c.atStatementEnd()) {
      throw SyntaxError("junk at end of line: " + std::string(c.restOfStatement()));
    }
  }

  void defineLabel(const std::string& name) {
    if (registerNumber(name) >= 0) throw SyntaxError("register name used as a label: " + name);
    // An ordinary label opens a new local block, except inside .ENABL LSB.
    if (!isLocalName(name) && !lsbBlock_) ++localBlock_;
    Symbol& s = symbols_[key(name)];
    const bool definedBefore = s.definedInPass == pass_ || (s.definedInPass > 0 && !s.label);
    if (definedBefore) {
      report("multiply defined symbol: " + name);
      return;
    }
    if (pass_ == 2 && s.value != static_cast<uint16_t>(loc_)) {
      report("phase error: " + name + " moved from " + octal(s.value) + " to " + octal(loc_));
    }
    s.value = static_cast<uint16_t>(loc_);
    s.label = true;
    s.reg = false;
    s.definedInPass = pass_;
  }

  void assign(const std::string& name, Cursor& c) {
    if (registerNumber(name) >= 0) throw SyntaxError("register name cannot be redefined: " + name);
    if (isLocalName(name)) throw SyntaxError("a local label cannot be assigned: " + name);
    const Value v = parseExpression(c, *this);
    Symbol& s = symbols_[name];
    if (s.label && s.definedInPass > 0) {
      report("multiply defined symbol: " + name);
      return;
    }
    if (!v.defined) return;
    s.value = v.value;
    s.reg = v.reg;
    s.label = false;
    s.definedInPass = pass_;
  }

  // A value that moves the location counter must be known in pass 1.
  uint16_t locationValue(Cursor& c) {
    const Value v = parseExpression(c, *this);
    if (v.reg) report("register not allowed here");
    LineRecord& record = records_[static_cast<size_t>(line_ - 1)];
    if (pass_ == 1) {
      record.forwardLocation = !v.defined;
    } else if (record.forwardLocation && v.defined) {
      report("symbol defined after its use in an expression that moves the location counter");
      // Pass 2 keeps pass 1's location; line records resynchronise after the statement.
    }
    return v.value;
  }

  void setLocation(Cursor& c) {
    const uint16_t v = locationValue(c);
    loc_ = v;
    statementLocation_ = loc_;
  }

  // --- output -------------------------------------------------------------------------

  void emitByte(uint8_t b) {
    if (loc_ > 0xFFFF) throw SyntaxError("location counter past 177777");
    if (pass_ == 2) {
      out_->image[loc_] = b;
      out_->written[loc_] = true;
      lowest_ = std::min(lowest_, loc_);
      highest_ = highest_ == kNothing ? loc_ : std::max(highest_, loc_);
    }
    ++loc_;
  }

  void emitWord(uint16_t w) {
    emitByte(static_cast<uint8_t>(w & 0377));
    emitByte(static_cast<uint8_t>(w >> 8));
  }

  void reserve(uint32_t bytes) {
    if (loc_ + bytes > 0x10000) throw SyntaxError("location counter past 177777");
    loc_ += bytes;
  }

  void requireEven(const char* what) {
    if (loc_ & 1) report(std::string("odd address for ") + what);
  }

  // A value that stands for itself: no register allowed.
  Value plainValue(Cursor& c) {
    const Value v = parseExpression(c, *this);
    if (v.reg) report("register not allowed here");
    return v;
  }

  uint8_t byteValue(const Value& v) {
    if (v.value > 0377 && v.value < 0177600) report("value too large for a byte: " + octal(v.value));
    return static_cast<uint8_t>(v.value & 0377);
  }

  // A comma-separated list; an empty item stands for 0.
  template <typename Emit>
  void valueList(Cursor& c, Emit emit) {
    for (;;) {
      c.skipBlanks();
      if (c.atStatementEnd() || c.peek() == ',') {
        emit(Value{});
      } else {
        emit(plainValue(c));
      }
      if (!c.take(',')) return;
    }
  }

  void wordList(Cursor& c) {
    requireEven("a word");
    valueList(c, [&](const Value& v) { emitWord(v.value); });
  }

  // --- directives ---------------------------------------------------------------------

  void directive(const std::string& name, Cursor& c) {
    if (name == ".WORD") {
      wordList(c);
    } else if (name == ".BYTE") {
      valueList(c, [&](const Value& v) { emitByte(byteValue(v)); });
    } else if (name == ".ASCII" || name == ".ASCIZ") {
      text(c, [&](uint8_t b) { emitByte(b); }, [&](const Value& v) { emitByte(byteValue(v)); });
      if (name == ".ASCIZ") emitByte(0);
    } else if (name == ".RAD50") {
      radix50(c);
    } else if (name == ".BLKW" || name == ".BLKB") {
      uint32_t count = 1;
      if (!c.atStatementEnd()) count = locationValue(c);
      if (name == ".BLKW") {
        requireEven("a word");
        count *= 2;
      }
      reserve(count);
    } else if (name == ".EVEN") {
      if (loc_ & 1) reserve(1);
    } else if (name == ".ODD") {
      if (!(loc_ & 1)) reserve(1);
    } else if (name == ".FLT2") {
      requireEven("a word");
      floats(c);
    } else if (name == ".END") {
      if (!c.atStatementEnd()) {
        const Value v = plainValue(c);
        if (v.defined) start_ = v.value;
      }
      ended_ = true;
    } else if (name == ".TITLE" || name == ".SBTTL" || name == ".IDENT") {
      c.pos = c.text.size();  // free text, not assembled
    } else if (name == ".ENABL" || name == ".DSABL") {
      options(c, true, name == ".ENABL");
    } else if (name == ".LIST" || name == ".NLIST" || name == ".PAGE") {
      options(c, false);
    } else {
      throw SyntaxError("unknown directive: " + name);
    }
  }

  // The arguments of .ENABL/.DSABL (checked) and .LIST/.NLIST (any names).
  void options(Cursor& c, bool checked, bool enable = false) {
    static const std::set<std::string> kKnown = {"ABS", "AMA", "CDR", "CRF", "FPT", "GBL",
                                                  "LC",  "LCM", "LSB", "MCL", "PNC", "REG"};
    while (!c.atStatementEnd()) {
      auto option = scanName(c, true);
      if (!option) throw SyntaxError("option name expected: " + std::string(c.restOfStatement()));
      if (checked && !kKnown.count(*option)) throw SyntaxError("unknown option: " + *option);
      if (checked && *option == "LSB") {
        // .ENABL LSB opens a local block that ordinary labels do not end; after .DSABL LSB
        // the next ordinary label ends it.
        if (enable) ++localBlock_;
        lsbBlock_ = enable;
      }
      if (!c.take(',')) break;
    }
  }

  // Delimited strings (/text/, any printing delimiter) and <expr> values, in any order.
  template <typename Char, typename Expr>
  void text(Cursor& c, Char onChar, Expr onValue) {
    while (!c.atStatementEnd()) {
      if (c.peek() == '<') {
        ++c.pos;
        onValue(plainValue(c));
        if (!c.take('>')) throw SyntaxError("missing > after a value");
        continue;
      }
      const char delimiter = c.peek();
      if (delimiter == '=' || delimiter == ',' || std::isspace(static_cast<unsigned char>(delimiter))) {
        throw SyntaxError(std::string("bad delimiter: ") + delimiter);
      }
      const size_t close = c.text.find(delimiter, c.pos + 1);
      if (close == std::string_view::npos) {
        throw SyntaxError(std::string("missing closing delimiter ") + delimiter);
      }
      for (size_t i = c.pos + 1; i < close; ++i) onChar(static_cast<uint8_t>(c.text[i]));
      c.pos = close + 1;
    }
  }

  void radix50(Cursor& c) {
    requireEven("a word");
    std::vector<uint16_t> codes;
    text(
        c,
        [&](uint8_t ch) {
          const auto code = volume::radix50Word(std::string(1, static_cast<char>(ch)));
          if (!code) report(std::string("character not in Radix-50: ") + static_cast<char>(ch));
          codes.push_back(code ? *code / 03100 : 0);
        },
        [&](const Value& v) {
          if (v.value >= 050) report("Radix-50 code out of range: " + octal(v.value));
          codes.push_back(v.value % 050);
        });
    while (codes.size() % 3) codes.push_back(0);
    for (size_t i = 0; i < codes.size(); i += 3) {
      emitWord(static_cast<uint16_t>((codes[i] * 050 + codes[i + 1]) * 050 + codes[i + 2]));
    }
  }

  void floats(Cursor& c) {
    for (;;) {
      const auto x = scanFloat(c);
      if (!x) throw SyntaxError("floating-point number expected: " + std::string(c.restOfStatement()));
      const auto bits = pdp11Float(*x, 23);
      if (!bits) report("floating-point number out of range");
      emitWord(static_cast<uint16_t>(bits.value_or(0) >> 16));
      emitWord(static_cast<uint16_t>(bits.value_or(0) & 0177777));
      if (!c.take(',')) return;
    }
  }

  // --- instructions -------------------------------------------------------------------

  void instruction(const Instruction& ins, Cursor& c) {
    requireEven("an instruction");
    const uint32_t at = loc_;
    uint16_t word = ins.opcode;
    std::vector<Operand> operands;
    switch (ins.form) {
      case OperandForm::None:
        break;
      case OperandForm::Single:
        operands.push_back(operand(c));
        word |= operands[0].field;
        break;
      case OperandForm::Double:
        operands.push_back(operand(c));
        expectComma(c);
        operands.push_back(operand(c));
        word |= static_cast<uint16_t>(operands[0].field << 6 | operands[1].field);
        break;
      case OperandForm::RegisterDst: {
        const uint16_t r = registerOperand(c);
        expectComma(c);
        operands.push_back(operand(c));
        word |= static_cast<uint16_t>(r << 6 | operands[0].field);
        break;
      }
      case OperandForm::SourceReg: {
        operands.push_back(operand(c));
        expectComma(c);
        const uint16_t r = registerOperand(c);
        word |= static_cast<uint16_t>(r << 6 | operands[0].field);
        break;
      }
      case OperandForm::Register:
        word |= registerOperand(c);
        break;
      case OperandForm::Branch: {
        const int offset = branchDistance(c, at, -128, 127);
        word |= static_cast<uint16_t>(offset & 0377);
        break;
      }
      case OperandForm::Sob: {
        const uint16_t r = registerOperand(c);
        expectComma(c);
        const int offset = -branchDistance(c, at, -63, 0);
        word |= static_cast<uint16_t>(r << 6 | offset);
        break;
      }
      case OperandForm::Number6:
        word |= number(c, 077, true);
        break;
      case OperandForm::Number3:
        word |= number(c, 7, true);
        break;
      case OperandForm::Number8:
        if (!c.atStatementEnd()) word |= number(c, 0377, false);
        break;
    }
    emitWord(word);
    for (Operand& o : operands) {
      if (!o.hasWord) continue;
      // A relative operand counts from the PC after its own word.
      if (o.relative) o.word = static_cast<uint16_t>(o.word - (loc_ + 2));
      emitWord(o.word);
    }
  }

  void expectComma(Cursor& c) {
    if (!c.take(',')) {
      if (c.atStatementEnd()) throw SyntaxError("operand expected");
      throw SyntaxError("comma expected: " + std::string(c.restOfStatement()));
    }
  }

  // A number inside the instruction word, 0 to `maximum`.
  uint16_t number(Cursor& c, uint16_t maximum, bool required) {
    if (required && c.atStatementEnd()) throw SyntaxError("operand expected");
    const Value v = plainValue(c);
    if (v.value > maximum) {
      report((maximum == 0377 ? "value too large for a byte: " : "value out of range (0-" + octal(maximum) + "): ") +
             octal(v.value));
      return 0;
    }
    return v.value;
  }

  // The word offset from the PC after the instruction at `at` to the target, checked
  // against the range.
  int branchDistance(Cursor& c, uint32_t at, int lowest, int highest) {
    if (c.atStatementEnd()) throw SyntaxError("operand expected");
    const Value v = plainValue(c);
    if (!v.defined) return 0;
    const int bytes = static_cast<int16_t>(static_cast<uint16_t>(v.value - (at + 2)));
    if (bytes & 1) {
      report("branch to an odd address: " + octal(v.value));
      return 0;
    }
    if (bytes / 2 < lowest || bytes / 2 > highest) {
      report("branch out of range: " + octal(v.value));
      return 0;
    }
    return bytes / 2;
  }

  // A register operand: Rn, SP, PC, %n or a symbol assigned from one of them.
  uint16_t registerOperand(Cursor& c) {
    c.skipBlanks();
    if (c.atStatementEnd() || c.peek() == ',') throw SyntaxError("register expected");
    const size_t from = c.pos;
    const Value v = parseExpression(c, *this);
    return checkRegister(v, c.text.substr(from, c.pos - from));
  }

  uint16_t checkRegister(const Value& v, std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (!v.reg || v.value > 7) {
      if (v.defined) report("bad register: " + std::string(text));
      return 0;
    }
    return v.value;
  }

  // The register in "(R)", the opening parenthesis already taken.
  uint16_t registerInParentheses(Cursor& c) {
    c.skipBlanks();
    const size_t from = c.pos;
    const Value v = parseExpression(c, *this);
    const uint16_t r = checkRegister(v, c.text.substr(from, c.pos - from));
    if (!c.take(')')) throw SyntaxError("missing ) after a register");
    return r;
  }

  //  mode  syntax        meaning
  //   0    R             register
  //   1    (R) @R        register deferred
  //   2    (R)+  #n      autoincrement; #n is (PC)+ with n in the next word
  //   3    @(R)+ @#n     autoincrement deferred; @#n is absolute
  //   4    -(R)          autodecrement
  //   5    @-(R)         autodecrement deferred
  //   6    X(R)  label   index; a plain address is PC-relative, X(PC)
  //   7    @X(R) @label  index deferred; @(R) is @0(R)
  Operand operand(Cursor& c) {
    c.skipBlanks();
    if (c.atStatementEnd() || c.peek() == ',') throw SyntaxError("operand expected");
    Operand o;
    const bool deferred = c.peek() == '@';
    if (deferred) {
      ++c.pos;
      c.skipBlanks();
    }
    const uint16_t indirect = deferred ? 010 : 0;
    if (c.peek() == '#') {
      ++c.pos;
      o.field = 027 | indirect;
      o.hasWord = true;
      o.word = plainValue(c).value;
      return o;
    }
    if (c.peek() == '-') {
      Cursor t = c;
      ++t.pos;
      if (t.take('(')) {
        c = t;
        o.field = static_cast<uint16_t>((040 | indirect) | registerInParentheses(c));
        return o;
      }
    }
    if (c.peek() == '(') {
      ++c.pos;
      const uint16_t r = registerInParentheses(c);
      if (c.take('+')) {
        o.field = static_cast<uint16_t>((020 | indirect) | r);
      } else if (deferred) {
        o.field = static_cast<uint16_t>(070 | r);
        o.hasWord = true;
      } else {
        o.field = static_cast<uint16_t>(010 | r);
      }
      return o;
    }
    const Value v = parseExpression(c, *this);
    if (c.take('(')) {
      if (v.reg) report("register not allowed here");
      o.field = static_cast<uint16_t>((060 | indirect) | registerInParentheses(c));
      o.hasWord = true;
      o.word = v.value;
      return o;
    }
    if (v.reg) {
      o.field = static_cast<uint16_t>(indirect | checkRegister(v, "%" + octal(v.value)));
      return o;
    }
    o.field = 067 | indirect;
    o.hasWord = true;
    o.relative = true;
    o.word = v.value;
    return o;
  }

  static constexpr uint32_t kNothing = 0xFFFFFFFF;

  std::vector<std::string_view> lines_;
  std::vector<LineRecord> records_;
  std::map<std::string, Symbol> symbols_;  // local labels are keyed "block:n$"
  std::vector<std::pair<int, std::string>> errors_;
  std::set<std::pair<int, std::string>> seen_;
  Assembly* out_ = nullptr;
  std::optional<uint16_t> start_;
  int pass_ = 0;
  int line_ = 0;
  uint32_t loc_ = 0;
  uint32_t statementLocation_ = 0;
  int localBlock_ = 0;
  bool lsbBlock_ = false;  // inside .ENABL LSB
  bool ended_ = false;
  uint32_t lowest_ = kNothing;
  uint32_t highest_ = kNothing;
};

}  // namespace

Assembly assemble(std::string_view source) {
  Assembler assembler(source);
  return assembler.run();
}

Assembly assembleOrThrow(std::string_view source) {
  Assembly a = assemble(source);
  if (!a.ok) {
    std::string message;
    for (const std::string& e : a.errors) message += e + "\n";
    throw std::runtime_error(message);
  }
  return a;
}

std::vector<uint16_t> words(const Assembly& assembly, uint32_t from, uint32_t to) {
  std::vector<uint16_t> out;
  for (uint32_t a = from; a < to && a + 1 <= 0xFFFF; a += 2) {
    out.push_back(static_cast<uint16_t>(assembly.image[a] | assembly.image[a + 1] << 8));
  }
  return out;
}

std::vector<uint16_t> words(const Assembly& assembly) {
  return words(assembly, assembly.low, assembly.high);
}

}  // namespace pdp11asm
