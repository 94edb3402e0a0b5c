// The start hand-off from the keyboard: the start URL that carries a dictation id, the verdict on the
// queued start command of one dictation, and a short wait for a command that has not arrived yet.
#pragma once

#include "Basis/Tijd.h"
#include "Basis/Uuid.h"
#include "Opslag/Berichten.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace zegwerk {

namespace AutoStart {

inline constexpr double maxLeeftijd = 60;
inline constexpr double wachttijd = 3;

struct Uitkomst {
    enum class Soort { starten, wachten, vervallen };
    Soort soort = Soort::wachten;
    std::optional<Opdracht> opdracht; // only with starten

    static Uitkomst starten(Opdracht o) { return {Soort::starten, std::move(o)}; }
    static Uitkomst van(Soort s) { return {s, std::nullopt}; }
    friend bool operator==(const Uitkomst&, const Uitkomst&) = default;
};

// "zegwerk://start?dictaat=ID", the id in upper case.
std::string url(const Uuid& zegwerkId);
// The dictation id of a start URL; none for any other URL or a missing, empty or malformed id.
std::optional<Uuid> zegwerkId(std::string_view url);

// Only the last queued start of the dictation is judged.
Uitkomst beoordeel(const Uuid& zegwerkId, const OpdrachtWachtrij& wachtrij, const std::set<Uuid>& verwerkt,
                   Datum nu);
std::optional<Opdracht> opdracht(const Uuid& zegwerkId, const OpdrachtWachtrij& wachtrij,
                                 const std::set<Uuid>& verwerkt, Datum nu);
// Every queued command's id, less the start of the given dictation.
std::set<Uuid> alVerwerkt(const OpdrachtWachtrij& wachtrij, const std::optional<Uuid>& behalveStartVan);

struct Wachter {
    struct Stap {
        enum class Soort { starten, wachten, opgegeven };
        Soort soort = Soort::wachten;
        std::optional<Opdracht> opdracht; // only with starten
        friend bool operator==(const Stap&, const Stap&) = default;
    };

    Uuid zegwerkId;
    Datum deadline;

    static Wachter maak(const Uuid& zegwerkId, Datum nu, double wachttijd = AutoStart::wachttijd) {
        return {zegwerkId, nu.plus(wachttijd)};
    }
    // Waits for a missing start until the deadline; a start that is withdrawn or stale gives up at once.
    Stap controleer(const OpdrachtWachtrij& wachtrij, const std::set<Uuid>& verwerkt, Datum nu) const;
    friend bool operator==(const Wachter&, const Wachter&) = default;
};

} // namespace AutoStart

namespace ZegwerkHint {
inline constexpr int64_t drempel = 5;
inline bool toon(int64_t aantalDictaten) {
    return aantalDictaten < drempel;
}
} // namespace ZegwerkHint

} // namespace zegwerk
