#include "commands.h"

namespace cli {

int runCommand(const Request& request) {
  switch (request.command) {
    case Command::List: return listCommand(request);
    case Command::Get: return getCommand(request);
    case Command::Put: return putCommand(request);
    case Command::Remove: return removeCommand(request);
    case Command::Init: return initCommand(request);
    case Command::Info: return infoCommand(request);
    case Command::Check: return checkCommand(request);
    case Command::Mount: return mountCommand(request);
  }
  return 2;
}

}  // namespace cli
