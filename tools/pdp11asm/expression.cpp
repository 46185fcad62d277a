#include "expression.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "assembler.h"
#include "radix50.h"

namespace pdp11asm {

// '\r' counts as a blank, so a line of a CRLF file still reaches its statement end.
void Cursor::skipBlanks() {
  while (!atEnd() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\f' ||
                      text[pos] == '\r' || text[pos] == '\v')) {
    ++pos;
  }
}

bool Cursor::atStatementEnd() {
  skipBlanks();
  return atEnd() || text[pos] == ';';
}

bool Cursor::take(char c) {
  skipBlanks();
  if (peek() != c) return false;
  ++pos;
  return true;
}

std::string_view Cursor::restOfStatement() const {
  // pos can lie beyond the end, since circumflex moves on two characters even for a lone ^ that
  // ends the line; substr would throw there.
  std::string_view rest = pos < text.size() ? text.substr(pos) : std::string_view{};
  rest = rest.substr(0, rest.find(';'));
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.remove_suffix(1);
  return rest;
}

bool isSymbolStart(char c) {
  // The cast is needed because isalpha is undefined for a negative char other than EOF, which a
  // byte above 127 can be.
  return std::isalpha(static_cast<unsigned char>(c)) || c == '$' || c == '.' || c == '_';
}

bool isSymbolChar(char c) {
  return isSymbolStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

static std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::string> scanName(Cursor& cursor, bool consume) {
  cursor.skipBlanks();
  size_t p = cursor.pos;
  const std::string_view t = cursor.text;
  if (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) {
    // A local label is digits followed by a dollar sign.
    size_t q = p;
    while (q < t.size() && std::isdigit(static_cast<unsigned char>(t[q]))) ++q;
    if (q >= t.size() || t[q] != '$') return std::nullopt;
    ++q;
    // 1$A is refused whole, so it is not read as the label 1$ with a stray A behind it.
    if (q < t.size() && isSymbolChar(t[q])) return std::nullopt;
    if (consume) cursor.pos = q;
    return std::string(t.substr(p, q - p));
  }
  if (p >= t.size() || !isSymbolStart(t[p])) return std::nullopt;
  // A lone "." is the location counter, not a name.
  if (t[p] == '.' && (p + 1 >= t.size() || !isSymbolChar(t[p + 1]))) return std::nullopt;
  size_t q = p;
  while (q < t.size() && isSymbolChar(t[q])) ++q;
  if (consume) cursor.pos = q;
  return upper(t.substr(p, q - p));
}

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return 99;
}

// Digits in `radix`, at least one; the value is kept to 16 bits with a report beyond.
uint16_t scanDigits(Cursor& c, int radix, ExpressionContext& context) {
  const size_t first = c.pos;
  uint32_t value = 0;
  bool tooLarge = false;
  bool badDigit = false;
  while (std::isdigit(static_cast<unsigned char>(c.peek()))) {
    const int d = digitValue(c.peek());
    // A bad digit is still consumed, so that the message after the loop can show the whole number.
    if (d >= radix) badDigit = true;
    value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(d);
    // Masking at each step keeps the next multiplication within 32 bits however long the number
    // is. Octal 200000 becomes 0 here and is reported once, after the loop.
    if (value > 0xFFFF) {
      tooLarge = true;
      value &= 0xFFFF;
    }
    ++c.pos;
  }
  if (c.pos == first) throw SyntaxError("number expected: " + std::string(c.restOfStatement()));
  const std::string text(c.text.substr(first, c.pos - first));
  if (badDigit) {
    context.report(radix == 8 ? "digit 8 or 9 in an octal number: " + text
                              : "bad digit in a binary number: " + text);
  }
  if (tooLarge) context.report("number too large for 16 bits: " + text);
  return static_cast<uint16_t>(value);
}

Value term(Cursor& c, ExpressionContext& context);

// A number, a local label reference or (with a trailing point) a decimal number.
Value number(Cursor& c, ExpressionContext& context) {
  if (auto local = scanName(c, true)) return context.symbol(*local);
  const size_t first = c.pos;
  // The radix depends on what follows the digits, so they are scanned ahead first: "10" is 8,
  // "10." is 10.
  size_t end = first;
  while (end < c.text.size() && std::isdigit(static_cast<unsigned char>(c.text[end]))) ++end;
  const bool decimal = end < c.text.size() && c.text[end] == '.';
  Value v;
  v.value = scanDigits(c, decimal ? 10 : 8, context);
  if (decimal) ++c.pos;
  // A number must not run into a name. For 12AB the scan stops at A, and the + 1 puts that
  // character into the message: "12A".
  if (isSymbolChar(c.peek())) {
    throw SyntaxError("bad number: " + std::string(c.text.substr(first, c.pos - first + 1)));
  }
  return v;
}

// ^R: up to three Radix-50 characters, blank padded.
Value radix50Term(Cursor& c) {
  std::string chars;
  while (chars.size() < 3 && !c.atEnd()) {
    const char ch = c.peek();
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '$' && ch != '.') break;
    chars.push_back(ch);
    ++c.pos;
  }
  if (chars.empty()) throw SyntaxError("Radix-50 characters expected after ^R");
  Value v;
  v.value = *volume::radix50Word(chars);
  return v;
}

Value circumflex(Cursor& c, ExpressionContext& context) {
  const char op = static_cast<char>(std::toupper(static_cast<unsigned char>(c.peek(1))));
  c.pos += 2;
  Value v;
  switch (op) {
    case 'C':
      // The complement covers one term, not the rest of the expression: ^C<1+1> is 177775, while
      // ^C1+1 is 177776 + 1 = 177777.
      v = term(c, context);
      v.value = static_cast<uint16_t>(~v.value);
      return v;
    case 'D':
      v.value = scanDigits(c, 10, context);
      return v;
    case 'O':
      v.value = scanDigits(c, 8, context);
      return v;
    case 'B':
      v.value = scanDigits(c, 2, context);
      return v;
    case 'R':
      return radix50Term(c);
    case 'F': {
      const auto x = scanFloat(c);
      if (!x) throw SyntaxError("floating-point number expected after ^F");
      const auto bits = pdp11Float(*x, 7);
      if (!bits) context.report("floating-point number out of range");
      // Only the upper word is kept; with 7 fraction bits the lower one is zero. 1.0 gives 040200.
      v.value = bits ? static_cast<uint16_t>(*bits >> 16) : 0;
      return v;
    }
    default:
      throw SyntaxError(std::string("unknown operator ^") + (op ? std::string(1, op) : ""));
  }
}

Value term(Cursor& c, ExpressionContext& context) {
  c.skipBlanks();
  const char ch = c.peek();
  Value v;
  if (ch == '-' || ch == '+') {
    ++c.pos;
    // The sign binds to the next term alone, so -6/2 is (-6)/2 = 177775.
    v = term(c, context);
    if (ch == '-') v.value = static_cast<uint16_t>(-v.value);
    return v;
  }
  if (ch == '<') {
    ++c.pos;
    v = parseExpression(c, context);
    if (!c.take('>')) throw SyntaxError("missing > in expression");
    return v;
  }
  if (ch == '\'') {
    if (c.pos + 1 >= c.text.size()) throw SyntaxError("character expected after '");
    // The character is taken raw, without skipping blanks, so ' followed by a blank gives 040 and
    // '; gives 073 instead of starting a comment.
    v.value = static_cast<uint8_t>(c.text[c.pos + 1]);
    c.pos += 2;
    return v;
  }
  if (ch == '"') {
    if (c.pos + 2 >= c.text.size()) throw SyntaxError("two characters expected after \"");
    // The first character goes into the low byte, the order in which the PDP-11 stores bytes: "AB
    // is 0101 | 0102 << 8 = 041101.
    v.value = static_cast<uint16_t>(static_cast<uint8_t>(c.text[c.pos + 1]) |
                                    static_cast<uint8_t>(c.text[c.pos + 2]) << 8);
    c.pos += 3;
    return v;
  }
  if (ch == '%') {
    ++c.pos;
    v = term(c, context);
    v.reg = true;
    return v;
  }
  if (ch == '^') return circumflex(c, context);
  if (std::isdigit(static_cast<unsigned char>(ch))) return number(c, context);
  if (ch == '.' && !isSymbolChar(c.peek(1))) {
    ++c.pos;
    v.value = context.location();
    return v;
  }
  if (auto name = scanName(c, true)) return context.symbol(*name);
  if (c.atStatementEnd()) throw SyntaxError("expression expected");
  throw SyntaxError("expression expected: " + std::string(c.restOfStatement()));
}

}  // namespace

Value parseExpression(Cursor& c, ExpressionContext& context) {
  Value v = term(c, context);
  for (;;) {
    c.skipBlanks();
    const char op = c.peek();
    // The test for '\0' has to come first, because strchr also finds the terminator of its string.
    // Any other character that is no operator stays at the cursor for the caller.
    if (op == '\0' || !std::strchr("+-*/&!", op)) return v;
    ++c.pos;
    const Value r = term(c, context);
    switch (op) {
      case '+': v.value = static_cast<uint16_t>(v.value + r.value); break;
      case '-': v.value = static_cast<uint16_t>(v.value - r.value); break;
      case '*': v.value = static_cast<uint16_t>(uint32_t{v.value} * r.value); break;  // no int overflow
      case '/':
        if (r.value == 0) {
          // An undefined divisor is not reported as a zero, since its real value is not known; the
          // result is 0 either way.
          if (r.defined) context.report("division by zero");
          v.value = 0;
        } else {
          // Signed division, as the PDP-11 reads the operands.
          v.value = static_cast<uint16_t>(static_cast<int32_t>(static_cast<int16_t>(v.value)) /
                                          static_cast<int16_t>(r.value));
        }
        break;
      case '&': v.value = v.value & r.value; break;
      case '!': v.value = v.value | r.value; break;
    }
    // Both flags stick: one undefined operand makes the whole result undefined, and R0+10 stays a
    // register expression with the value 8, which the range check of the caller can then refuse.
    v.defined = v.defined && r.defined;
    v.reg = v.reg || r.reg;
  }
}

// Works on its own position p and moves the cursor past the literal only on success; after a
// refusal just the leading blanks are gone. "5." and ".5" are accepted, while a lone point, "1E"
// and "1.0X" are not.
std::optional<double> scanFloat(Cursor& c) {
  c.skipBlanks();
  const std::string_view t = c.text;
  size_t p = c.pos;
  std::string literal;
  if (p < t.size() && (t[p] == '+' || t[p] == '-')) literal.push_back(t[p++]);
  size_t digits = 0;
  while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) literal.push_back(t[p++]), ++digits;
  if (p < t.size() && t[p] == '.') {
    literal.push_back(t[p++]);
    while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) literal.push_back(t[p++]), ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (p < t.size() && (t[p] == 'E' || t[p] == 'e')) {
    size_t q = p + 1;
    std::string exponent = "e";
    if (q < t.size() && (t[q] == '+' || t[q] == '-')) exponent.push_back(t[q++]);
    size_t expDigits = 0;
    while (q < t.size() && std::isdigit(static_cast<unsigned char>(t[q]))) exponent.push_back(t[q++]), ++expDigits;
    if (expDigits == 0) return std::nullopt;
    literal += exponent;
    p = q;
  }
  if (p < t.size() && isSymbolChar(t[p])) return std::nullopt;
  c.pos = p;
  // strtod needs a terminated string, which a string_view does not promise, hence the copy. A huge
  // exponent yields infinity, which pdp11Float refuses.
  return std::strtod(literal.c_str(), nullptr);
}

std::optional<uint32_t> pdp11Float(double x, int fractionBits) {
  if (x == 0.0) return 0u;
  if (!std::isfinite(x)) return std::nullopt;
  const uint32_t sign = x < 0 ? 0x80000000u : 0;
  int exponent = 0;
  const double mantissa = std::frexp(std::fabs(x), &exponent);  // 0.5 <= mantissa < 1
  // The hidden bit plus the stored fraction, rounded to nearest (ties to even).
  uint64_t bits = static_cast<uint64_t>(std::nearbyint(std::ldexp(mantissa, fractionBits + 1)));
  // Rounding can carry into a new bit. With 7 fraction bits 0.999 scales to 255.7 and rounds to
  // 256, so it is halved to 128 and the exponent raised, giving exactly 1.0.
  if (bits == (uint64_t{1} << (fractionBits + 1))) {
    bits >>= 1;
    ++exponent;
  }
  // The exponent is stored with 128 added. Field 0 is kept for zero, so a magnitude too small for
  // field 1 is refused, not flushed to zero. 1E40 would need 133 + 128 = 261 and fails at the
  // other end.
  const int field = exponent + 128;
  if (field < 1 || field > 255) return std::nullopt;
  // The leading bit is always 1 and is not stored. For 2.5 = 0.625 * 4 with 7 bits, 160 - 128
  // leaves 32, shifted up by 16 below the field 130.
  const uint64_t fraction = bits - (uint64_t{1} << fractionBits);
  return sign | static_cast<uint32_t>(field) << 23 |
         static_cast<uint32_t>(fraction << (23 - fractionBits));
}

}  // namespace pdp11asm
