// What a failed copy between the volume and the host means, in words.
#pragma once

#include <string>

#include "file_transfer.h"

namespace cli {

std::string describeCopy(volume::CopyResult result);

}  // namespace cli
