// Whether the terminal type in TERM can show a full screen, asked of terminfo before
// ncurses is started (ncurses itself leaves memory behind when it fails to start).
//
// Outside namespace term: terminfo's <term.h>, which the definition needs, declares a
// global `struct term`, and the two names cannot meet in one file.
#pragma once

#include <string>

// Empty if `type` is known to terminfo and can place its cursor; else why not.
std::string terminalTypeProblem(const char* type, int fd);
