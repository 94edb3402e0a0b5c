#include "Basis/Bestand.h"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zegwerk::bestand {

bool schrijfAlles(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

Gelezen leesGewoon(const std::filesystem::path& pad, std::size_t maximum, Leesvoorwaarden voorwaarden) {
    using S = Gelezen::Staat;
    Gelezen uit;
    // Non-blocking, so opening a FIFO returns at once instead of waiting for a writer.
    const int fd = ::open(pad.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY |
                                           (voorwaarden.volgKoppeling ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        uit.staat = errno == ENOENT                    ? S::afwezig
                    : errno == ELOOP || errno == ENXIO ? S::ongeschikt
                                                       : S::leesfout;
        return uit;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        uit.staat = S::leesfout;
        return uit;
    }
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
    if (uit.staat != S::gelezen) uit.bytes.clear();
    return uit;
}

std::filesystem::path schrijfDoel(const std::filesystem::path& pad) {
    std::error_code fout;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(pad, fout))) return pad;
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
