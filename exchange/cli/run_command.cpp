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
    case Command::Cat: return catCommand(request);
    case Command::Move: return moveCommand(request);
    case Command::Protect: return protectCommand(request);
    case Command::Unprotect: return unprotectCommand(request);
    case Command::Squeeze: return squeezeCommand(request);
    case Command::Date: return dateCommand(request);
    case Command::Boot: return bootCommand(request);
    case Command::Mount: return mountCommand(request);
  }
  return 2;
}

}  // namespace cli
