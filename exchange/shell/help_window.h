// F1: a window listing the keys of both panels.
#pragma once

namespace shell {

class ShellState;

// Shows the keys until any key is pressed; the screen is put back as it was.
void helpWindow(ShellState& s);

}  // namespace shell
