/*
 * Hands out queued keys in order and throws once none is left.
 */
#include "console.h"

namespace term {

Key HeadlessConsole::readKey() {
  refresh();
  if (keys_.empty()) throw ScriptExhausted();
  Key k = keys_.front();
  keys_.pop_front();
  shifts_ = k.shifts;
  return k;
}

}  // namespace term
