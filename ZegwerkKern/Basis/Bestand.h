// Small helpers for files written through a descriptor, and for reading a file that something else may
// have put in place.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace zegwerk::bestand {

// Writes all of `data`, retrying after a signal and after short writes; false on any failure.
bool schrijfAlles(int fd, std::string_view data);

struct Gelezen {
    enum class Staat {
        afwezig,    // nothing at the path
        gelezen,    // a regular file, read whole into `bytes`
        ongeschikt, // a FIFO, device, socket or directory, or a file larger than the bound
        leesfout,   // present, but the system refused to open or read it (rights, I/O)
    };
    Staat staat = Staat::afwezig;
    std::string bytes;
};

struct Leesvoorwaarden {
    // Off: a symbolic link at the path counts as unsuitable.
    bool volgKoppeling = true;
    // Only a file of this user that nobody else may read or write counts; any other is unsuitable.
    bool alleenPrive = false;
};

// Reads a regular file of at most `maximum` bytes, following symbolic links unless told not to. Never
// blocks on a FIFO and never reads an endless device.
Gelezen leesGewoon(const std::filesystem::path& pad, std::size_t maximum, Leesvoorwaarden voorwaarden = {});

// The path that a write replacing the file at `pad` should rename onto: the target when `pad` is a
// symbolic link to a regular file (or to nothing yet), so the link stays; otherwise `pad` itself.
std::filesystem::path schrijfDoel(const std::filesystem::path& pad);

} // namespace zegwerk::bestand
