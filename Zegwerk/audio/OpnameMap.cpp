/*
 * Manages the folder and files that recordings are written to. standaard picks the runtime folder,
 * or a per-user folder in the temp directory. zekerPrive makes sure the folder belongs to this
 * user and is closed to others. maakBestand creates a new file there, and ruimOp deletes files
 * with the recording prefix and reports their times.
 */
#include "OpnameMap.h"

#include "AudioFout.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zegwerk::opnamemap {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view voorvoegsel = "zegwerk-opname-";

[[noreturn]] void faal(const std::string& wat, int fout) {
    throw AudioSysteemFout("Map voor opnames " + wat + ": " + std::strerror(fout));
}
} // namespace

fs::path standaard() {
    // A relative or empty value is ignored.
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && run[0] == '/') {
        struct stat st {};
        if (::stat(run, &st) == 0 && S_ISDIR(st.st_mode)) return fs::path(run) / "zegwerk";
    }
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec || tmp.empty()) tmp = "/tmp";
    // The effective uid in the name keeps users apart in a shared temp directory.
    return tmp / ("zegwerk-" + std::to_string(::geteuid()));
}

void zekerPrive(const fs::path& map) {
    // An existing name is accepted here and checked next; lstat does not follow links, so a
    // symlink fails the directory test.
    if (::mkdir(map.c_str(), 0700) != 0 && errno != EEXIST) faal("niet te maken", errno);
    struct stat st {};
    if (::lstat(map.c_str(), &st) != 0) faal("niet te lezen", errno);
    // Someone else may have put a folder or a link at this name first (in /tmp anyone can).
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) faal("is niet van deze gebruiker", EPERM);
    // Any group or other permission bits are removed.
    if ((st.st_mode & 0077) != 0 && ::chmod(map.c_str(), 0700) != 0) faal("niet af te schermen", errno);
}

int maakBestand(const fs::path& pad) {
    // O_EXCL with O_NOFOLLOW fails on any existing name, links included; the file is readable only
    // by its owner.
    int fd = ::open(pad.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw AudioSysteemFout("Audiobestand maken mislukt: " + std::string(std::strerror(errno)));
    return fd;
}

std::vector<Datum> ruimOp(const fs::path& map) {
    std::error_code ec;
    fs::directory_iterator it(map, ec);
    std::vector<Datum> verwijderd;
    if (ec) return verwijderd;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& pad = it->path();
        if (!pad.filename().string().starts_with(voorvoegsel)) continue;
        struct stat st {};
        // Taken before unlink so the removal can report the file's modification time in ms (10 s +
        // 500000000 ns gives 10500); without it, the current time is used.
        const bool gezien = ::lstat(pad.c_str(), &st) == 0;
        // A file that cannot be removed is skipped and not reported.
        if (::unlink(pad.c_str()) != 0) continue;
        verwijderd.push_back(gezien ? Datum{static_cast<double>(st.st_mtim.tv_sec) * 1000.0 +
                                            static_cast<double>(st.st_mtim.tv_nsec) / 1e6}
                                    : Datum::nu());
    }
    return verwijderd;
}

} // namespace zegwerk::opnamemap
