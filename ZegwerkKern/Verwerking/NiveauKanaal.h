// Passes the microphone level from the recording process to any reader through a 16-byte file that
// both map into memory: seconds since 1970 (double) at offset 0, the level 0...1 (float) at offset 8,
// four reserved zero bytes. There is no lock; a reader trusts a level only while its time stamp is fresh.
#pragma once

#include "Basis/Tijd.h"

#include <filesystem>
#include <memory>

namespace zegwerk {

class NiveauKanaal {
  public:
    // Older than this, a level counts as silence.
    static constexpr double maxLeeftijd = 0.5;

    // "niveau.bin" in the app group's container; none when there is no container or opening fails.
    static std::unique_ptr<NiveauKanaal> appGroup(bool schrijfbaar);
    // A reader needs an existing file of at least 16 bytes; a writer creates a missing file with 16 zero
    // bytes. None when the file cannot be opened or mapped.
    static std::unique_ptr<NiveauKanaal> openen(const std::filesystem::path& bestand, bool schrijfbaar);

    ~NiveauKanaal();
    NiveauKanaal(const NiveauKanaal&) = delete;
    NiveauKanaal& operator=(const NiveauKanaal&) = delete;

    bool schrijfbaar() const { return schrijfbaar_; }

    // For the audio thread: two stores, no system call. Does nothing on a read-only channel.
    void schrijf(float niveau, Datum tijd);
    // The level, or 0 when it is stale, from more than a second ahead, or not a number.
    float lees(Datum nu) const;

    // -60 dB and below give 0, -10 dB and above 1.
    static float genormaliseerd(double dB);

  private:
    NiveauKanaal(void* adres, bool schrijfbaar) : adres_(adres), schrijfbaar_(schrijfbaar) {}

    void* adres_;
    bool schrijfbaar_;
};

// Smooths raw levels for display: rises quickly, falls slowly.
struct NiveauVolger {
    float waarde = 0;

    float volg(double dB);
};

} // namespace zegwerk
