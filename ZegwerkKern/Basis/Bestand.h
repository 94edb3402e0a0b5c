// Small helpers for files written through a descriptor, for replacing a file whole, and for reading a
// file that something else may have put in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zegwerk::bestand {

// Writes all of `data`, retrying after a signal and after short writes; false on any failure.
bool schrijfAlles(int fd, std::string_view data);

// Which file a path named when it was opened, so a caller can tell it from one put in its place later.
struct Identiteit {
    uint64_t apparaat = 0;
    uint64_t inode = 0;
    friend bool operator==(const Identiteit&, const Identiteit&) = default;
};

// The file `pad` names now; with `volg` what a symbolic link there leads to, else the entry itself. None
// when there is nothing (errno tells why).
std::optional<Identiteit> identiteitVan(const std::filesystem::path& pad, bool volg);

struct Gelezen {
    enum class Staat {
        afwezig,    // nothing at the path
        gelezen,    // a regular file, read whole into `bytes`
        ongeschikt, // a FIFO, device, socket or directory, or a file larger than the bound
        leesfout,   // present, but the system refused to open or read it (rights, I/O)
    };
    Staat staat = Staat::afwezig;
    std::string bytes;
    // Why the system refused, for a leesfout.
    int fout = 0;
    // What was opened, whatever its kind; none when nothing could be opened.
    std::optional<Identiteit> identiteit;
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

// What became of moving a file aside.
struct Opzij {
    std::optional<std::filesystem::path> pad; // where it went
    bool ander = false;                       // the path names another file than the one read by now
    int fout = 0;                             // why it could not be moved
};

// Renames the entry at `doel` whole to the first of naam(0), naam(1), ... that is free, when it still is
// the file `gelezen` read, through a link at `doel` or not: a writer that does not take the caller's lock
// may have put another file there since. Looked at before the rename and after it; a file that slipped
// in between goes back.
Opzij zetOpzij(const std::filesystem::path& doel, const Gelezen& gelezen,
               const std::function<std::string(int)>& naam);

// Renames `van` back to `naar` unless something took that place meanwhile.
bool zetTerug(const std::filesystem::path& van, const std::filesystem::path& naar);

// New contents for the file at `doel`, which replace it whole: a reader sees the old file or the new one,
// never half of one, also after a power cut. The data goes to a new temporary file beside `doel`, named
// "." + its name + ".XXXXXX": owner-only, opened close-on-exec (a child process started meanwhile holds
// nothing of it), and on disk before the rename. After the rename the folder goes to disk too, so the
// new name survives as well. From its creation until after the rename the temporary file holds an
// exclusive flock, so a clean-up elsewhere can tell it from one that a crash left behind.
class NieuweVersie {
  public:
    // Writes the temporary file; see fout().
    NieuweVersie(std::filesystem::path doel, std::string_view data);
    // Removes the temporary file if it did not take the file's place.
    ~NieuweVersie();
    NieuweVersie(const NieuweVersie&) = delete;
    NieuweVersie& operator=(const NieuweVersie&) = delete;

    // Why the temporary file could not be written; none when it is ready.
    const std::error_code& fout() const { return fout_; }
    // Renames the temporary file onto `doel` and syncs the folder; the failure of either the writing or
    // the rename. A failed sync of the folder is not reported: the file is in place and reads back.
    std::error_code plaats();

  private:
    std::filesystem::path doel_;
    std::string tijdelijk_;
    int fd_ = -1;
    std::error_code fout_;
};

// Both steps of NieuweVersie at once; none on success.
std::error_code vervang(const std::filesystem::path& doel, std::string_view data);

// The path that a write replacing the file at `pad` should rename onto: the target when `pad` is a
// symbolic link to a regular file, so the link stays; otherwise `pad` itself. A link to nothing (or to a
// folder, a device) is thus replaced by a file in its folder, and nothing is created where it pointed.
std::filesystem::path schrijfDoel(const std::filesystem::path& pad);

} // namespace zegwerk::bestand
