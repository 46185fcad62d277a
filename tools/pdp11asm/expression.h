// Scanning and evaluating the operand text of one source line: symbols, numbers, character
// constants and expressions in MACRO-11's rules (binary operators strictly left to right,
// grouping with angle brackets).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pdp11asm {

// A fault in the form of a statement. It ends the statement; the line gets the message.
struct SyntaxError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A position in the text of one line.
struct Cursor {
  std::string_view text;
  size_t pos = 0;

  bool atEnd() const { return pos >= text.size(); }
  char peek(size_t ahead = 0) const {
    return pos + ahead < text.size() ? text[pos + ahead] : '\0';
  }
  void skipBlanks();
  // True at the end of the line or at the start of its comment (blanks skipped first).
  bool atStatementEnd();
  // Skips blanks and takes `c` if it comes next.
  bool take(char c);
  // The rest of the line up to its comment, blanks trimmed, for messages.
  std::string_view restOfStatement() const;
};

bool isSymbolStart(char c);
bool isSymbolChar(char c);

// A symbol name (upper-cased) or a local label ("12$") at the cursor, or nothing; the
// cursor moves past it only when `consume` is set.
std::optional<std::string> scanName(Cursor& cursor, bool consume);

// The value of an expression. `reg` marks a register expression (R0-R7, SP, PC, %n and
// symbols assigned from them).
struct Value {
  uint16_t value = 0;
  bool defined = true;
  bool reg = false;
};

// What an expression needs from the assembler around it.
class ExpressionContext {
 public:
  virtual ~ExpressionContext() = default;
  // The value of a symbol, upper-cased ("1$" for a local label); an undefined symbol gives
  // defined = false (and the context reports it when it should).
  virtual Value symbol(const std::string& name) = 0;
  // The location counter at the start of the statement.
  virtual uint16_t location() const = 0;
  // A fault in a value (division by zero, a number too large); the statement goes on.
  virtual void report(const std::string& message) = 0;
};

Value parseExpression(Cursor& cursor, ExpressionContext& context);

// A decimal floating-point literal (digits, optional point, optional exponent) at the
// cursor, as a host double; nothing when there is none.
std::optional<double> scanFloat(Cursor& cursor);

// The PDP-11 F-format bits of `x`, rounded to nearest to `fractionBits` stored fraction bits
// (23 for two words, 7 for one) and returned left-aligned in 32 bits; nothing when the
// magnitude is outside the format's range.
std::optional<uint32_t> pdp11Float(double x, int fractionBits);

}  // namespace pdp11asm
