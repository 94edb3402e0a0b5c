// The user's settings record, shared by the desktop and the phone side and stored as one JSON document.
#pragma once

#include "Basis/Json.h"
#include "Basis/Rauw.h"
#include "Basis/Tekst.h"
#include "Basis/Tijd.h"
#include "Opslag/Stijlen.h"
#include "Opslag/TelefoonWaarden.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zegwerk {

// A map keyed by text; canonically equivalent keys are one key.
template <class V> using TekstMap = std::map<std::string, V, tekst::CanoniekeVolgorde>;

// Maps as maps: same keys (canonically), equal values, lists of text compared canonically.
template <class V> bool tekstMapsGelijk(const TekstMap<V>& a, const TekstMap<V>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [k, v] : a) {
        auto it = b.find(k);
        if (it == b.end()) return false;
        if constexpr (std::is_same_v<V, std::vector<std::string>>) {
            if (!tekst::gelijk(v, it->second)) return false;
        } else {
            if (!(v == it->second)) return false;
        }
    }
    return true;
}

enum class Motor { openAI, mistral, test, zegwerk };
inline constexpr std::array<Motor, 4> alleMotoren{Motor::openAI, Motor::mistral, Motor::test, Motor::zegwerk};
std::string_view rauw(Motor m);
template <> std::optional<Motor> uitRauw<Motor>(std::string_view r);
namespace motor {
inline constexpr const std::array<Motor, 4>& bureaubladKeuzes = alleMotoren;
std::string omschrijving(Motor m);
std::string bureaubladNaam(Motor m);
} // namespace motor

enum class Aanbieder { openAI, mistral };
inline constexpr std::array<Aanbieder, 2> alleAanbieders{Aanbieder::openAI, Aanbieder::mistral};
std::string_view rauw(Aanbieder a);
template <> std::optional<Aanbieder> uitRauw<Aanbieder>(std::string_view r);
namespace aanbieder {
std::string_view naam(Aanbieder a); // "OpenAI", "Mistral"; not localised
}

enum class Weergave { automatisch, licht, donker };
inline constexpr std::array<Weergave, 3> alleWeergaven{Weergave::automatisch, Weergave::licht,
                                                       Weergave::donker};
std::string_view rauw(Weergave w);
template <> std::optional<Weergave> uitRauw<Weergave>(std::string_view r);
namespace weergave {
std::string naam(Weergave w);
bool isDonker(Weergave w, bool systeemDonker);
} // namespace weergave

enum class Opschoonniveau { licht, strak };
inline constexpr std::array<Opschoonniveau, 2> alleOpschoonniveaus{Opschoonniveau::licht,
                                                                   Opschoonniveau::strak};
std::string_view rauw(Opschoonniveau n);
template <> std::optional<Opschoonniveau> uitRauw<Opschoonniveau>(std::string_view r);
namespace opschoonniveau {
std::string naam(Opschoonniveau n);
}

struct WoordHerkomst {
    enum class Bron { handmatig, notitie, toetsenbord };
    Bron bron = Bron::handmatig;
    Datum datum;

    Json naarJson() const;
    static std::optional<WoordHerkomst> uitJson(const Json& j);
    friend bool operator==(const WoordHerkomst&, const WoordHerkomst&) = default;
};
std::string_view rauw(WoordHerkomst::Bron b);
template <> std::optional<WoordHerkomst::Bron> uitRauw<WoordHerkomst::Bron>(std::string_view r);

class ZegwerkInstellingen {
  public:
    Motor motor = Motor::openAI;
    bool opschonen = true;

  private:
    std::vector<std::string> woorden_;

  public:
    TekstMap<std::vector<std::string>> vervangingen;
    TekstMap<WoordHerkomst> herkomst;
    TekstMap<int64_t> toepassingen;
    Stijl standaardStijl = Stijl::neutraal;
    std::vector<AppStijl> stijlPerApp = AppStijl::standaard();
    std::optional<Datum> syncBijgewerkt;
    Weergave weergave = Weergave::automatisch;
    bool ruisonderdrukking = true;
    MicrofoonKlaar microfoonKlaar = MicrofoonKlaar::tweeMinuten;
    AbcKnop abcKnop = AbcKnop::ingebouwd;
    bool spraakopdrachten = true;
    bool koptelefoonMicrofoon = false;
    bool opToestel = true;
    bool automatischOffline = true;
    std::vector<std::string> stijlVoorbeelden;
    Opschoonniveau opschoonNiveau = Opschoonniveau::strak;
    bool langeDictatenBekijken = true;
    Aanbieder serverAanbieder = Aanbieder::mistral;

    static constexpr bool standaardRuisonderdrukking = true;
    // The default record, built once and handed out as a copy.
    static ZegwerkInstellingen standaard();

    // The word list. Every change goes through zetWoorden or wijzigWoorden, which prune the tables
    // keyed by term afterwards.
    const std::vector<std::string>& woorden() const { return woorden_; }
    void zetWoorden(std::vector<std::string> woorden);
    template <class F> void wijzigWoorden(F&& wijziging) {
        wijziging(woorden_);
        woordenGewijzigd();
    }
    void woordenGewijzigd();

    // Learns `fout` as a spoken variant of the term `goed`, adding the term when needed; false when refused.
    bool onthoud(const Verbetering& verbetering, Datum nu, WoordHerkomst::Bron bron);
    // Renames a term and moves its variants, origin and count along; false when refused.
    bool hernoemWoord(std::string_view oud, std::string_view nieuw);
    // Adds replacement counts for the listed terms (exact spelling); other entries are ignored.
    void telToepassingen(const TekstMap<int64_t>& perTerm);

    // The service that does the work under these settings; none for the test engine.
    std::optional<Aanbieder> verwerker() const;

    Json naarJson() const;
    // Fails (none) only when the document is not a JSON object; every field problem reads as that
    // field's fallback.
    static std::optional<ZegwerkInstellingen> uitJson(const Json& j);

    friend bool operator==(const ZegwerkInstellingen& a, const ZegwerkInstellingen& b);
};

} // namespace zegwerk
