/*
 * Maps a 16-byte shared file so one process can write the microphone level and others can read it
 * without a lock. openen creates the file only for a writer and refuses a file that is not regular
 * or is too short. After mapping it closes the descriptor and keeps only the mapping, which the
 * destructor unmaps. schrijf stores the time and then the level; lees loads them in the opposite
 * order and returns 0 for stale or unusable values. NiveauVolger smooths dB readings through
 * genormaliseerd.
 */
#include "Verwerking/NiveauKanaal.h"

#include "Opslag/Constanten.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zegwerk {

namespace {

// The mapped size: the double at offset 0, the float at offset 8, and four spare bytes.
constexpr std::size_t grootte = 16;

// Another process reads and writes the same bytes; atomic access keeps each value whole.
static_assert(std::atomic_ref<double>::is_always_lock_free && std::atomic_ref<float>::is_always_lock_free);

double& tijdVeld(void* adres) {
    return *static_cast<double*>(adres);
}
float& niveauVeld(void* adres) {
    return *reinterpret_cast<float*>(static_cast<char*>(adres) + 8);
}

bool maakAan(const std::filesystem::path& bestand) {
    int fd = ::open(bestand.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // O_EXCL fails with EEXIST when another process has just created the file; that counts as
    // success, and opening goes on with that file.
    if (fd < 0) return errno == EEXIST;
    char nullen[grootte] = {};
    bool goed = ::write(fd, nullen, grootte) == static_cast<ssize_t>(grootte);
    ::close(fd);
    return goed;
}

} // namespace

std::unique_ptr<NiveauKanaal> NiveauKanaal::appGroup(bool schrijfbaar) {
    auto map = mappen::appGroupContainer();
    if (!map) return nullptr;
    return openen(*map / "niveau.bin", schrijfbaar);
}

std::unique_ptr<NiveauKanaal> NiveauKanaal::openen(const std::filesystem::path& bestand, bool schrijfbaar) {
    struct stat st {};
    if (::stat(bestand.c_str(), &st) != 0) {
        if (!schrijfbaar) return nullptr;
        maakAan(bestand); // a failure shows when opening below
    }
    int fd = ::open(bestand.c_str(), (schrijfbaar ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // A short file is not enlarged: its owner may be in the middle of creating it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(grootte)) {
        ::close(fd);
        return nullptr;
    }
    void* adres = ::mmap(nullptr, grootte, PROT_READ | (schrijfbaar ? PROT_WRITE : 0), MAP_SHARED, fd, 0);
    ::close(fd); // the mapping stays
    if (adres == MAP_FAILED) return nullptr;
    return std::unique_ptr<NiveauKanaal>(new NiveauKanaal(adres, schrijfbaar));
}

NiveauKanaal::~NiveauKanaal() {
    ::munmap(adres_, grootte);
}

void NiveauKanaal::schrijf(float niveau, Datum tijd) {
    if (!schrijfbaar_) return;
    float n = std::isnan(niveau) ? 0.0f : std::clamp(niveau, 0.0f, 1.0f);
    // Time first, then level: a reader may pair a new time with the previous level, never worse.
    std::atomic_ref<double>(tijdVeld(adres_)).store(tijd.seconden(), std::memory_order_relaxed);
    std::atomic_ref<float>(niveauVeld(adres_)).store(n, std::memory_order_release);
}

float NiveauKanaal::lees(Datum nu) const {
    // The acquire load pairs with the writer's release store, so the time loaded next is at least
    // as new as the one stored before this level.
    float niveau = std::atomic_ref<float>(niveauVeld(adres_)).load(std::memory_order_acquire);
    double tijd = std::atomic_ref<double>(tijdVeld(adres_)).load(std::memory_order_relaxed);
    double leeftijd = nu.seconden() - tijd;
    // Example: a level written at 100.0 and read at 100.6 is 0.6 s old, above 0.5, so it reads as
    // 0. A freshly created file, whose time is 0, also reads as 0.
    if (std::isnan(leeftijd) || leeftijd < -1.0 || leeftijd > maxLeeftijd) return 0;
    if (!std::isfinite(niveau)) return 0;
    return std::clamp(niveau, 0.0f, 1.0f);
}

float NiveauKanaal::genormaliseerd(double dB) {
    // Example: -35 dB gives (-35 + 60) / 50 = 0.5.
    double w = (dB + 60.0) / 50.0;
    if (std::isnan(w)) return 0;
    return static_cast<float>(std::clamp(w, 0.0, 1.0));
}

float NiveauVolger::volg(double dB) {
    float doel = NiveauKanaal::genormaliseerd(dB);
    // Example: rising from 0 toward a target of 1, one step gives 0.6; falling from 1 toward 0,
    // one step gives 0.75.
    float factor = doel > waarde ? 0.6f : 0.25f;
    waarde = waarde + (doel - waarde) * factor;
    return waarde;
}

} // namespace zegwerk
