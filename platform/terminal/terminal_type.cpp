/*
 * Looks a terminal type up in terminfo, checks for a usable cursor-addressing string, and frees
 * the entry again.
 */
#include "terminal_type.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>  // its capability macros stay inside this file

std::string terminalTypeProblem(const char* type, int fd) {
  int status = 0;
  TERMINAL* const previous = cur_term;
  if (setupterm(type, fd, &status) != OK) return std::string("unknown terminal type ") + type;
  const char* cup = tigetstr("cup");
  // tigetstr answers null for a capability the type lacks and (char*)-1 for a name that is no
  // string capability.
  const bool addressable = cup && cup != reinterpret_cast<char*>(-1) && *cup;
  del_curterm(cur_term);
  set_curterm(previous);
  if (!addressable) return std::string("the terminal ") + type + " cannot place its cursor";
  return {};
}
