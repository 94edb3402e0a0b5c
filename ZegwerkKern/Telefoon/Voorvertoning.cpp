/*
 * Decides whether a long dictation is held for review before insertion, and keeps the state of one
 * such review: the original text, the variants received so far, at most one pending variant
 * request and one message line. `vraag` starts a request or shows a variant already received,
 * `ontvang` settles the request with the matching result, and `breekAf`, `meld` and
 * `terugNaarOrigineel` change what is shown. `isTeLangGewacht` lets the caller time out a request.
 * The counters turn into a log line, and the screen texts are localised strings.
 */
#include "Telefoon/Voorvertoning.h"

#include "Basis/Lokalisatie.h"
#include "Basis/Tekst.h"
#include "Opslag/TelefoonWaarden.h"
#include "Telefoon/EngineKeuze.h"

#include <utility>

namespace zegwerk {

// The comparison is inclusive: with a threshold of 150, a text of exactly 150 words counts as
// long.
bool LangDictaat::isLang(std::string_view tekst, int64_t drempel) {
    return static_cast<int64_t>(woorden(tekst)) >= drempel;
}

// Each failed condition returns false before any words are counted. A text of only white space and
// line breaks is never shown first, whatever its settings.
bool LangDictaat::bekijkEerst(std::string_view tekst, const std::optional<std::string>& fout, Stijl stijl,
                              bool offline, const ZegwerkInstellingen& instellingen, int64_t drempel) {
    if (!instellingen.langeDictatenBekijken) return false;
    if (fout) return false;
    if (stijl == Stijl::letterlijk) return false;
    if (offline) return false;
    if (!dienst(instellingen)) return false;
    if (tekst::trimWitEnRegels(tekst).empty()) return false;
    return isLang(tekst, drempel);
}

Voorvertoning::Voorvertoning(Uuid id, std::string tekst) : zegwerkId(id), origineel(std::move(tekst)) {}

// A variant is returned only when one is marked as shown and its text is in the map; otherwise the
// original is returned.
const std::string& Voorvertoning::tekst() const {
    if (getoond) {
        auto it = varianten.find(*getoond);
        if (it != varianten.end()) return it->second;
    }
    return origineel;
}

int64_t Voorvertoning::woorden() const {
    return static_cast<int64_t>(LangDictaat::woorden(tekst()));
}

// While a request is pending nothing changes, not even the message. Otherwise the message is
// cleared. A variant received earlier is shown again without a new command. Only a new variant
// records a pending request with its command id and start time.
bool Voorvertoning::vraag(LangDictaatVariant variant, Uuid opdrachtId, Datum nu) {
    if (wacht) return false;
    melding.reset();
    if (varianten.contains(variant)) {
        getoond = variant;
        return false;
    }
    wacht = Wacht{opdrachtId, variant, nu};
    return true;
}

bool Voorvertoning::ontvang(const Resultaat& resultaat) {
    // A result counts only if its id matches the pending command. Stale or unrelated results are
    // ignored and return false.
    if (!wacht || resultaat.zegwerkId != wacht->opdrachtId) return false;
    const LangDictaatVariant variant = wacht->variant;
    // The pending request is cleared before the outcome is looked at, so a new request can be made
    // after an error as well.
    wacht.reset();
    // On an error the message is set, and the shown variant and the stored variants stay as they
    // were.
    if (resultaat.fout) {
        melding = *resultaat.fout;
    } else if (tekst::trimWitEnRegels(resultaat.tekst).empty()) {
        melding = LangDictaatTekst::nietBruikbaar();
    } else {
        varianten[variant] = resultaat.tekst;
        getoond = variant;
        melding.reset();
    }
    return true;
}

// Drops the pending request but keeps the shown variant. A later result for the dropped command is
// then ignored by `ontvang`.
void Voorvertoning::breekAf(std::string tekst) {
    wacht.reset();
    melding = std::move(tekst);
}

void Voorvertoning::meld(std::string tekst) {
    melding = std::move(tekst);
}

// Received variants are kept, so asking for one again shows it without a new command.
void Voorvertoning::terugNaarOrigineel() {
    getoond.reset();
    melding.reset();
}

// The test is strict: exactly 25.0 seconds is not yet too long. With nothing pending it is always
// false.
bool Voorvertoning::isTeLangGewacht(Datum nu) const {
    return wacht && nu.secondenSinds(wacht->sinds) > maximaleWachttijd;
}

// Counts (declared with the stored record)

int64_t VoorvertoningTelling::aantal(Gebeurtenis g) const {
    // Counts are keyed by the event's raw name; an event never counted gives 0.
    auto it = aantallen.find(std::string(rauw(g)));
    return it == aantallen.end() ? 0 : it->second;
}

std::string VoorvertoningTelling::logregel() const {
    using G = Gebeurtenis;
    const auto n = [this](G g) { return std::to_string(aantal(g)); };
    return "getoond " + n(G::getoond) + ", origineel ingevoegd " + n(G::origineelIngevoegd) + ", korter " +
           n(G::korterGevraagd) + " gevraagd / " + n(G::korterIngevoegd) + " ingevoegd, kort gezegd " +
           n(G::kortGezegdGevraagd) + " gevraagd / " + n(G::kortGezegdIngevoegd) +
           " ingevoegd, geannuleerd " + n(G::geannuleerd);
}

// Texts

namespace LangDictaatTekst {

std::string titel() {
    return gelokaliseerd("Eerst bekijken");
}
std::string woorden(int64_t aantal) {
    return gelokaliseerd("%lld woorden", {aantal});
}
std::string invoegen() {
    return gelokaliseerd("Invoegen");
}
std::string maakKorter() {
    return gelokaliseerd("Maak korter");
}
std::string kortGezegd() {
    return gelokaliseerd("Kort gezegd erboven");
}
std::string terug() {
    return gelokaliseerd("Terug naar origineel");
}
std::string annuleren() {
    return gelokaliseerd("Annuleren, niets invoegen");
}
std::string controleer() {
    return gelokaliseerd("Controleer of alles klopt.");
}
std::string bezigKorter() {
    return gelokaliseerd("Korter maken\u2026");
}
std::string bezigKortGezegd() {
    return gelokaliseerd("Samenvatten\u2026");
}
// Any variant other than `korter` gets the summarising text.
std::string bezig(LangDictaatVariant v) {
    return v == LangDictaatVariant::korter ? bezigKorter() : bezigKortGezegd();
}
std::string teLangGewacht() {
    return gelokaliseerd("Dat duurde te lang. Je origineel staat er nog.");
}
std::string nietMeerBeschikbaar() {
    return gelokaliseerd("Zegwerk heeft dit dictaat niet meer. Invoegen kan nog wel.");
}
std::string nietBruikbaar() {
    return gelokaliseerd("Dat lukte niet goed. Je origineel staat er nog.");
}
std::string kortGezegdVoorvoegsel() {
    return gelokaliseerd("Kort gezegd:");
}
std::string openOpnieuw(LangDictaatVariant v) {
    return v == LangDictaatVariant::korter ? gelokaliseerd("Open Zegwerk opnieuw om korter te maken.")
                                           : gelokaliseerd("Open Zegwerk opnieuw voor Kort gezegd.");
}
std::string mislukt(std::string_view melding) {
    // The given message comes first, followed by the fixed sentence that the original is still
    // there.
    return gelokaliseerd("%@ Je origineel staat er nog.", {melding});
}

} // namespace LangDictaatTekst

} // namespace zegwerk
