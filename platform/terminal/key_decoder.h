// Terminal input to PC BIOS key codes. A pure parser: it is fed the bytes the terminal sent
// and the time they arrived, and yields the keys a PC keyboard would have given, with the
// shift bits the terminal reveals.
//
//   bytes                         key                     code    shifts
//   a / A / Ctrl-A (01h)          A key                   1E61 / 1E41 / 1E01   - / LShift / Ctrl
//   й / Й (UTF-8)                 Q key, code page 866    10A9 / 1089          - / LShift
//   ESC a, ESC [ 1;3 C            Alt-A, Alt-Right        1E00, 9D00           Alt
//   ESC [ A, ESC O A              Up                      4800                 -
//   ESC [ 1;5 A                   Ctrl-Up                 8D00                 Ctrl
//   ESC ESC [ A (Linux console)   Alt-Up                  9800                 Alt
//   ESC [ 1;2 P, ESC [ 25 ~       Shift-F1, Shift-F3      5400, 5600           LShift
//   ESC O P, ESC [ 11 ~, ESC [[A  F1                      3B00                 -
//   ESC O p, ESC O n, ESC O M     keypad 0, ., Enter      5230, 532E, E00D     -
//   ESC (nothing within kEscapeTimeoutMs)                 011B                 -
//
// ESC followed by more bytes is a sequence or an Alt form; ESC with nothing after it for
// kEscapeTimeoutMs is the Esc key. Bytes that form no key (an unknown sequence, invalid
// UTF-8, a character code page 866 lacks) are dropped.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "keys.h"

namespace term {

// Outcome of decoding the front of a byte buffer.
struct DecodeStep {
  enum Kind { kKey, kSkip, kNeedMore } kind = kNeedMore;
  size_t length = 0;  // bytes taken (kKey, kSkip)
  Key key;            // kKey
};

// Decodes the first key of `in`. With `complete` false a prefix of a longer sequence asks
// for more bytes; with `complete` true (nothing more came within the timeout) it is
// resolved at once: a lone ESC is Esc, ESC [ and ESC O are Alt-[ and Alt-O.
DecodeStep decodeKey(std::string_view in, bool complete);

class KeyDecoder {
 public:
  static constexpr int64_t kEscapeTimeoutMs = 75;

  // Bytes that arrived at nowMs (any monotonic millisecond clock).
  void feed(std::string_view bytes, int64_t nowMs);
  // Time has passed without input: a held ESC or unfinished sequence older than the
  // timeout is resolved.
  void tick(int64_t nowMs);

  bool hasKey() const { return !keys_.empty(); }
  size_t keyCount() const { return keys_.size(); }
  Key takeKey();
  void clearKeys() { keys_.clear(); }

  // Bytes are held waiting to see what follows them; they are resolved at deadlineMs().
  bool holding() const { return !held_.empty(); }
  int64_t deadlineMs() const { return lastByteMs_ + kEscapeTimeoutMs; }

 private:
  void decode(bool complete);

  std::string held_;
  std::deque<Key> keys_;
  int64_t lastByteMs_ = 0;
};

}  // namespace term
