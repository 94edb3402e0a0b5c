// Phone-side values that the shared settings record and store carry: how long the microphone stays
// ready, what the ABC key does, the session state, learned pairs and preview counts.
#pragma once

#include "Basis/Json.h"
#include "Basis/Rauw.h"
#include "Basis/Tijd.h"
#include "Basis/Uuid.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zegwerk {

class ZegwerkInstellingen;

enum class MicrofoonKlaar : int64_t {
    directUit = 0,
    eenMinuut = 60,
    tweeMinuten = 120,
    vijfMinuten = 300,
    tienMinuten = 600,
    halfUur = 1800,
    eenUur = 3600,
};

inline constexpr std::array<MicrofoonKlaar, 7> alleMicrofoonKlaar{
    MicrofoonKlaar::directUit,   MicrofoonKlaar::eenMinuut,   MicrofoonKlaar::tweeMinuten,
    MicrofoonKlaar::vijfMinuten, MicrofoonKlaar::tienMinuten, MicrofoonKlaar::halfUur,
    MicrofoonKlaar::eenUur};

namespace microfoonKlaar {
inline constexpr MicrofoonKlaar standaard = MicrofoonKlaar::tweeMinuten;
std::optional<MicrofoonKlaar> uitRauw(int64_t seconden);
inline int64_t rauw(MicrofoonKlaar m) {
    return static_cast<int64_t>(m);
}
inline double seconden(MicrofoonKlaar m) {
    return static_cast<double>(rauw(m));
}
std::string naam(MicrofoonKlaar m);
} // namespace microfoonKlaar

enum class AbcKnop { iosToetsenbord, ingebouwd };
inline constexpr std::array<AbcKnop, 2> alleAbcKnoppen{AbcKnop::iosToetsenbord, AbcKnop::ingebouwd};
std::string_view rauw(AbcKnop k);
template <> std::optional<AbcKnop> uitRauw<AbcKnop>(std::string_view r);
namespace abcKnop {
inline constexpr AbcKnop standaard = AbcKnop::ingebouwd;
std::string naam(AbcKnop k);
} // namespace abcKnop

// The phone app's dictation session state.
enum class Toestand { geenSessie, klaar, neemtOp, verwerken };
inline constexpr std::array<Toestand, 4> alleToestanden{Toestand::geenSessie, Toestand::klaar,
                                                        Toestand::neemtOp, Toestand::verwerken};
std::string_view rauw(Toestand t);
template <> std::optional<Toestand> uitRauw<Toestand>(std::string_view r);

// One correction the user made: `fout` as recognised or typed, `goed` as wanted.
struct Verbetering {
    std::string fout;
    std::string goed;
    friend bool operator==(const Verbetering&, const Verbetering&) = default;
};

// Queue of learned word-list pairs, oldest first.
struct LeerWachtrij {
    static constexpr std::size_t maximum = 20;

    struct Paar {
        Uuid id;
        std::string term;
        std::string variant;
        Datum datum;

        // A fresh id; the correction's `goed` is the term, its `fout` the variant.
        static Paar van(const Verbetering& verbetering, Datum datum);
        Json naarJson() const;
        static std::optional<Paar> uitJson(const Json& j);
        friend bool operator==(const Paar&, const Paar&) = default;
    };

    std::vector<Paar> paren;

    // Appends unless full, empty, over 100 characters, or already queued (ignoring case).
    bool voegToe(const Paar& p);
    // Hands every pair to the word list with origin `toetsenbord`, oldest first; leaves the queue empty.
    void verwerk(ZegwerkInstellingen& instellingen);
    Json naarJson() const;
    static std::optional<LeerWachtrij> uitJson(const Json& j);
    friend bool operator==(const LeerWachtrij&, const LeerWachtrij&) = default;
};

// Counts of the long-dictation preview's events.
struct VoorvertoningTelling {
    enum class Gebeurtenis {
        getoond,
        origineelIngevoegd,
        korterGevraagd,
        kortGezegdGevraagd,
        korterIngevoegd,
        kortGezegdIngevoegd,
        geannuleerd
    };

    std::map<std::string, int64_t> aantallen;

    void tel(Gebeurtenis g);
    Json naarJson() const;
    static std::optional<VoorvertoningTelling> uitJson(const Json& j);
    // The count of an event, 0 when never counted; and all counts as one log line, never any text.
    int64_t aantal(Gebeurtenis g) const;
    std::string logregel() const;
    friend bool operator==(const VoorvertoningTelling&, const VoorvertoningTelling&) = default;
};

std::string_view rauw(VoorvertoningTelling::Gebeurtenis g);
template <>
std::optional<VoorvertoningTelling::Gebeurtenis>
uitRauw<VoorvertoningTelling::Gebeurtenis>(std::string_view r);

} // namespace zegwerk
