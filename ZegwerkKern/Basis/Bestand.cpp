/*
 * Reads, moves aside and replaces files through POSIX calls, checking device and inode so that a
 * different file in a path's place is noticed. leesGewoon reads a regular file within a size limit
 * and records its identity; zetOpzij moves that same file aside, and zetTerug puts it back without
 * overwriting. NieuweVersie writes to a locked private temporary file beside the target, and
 * plaats renames it over the target.
 */
#include "Basis/Bestand.h"

#include <array>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zegwerk::bestand {

bool schrijfAlles(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure so the loop cannot spin.
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<Identiteit> identiteitVan(const std::filesystem::path& pad, bool volg) {
    struct stat st {};
    if ((volg ? ::stat(pad.c_str(), &st) : ::lstat(pad.c_str(), &st)) != 0) return std::nullopt;
    return Identiteit{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

Gelezen leesGewoon(const std::filesystem::path& pad, std::size_t maximum, Leesvoorwaarden voorwaarden) {
    using S = Gelezen::Staat;
    Gelezen uit;
    // Non-blocking, so opening a FIFO returns at once instead of waiting for a writer.
    const int fd = ::open(pad.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY |
                                           (voorwaarden.volgKoppeling ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        // ELOOP is O_NOFOLLOW meeting a link (or a loop), ENXIO some special files; both count as
        // unsuitable.
        uit.staat = errno == ENOENT                    ? S::afwezig
                    : errno == ELOOP || errno == ENXIO ? S::ongeschikt
                                                       : S::leesfout;
        if (uit.staat == S::leesfout) uit.fout = errno;
        return uit;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        uit.fout = errno;
        ::close(fd);
        uit.staat = S::leesfout;
        return uit;
    }
    uit.identiteit = Identiteit{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    // Private means owned by the calling user with no group or other permission bits; checked on
    // the open descriptor, so the file checked is the one read.
    const bool prive = st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
    if (!S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > maximum ||
        (voorwaarden.alleenPrive && !prive)) {
        ::close(fd);
        uit.staat = S::ongeschikt;
        return uit;
    }
    uit.staat = S::gelezen;
    uit.bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::array<char, 16384> buf{};
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            uit.staat = S::leesfout;
            uit.fout = errno;
            break;
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (uit.bytes.size() + static_cast<std::size_t>(n) > maximum) {
            uit.staat = S::ongeschikt;
            break;
        }
        uit.bytes.append(buf.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    // Only a full read keeps its bytes; an oversized or failing read returns none.
    if (uit.staat != S::gelezen) uit.bytes.clear();
    return uit;
}

Opzij zetOpzij(const std::filesystem::path& doel, const Gelezen& gelezen,
               const std::function<std::string(int)>& naam) {
    Opzij uit;
    const auto ander = [&] {
        uit.ander = true;
        return uit;
    };
    const auto mislukt = [&](int fout) {
        uit.fout = fout;
        return uit;
    };
    const auto eigen = identiteitVan(doel, false);
    if (!eigen) return errno == ENOENT ? ander() : mislukt(errno);
    if (gelezen.identiteit) {
        // The followed identity must match the file that was read, while eigen, the entry itself,
        // is what gets renamed.
        if (identiteitVan(doel, true) != gelezen.identiteit) return ander();
    } else {
        // Nothing could be opened (a link in a loop, a socket): a regular file there now is another one.
        struct stat st {};
        if (::stat(doel.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return ander();
    }
    for (int poging = 0; poging < 100; ++poging) {
        const std::string nieuw = naam(poging);
        struct stat st {};
        // Names that exist, or that lstat cannot check, are skipped; after 100 tries the move
        // gives up with EEXIST.
        if (::lstat(nieuw.c_str(), &st) == 0 || errno != ENOENT) continue;
        if (::rename(doel.c_str(), nieuw.c_str()) != 0) return mislukt(errno);
        // The entry may have been swapped between the checks and the rename; then it goes back and
        // the call reports another file.
        if (identiteitVan(nieuw, false) != eigen) {
            (void)zetTerug(nieuw, doel);
            return ander();
        }
        uit.pad = nieuw;
        return uit;
    }
    return mislukt(EEXIST);
}

bool zetTerug(const std::filesystem::path& van, const std::filesystem::path& naar) {
    if (::renameat2(AT_FDCWD, van.c_str(), AT_FDCWD, naar.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL or ENOSYS means the flag is unsupported; any other error is final.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: the caller's lock keeps its other writers out.
    struct stat st {};
    return ::lstat(naar.c_str(), &st) != 0 && errno == ENOENT && ::rename(van.c_str(), naar.c_str()) == 0;
}

namespace {

std::error_code laatsteFout() {
    // errno can be 0 when schrijfAlles stops on a zero-byte write, so EIO is used then.
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

// Whether `pad` still names the file open as `fd`.
bool zelfdeBestand(int fd, const std::string& pad) {
    struct stat open {
    }, opPad{};
    return ::fstat(fd, &open) == 0 && ::lstat(pad.c_str(), &opPad) == 0 && open.st_dev == opPad.st_dev &&
           open.st_ino == opPad.st_ino;
}

} // namespace

NieuweVersie::NieuweVersie(std::filesystem::path doel, std::string_view data) : doel_(std::move(doel)) {
    // A hidden name beside the target keeps it on the same file system, so the rename in plaats
    // replaces the target in one step.
    const std::string sjabloon =
        (doel_.parent_path() / ("." + doel_.filename().string() + ".XXXXXX")).string();
    // A clean-up elsewhere may remove the new file before the lock is on it; then start over.
    for (int poging = 0;; ++poging) {
        tijdelijk_ = sjabloon;
        fd_ = ::mkostemp(tijdelijk_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            fout_ = laatsteFout();
            tijdelijk_.clear();
            return;
        }
        // Without locks on this file system the write goes ahead unguarded.
        if (::flock(fd_, LOCK_EX) != 0 || zelfdeBestand(fd_, tijdelijk_) || poging >= 3) break;
        ::close(fd_);
    }
    // Cleared so laatsteFout can tell a zero-byte write from an earlier errno.
    errno = 0;
    // The data reaches the disk before the rename can make it visible under the target's name.
    if (::fchmod(fd_, 0600) != 0 || !schrijfAlles(fd_, data) || ::fsync(fd_) != 0) fout_ = laatsteFout();
}

NieuweVersie::~NieuweVersie() {
    if (!tijdelijk_.empty()) ::unlink(tijdelijk_.c_str());
    if (fd_ >= 0) ::close(fd_); // after the unlink, so the lock guards the file to the end
}

std::error_code NieuweVersie::plaats() {
    if (fout_) return fout_;
    if (tijdelijk_.empty()) return fout_ = std::make_error_code(std::errc::invalid_argument);
    // On failure the temporary file stays, and the destructor removes it.
    if (::rename(tijdelijk_.c_str(), doel_.c_str()) != 0) return fout_ = laatsteFout();
    tijdelijk_.clear();
    ::close(fd_);
    fd_ = -1;
    const int map = ::open(doel_.parent_path().empty() ? "." : doel_.parent_path().c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (map >= 0) {
        ::fsync(map);
        ::close(map);
    }
    return {};
}

std::error_code vervang(const std::filesystem::path& doel, std::string_view data) {
    return NieuweVersie(doel, data).plaats();
}

std::filesystem::path schrijfDoel(const std::filesystem::path& pad) {
    std::error_code fout;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(pad, fout))) return pad;
    // A link is written through to its target when that is a regular file, or missing in an
    // existing directory; otherwise the link itself is replaced.
    const auto doel = std::filesystem::weakly_canonical(pad, fout);
    if (fout || doel.empty()) return pad;
    const auto soort = std::filesystem::status(doel, fout);
    if (std::filesystem::is_regular_file(soort)) return doel;
    if (soort.type() == std::filesystem::file_type::not_found &&
        std::filesystem::is_directory(doel.parent_path(), fout))
        return doel;
    return pad;
}

} // namespace zegwerk::bestand
