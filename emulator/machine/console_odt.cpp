#include "console_odt.h"

#include <cstdio>

namespace zq {
namespace {

std::string octal(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%06o", unsigned(value));
  return text;
}

constexpr int kPsw = 8;

std::string registerName(int number) {
  return number == kPsw ? "RS" : "R" + std::to_string(number);
}

}  // namespace

std::string ConsoleOdt::begin() {
  std::string out;
  prompt(out);
  return out;
}

void ConsoleOdt::prompt(std::string& out) {
  out += "\r\n@";
  open_ = Open::none;
  registerPrefix_ = registerNamed_ = false;
  digits_ = 0;
  anyDigit_ = false;
}

void ConsoleOdt::fail(std::string& out) {
  out += "?";
  prompt(out);
}

bool ConsoleOdt::openMemory(uint16_t address, std::string& out) {
  if (address & 1) return false;
  const std::optional<uint16_t> value = machine_.readWord(address);
  if (!value) return false;
  open_ = Open::memory;
  address_ = address;
  lastWasRegister = false;
  out += octal(*value) + " ";
  digits_ = 0;
  anyDigit_ = false;
  return true;
}

void ConsoleOdt::openRegister(int number, std::string& out) {
  open_ = Open::reg;
  register_ = number;
  lastWasRegister = true;
  out += octal(machine_.registerValue(number)) + " ";
  digits_ = 0;
  anyDigit_ = false;
}

bool ConsoleOdt::closeLocation() {
  if (!anyDigit_) return true;
  const uint16_t value = uint16_t(digits_);
  if (open_ == Open::reg) {
    machine_.setRegister(register_, value);
    return true;
  }
  return machine_.writeWord(address_, value);
}

ConsoleOdt::Outcome ConsoleOdt::key(uint8_t ch, std::string& out) {
  ch &= 0177;
  const bool digit = ch >= '0' && ch <= '7';
  if (registerPrefix_) {  // R or $: a register's digit or S
    registerPrefix_ = false;
    if (digit || ch == 'S' || ch == 's') {
      out += char(ch);
      registerNamed_ = true;
      namedRegister_ = digit ? ch - '0' : kPsw;
      return Outcome::stay;
    }
    out += char(ch);
    fail(out);
    return Outcome::stay;
  }
  if (digit) {
    if (registerNamed_) {
      out += char(ch);
      fail(out);
      return Outcome::stay;
    }
    out += char(ch);
    digits_ = ((digits_ << 3) | uint32_t(ch - '0')) & 0177777;
    anyDigit_ = true;
    return Outcome::stay;
  }
  switch (ch) {
    case 'R': case 'r': case '$':
      out += char(ch);
      if (open_ != Open::none || anyDigit_ || registerNamed_) {
        fail(out);
        return Outcome::stay;
      }
      registerPrefix_ = true;
      return Outcome::stay;
    case '/':
      out += '/';
      if (open_ != Open::none) {
        fail(out);
        return Outcome::stay;
      }
      if (registerNamed_) {
        registerNamed_ = false;
        openRegister(namedRegister_, out);
        return Outcome::stay;
      }
      if (!anyDigit_ && lastWasRegister) {
        openRegister(register_, out);
        return Outcome::stay;
      }
      if (!openMemory(anyDigit_ ? uint16_t(digits_) : address_, out)) fail(out);
      return Outcome::stay;
    case '\r':
      if (open_ != Open::none && !closeLocation()) {
        fail(out);
        return Outcome::stay;
      }
      if (open_ == Open::none && (anyDigit_ || registerNamed_)) {
        fail(out);
        return Outcome::stay;
      }
      prompt(out);
      return Outcome::stay;
    case '\n':
    case '^':
      if (open_ == Open::none || !closeLocation()) {
        if (ch == '^') out += '^';
        fail(out);
        return Outcome::stay;
      }
      if (ch == '^') out += '^';
      if (open_ == Open::reg) {
        const int next = ch == '\n' ? (register_ + 1) % 9 : (register_ + 8) % 9;
        out += "\r\n" + registerName(next) + "/";
        openRegister(next, out);
        return Outcome::stay;
      } else {
        const uint16_t next = uint16_t(ch == '\n' ? address_ + 2 : address_ - 2);
        out += "\r\n" + octal(next) + "/";
        if (!openMemory(next, out)) fail(out);
      }
      return Outcome::stay;
    case 'G': case 'g':
      out += char(ch);
      if (open_ != Open::none || registerNamed_ || (anyDigit_ && (digits_ & 1))) {
        fail(out);
        return Outcome::stay;
      }
      machine_.start(anyDigit_ ? uint16_t(digits_) : 0);
      out += "\r\n";
      return Outcome::run;
    case 'P': case 'p':
      out += char(ch);
      if (open_ != Open::none || anyDigit_ || registerNamed_) {
        fail(out);
        return Outcome::stay;
      }
      out += "\r\n";
      return Outcome::run;
    default:
      if (ch >= 040 && ch < 0177) out += char(ch);
      fail(out);
      return Outcome::stay;
  }
}

}  // namespace zq
