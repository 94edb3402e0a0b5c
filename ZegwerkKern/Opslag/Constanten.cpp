#include "Opslag/Constanten.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace zegwerk {

namespace fs = std::filesystem;

namespace {

// An XDG variable counts only when it holds an absolute path.
std::optional<fs::path> xdgMap(const char* variabele, const char* onderHome) {
    if (const char* v = std::getenv(variabele); v && *v == '/') return fs::path(v);
    if (const char* home = std::getenv("HOME"); home && *home == '/') return fs::path(home) / onderHome;
    return std::nullopt;
}

// Makes the parents as usual and the folder itself with mode 0700.
bool maakPriveMap(const fs::path& map) {
    std::error_code fout;
    fs::create_directories(map.parent_path(), fout);
    if (::mkdir(map.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    return ::stat(map.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::optional<fs::path> mappen::configMap() {
    auto basis = xdgMap("XDG_CONFIG_HOME", ".config");
    if (!basis) return std::nullopt;
    return *basis / "zegwerk";
}

std::optional<fs::path> mappen::appGroupContainer() {
    auto basis = xdgMap("XDG_DATA_HOME", ".local/share");
    if (!basis) return std::nullopt;
    fs::path map = *basis / "zegwerk" / std::string(ZegwerkConstanten::appGroup);
    if (!maakPriveMap(map)) return std::nullopt;
    return map;
}

std::optional<fs::path> mappen::runtimeMap() {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR"); v && *v == '/') {
        fs::path map = fs::path(v) / "zegwerk";
        if (!maakPriveMap(map)) return std::nullopt;
        return map;
    }
    // /tmp is shared: the folder must be a real folder (no link), ours, and closed to others.
    std::error_code fout;
    fs::path tmp = fs::temp_directory_path(fout);
    if (fout) tmp = "/tmp";
    fs::path map = tmp / ("zegwerk-" + std::to_string(::getuid()));
    if (::mkdir(map.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    struct stat st {};
    if (::lstat(map.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return std::nullopt;
    return map;
}

} // namespace zegwerk
