// The private folder that holds the recording files. The shared temporary directory would let other
// users read dictated audio, so recordings live in a folder only this user can enter (0700), as files
// only this user can read (0600).
#pragma once

#include "Basis/Tijd.h"

#include <filesystem>
#include <vector>

namespace zegwerk::opnamemap {

// $XDG_RUNTIME_DIR/zegwerk, or zegwerk-<uid> in the temporary directory when there is no runtime directory.
// Nothing is created.
std::filesystem::path standaard();

// Makes the folder (0700) when it is missing, and refuses one that is not a real directory owned by this
// user; a folder of ours that others may enter is closed again. Throws AudioSysteemFout.
void zekerPrive(const std::filesystem::path& map);

// Creates a new file that must not exist yet, readable and writable by this user only, and returns a
// descriptor open for reading and writing (what was written can be checked). Throws AudioSysteemFout.
int maakBestand(const std::filesystem::path& pad);

// Deletes every entry whose name begins with "zegwerk-opname-"; a folder that cannot be listed counts as
// empty. Returns, for each deletion that succeeded, when that recording was last written.
std::vector<Datum> ruimOp(const std::filesystem::path& map);

} // namespace zegwerk::opnamemap
