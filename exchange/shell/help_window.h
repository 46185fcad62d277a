// F1: a window listing the keys of both panels.
#pragma once

namespace shell {

// Shows the keys until any key is pressed; the screen is put back as it was.
void helpWindow();

}  // namespace shell
