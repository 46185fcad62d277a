#include "ansi_parser.h"

#include <algorithm>

namespace zq {

namespace {

constexpr uint8_t kEscapeCode = 033;
constexpr uint8_t kCancel = 030;
constexpr uint8_t kSubstitute = 032;
constexpr int kLargestParameter = 9999;

AnsiEvent eventOf(AnsiEvent::Kind kind, uint8_t ch) {
  AnsiEvent event;
  event.kind = kind;
  event.final = ch;
  return event;
}

}  // namespace

void AnsiParser::begin(State state) {
  state_ = state;
  building_ = AnsiEvent{};
  digitSeen_ = false;
  index_ = -1;
}

AnsiEvent AnsiParser::put(uint8_t ch) {
  ch &= 0177;
  if (ch == 0 || ch == 0177) return {};
  if (ch == kEscapeCode) {
    begin(State::kEscape);
    return {};
  }
  if (ch == kCancel || ch == kSubstitute) {
    state_ = State::kText;
    return eventOf(AnsiEvent::Kind::kControl, ch);
  }
  if (ch < 040) return eventOf(AnsiEvent::Kind::kControl, ch);

  switch (state_) {
    case State::kText:
      return eventOf(AnsiEvent::Kind::kText, ch);

    case State::kEscape:
      if (ch <= 057) {
        building_.intermediates += char(ch);
        return {};
      }
      if (ch == '[' && building_.intermediates.empty()) {
        begin(State::kControlSequence);
        return {};
      }
      state_ = State::kText;
      building_.kind = AnsiEvent::Kind::kEscape;
      building_.final = ch;
      return building_;

    case State::kControlSequence:
      if (ch >= '0' && ch <= '9') {
        if (!building_.intermediates.empty()) building_.malformed = true;
        digitSeen_ = true;
        if (index_ < 0) index_ = 0;
        if (index_ < AnsiEvent::kMaxParameters) {
          int& value = building_.parameters[size_t(index_)];
          value = std::min(value * 10 + (ch - '0'), kLargestParameter);
          building_.count = std::max(building_.count, index_ + 1);
        }
        return {};
      }
      if (ch == ';') {
        if (!building_.intermediates.empty()) building_.malformed = true;
        digitSeen_ = true;
        if (index_ < 0) index_ = 0;
        ++index_;
        if (index_ < AnsiEvent::kMaxParameters) building_.count = index_ + 1;
        return {};
      }
      if (ch == ':') {
        building_.malformed = true;
        return {};
      }
      if (ch >= 074 && ch <= 077) {
        if (digitSeen_ || building_.marker != 0 || !building_.intermediates.empty())
          building_.malformed = true;
        else
          building_.marker = char(ch);
        return {};
      }
      if (ch <= 057) {
        building_.intermediates += char(ch);
        return {};
      }
      state_ = State::kText;
      building_.kind = AnsiEvent::Kind::kControlSequence;
      building_.final = ch;
      return building_;
  }
  return {};
}

}  // namespace zq
