// The keyboard's review of a long dictation before it is inserted: whether to show it first, the state of
// one preview with its one pending variant request, and the preview's texts.
#pragma once

#include "Basis/Tijd.h"
#include "Basis/Uuid.h"
#include "Opslag/Berichten.h"
#include "Opslag/Instellingen.h"
#include "Opslag/Stijlen.h"
#include "Telefoon/Inkorter.h"
#include "Verwerking/KortDictaat.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zegwerk {

namespace LangDictaat {

inline constexpr int64_t drempel = 150; // words

bool isLang(std::string_view tekst, int64_t drempel);
// Only a long, error-free, online dictation that went to a speech service, in a style other than
// `letterlijk`, with the review switched on.
bool bekijkEerst(std::string_view tekst, const std::optional<std::string>& fout, Stijl stijl, bool offline,
                 const ZegwerkInstellingen& instellingen, int64_t drempel);

} // namespace LangDictaat

struct Voorvertoning {
    struct Wacht {
        Uuid opdrachtId;
        LangDictaatVariant variant = LangDictaatVariant::korter;
        Datum sinds;
        friend bool operator==(const Wacht&, const Wacht&) = default;
    };

    static constexpr double maximaleWachttijd = 25.0; // seconds

    Uuid zegwerkId;
    std::string origineel;
    std::optional<LangDictaatVariant> getoond;
    std::map<LangDictaatVariant, std::string> varianten;
    std::optional<Wacht> wacht;
    std::optional<std::string> melding;

    Voorvertoning(Uuid zegwerkId, std::string origineel);

    // The variant on screen when it was received, else the original.
    const std::string& tekst() const;
    int64_t woorden() const;

    // True when the caller must send the command; false while another request is pending or when the
    // variant is already here (it is then shown).
    bool vraag(LangDictaatVariant variant, Uuid opdrachtId, Datum nu);
    // True when the record answers the pending request.
    bool ontvang(const Resultaat& resultaat);
    void breekAf(std::string melding);
    void meld(std::string melding);
    void terugNaarOrigineel();
    bool isTeLangGewacht(Datum nu) const;

    friend bool operator==(const Voorvertoning&, const Voorvertoning&) = default;
};

namespace LangDictaatTekst {
std::string titel();
std::string woorden(int64_t aantal);
std::string invoegen();
std::string maakKorter();
std::string kortGezegd();
std::string terug();
std::string annuleren();
std::string controleer();
std::string bezigKorter();
std::string bezigKortGezegd();
std::string bezig(LangDictaatVariant variant);
std::string teLangGewacht();
std::string nietMeerBeschikbaar();
std::string nietBruikbaar();
std::string kortGezegdVoorvoegsel();
std::string openOpnieuw(LangDictaatVariant variant);
std::string mislukt(std::string_view melding);
} // namespace LangDictaatTekst

} // namespace zegwerk
