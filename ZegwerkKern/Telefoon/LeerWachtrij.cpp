/*
 * Holds correction pairs gathered from the keyboard until they are folded into the settings' word
 * list, and saves the queue to JSON and reads it back. `verwerk` hands each pair to `onthoud` with
 * keyboard origin, then empties the queue.
 */
#include "Basis/JsonHulp.h"
#include "Opslag/Instellingen.h"
#include "Opslag/TelefoonWaarden.h"

namespace zegwerk {

LeerWachtrij::Paar LeerWachtrij::Paar::van(const Verbetering& verbetering, Datum datum) {
    // Each pair gets a fresh id and keeps the date passed in.
    return Paar{Uuid::nieuw(), verbetering.goed, verbetering.fout, datum};
}

void LeerWachtrij::verwerk(ZegwerkInstellingen& instellingen) {
    // A pair the word list refuses is dropped with the rest: it would be refused again.
    for (const auto& p : paren)
        instellingen.onthoud(Verbetering{p.variant, p.term}, p.datum, WoordHerkomst::Bron::toetsenbord);
    // The queue is emptied even when `onthoud` refused pairs.
    paren.clear();
}

Json LeerWachtrij::naarJson() const {
    Json lijst = Json::array();
    for (const auto& p : paren)
        lijst.push_back(p.naarJson());
    Json j = Json::object();
    j["paren"] = std::move(lijst);
    return j;
}

// All or nothing: a missing or non-array "paren", or any entry that fails to parse, gives none
// rather than a partial queue.
std::optional<LeerWachtrij> LeerWachtrij::uitJson(const Json& j) {
    const Json* lijst = json::veld(j, "paren");
    if (!lijst || !lijst->is_array()) return std::nullopt;
    LeerWachtrij w;
    for (const auto& p : *lijst) {
        auto paar = Paar::uitJson(p);
        if (!paar) return std::nullopt;
        w.paren.push_back(std::move(*paar));
    }
    return w;
}

} // namespace zegwerk
