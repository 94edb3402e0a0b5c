// Watching a folder for files that change there. The core defines the port; the Linux library
// implements it over inotify, the tests with a stand-in they drive themselves.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zegwerk {

class MapWachter {
  public:
    // One batch of changes: the names of the files written, moved in or out, or removed. `onvolledig`
    // when changes were lost, so any file may have changed.
    struct Wijzigingen {
        std::vector<std::string> namen;
        bool onvolledig = false;
    };
    using Melder = std::function<void(const Wijzigingen&)>;

    // Stops watching; once it returns, the melder runs no more.
    virtual ~MapWachter() = default;

    // Starts watching `map`, which exists, and reports every batch to `melder` on a thread of the
    // watcher. False when the folder cannot be watched. Called at most once.
    virtual bool begin(const std::filesystem::path& map, Melder melder) = 0;
};

} // namespace zegwerk
