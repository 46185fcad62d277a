// The names a mounted volume's files have on the host side, and the RT-11 names host names
// stand for. A host name is taken only when it is an RT-11 name as it stands: at most six
// characters, a full stop and at most three, of letters, digits and $ in either case. A longer name is refused rather than cut, so that the file a program
// creates is found again under the name it gave; `*` and `%` are refused as well, since
// RT-11 reads them as wildcards in every command that names a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "volume.h"

namespace mount {

// The RT-11 name the host name stands for (NOTES.TXT for "notes.txt"; NOTES. for "NOTES"
// or "NOTES."), or nullopt when it is not a proper RT-11 name.
std::optional<volume::FileName> rt11NameOf(std::string_view hostName);

// The host name of an RT-11 file: "SWAP.SYS"; a name without type has no full stop
// ("NOTES").
std::string hostNameOf(const volume::FileName& name);

}  // namespace mount
