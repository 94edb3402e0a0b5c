// The core's folder watcher over inotify: a thread waits on the watch and on a wake-up descriptor, and
// reports what one wake-up brought as one batch.
#pragma once

#include "Opslag/MapWachter.h"

#include <thread>

namespace zegwerk {

class InotifyMapWachter final : public MapWachter {
  public:
    InotifyMapWachter() = default;
    ~InotifyMapWachter() override;
    InotifyMapWachter(const InotifyMapWachter&) = delete;
    InotifyMapWachter& operator=(const InotifyMapWachter&) = delete;

    bool begin(const std::filesystem::path& map, Melder melder) override;

  private:
    void wacht();

    Melder melder_;
    int inotify_ = -1;
    int wekker_ = -1;
    std::thread draad_;
};

} // namespace zegwerk
