/*
 * Supplies the trimming every key store shares, an in-memory store whose keys and token sit behind
 * one mutex, and the masked form of a key for display.
 */
#include "Opslag/Sleutelkluis.h"

#include "Basis/Tekst.h"

namespace zegwerk {

std::string Sleutelkluis::opgeschoond(std::string_view s) {
    return tekst::trimWitEnRegels(s);
}

GeheugenSleutelkluis::GeheugenSleutelkluis(std::map<Aanbieder, std::string> sleutels,
                                           std::optional<std::string> toegang)
    : sleutels_(std::move(sleutels)), toegang_(std::move(toegang)) {}

std::optional<std::string> GeheugenSleutelkluis::lees(Aanbieder aanbieder) const {
    std::lock_guard lock(slot_);
    auto it = sleutels_.find(aanbieder);
    if (it == sleutels_.end()) return std::nullopt;
    return it->second;
}

void GeheugenSleutelkluis::bewaar(std::string_view sleutel, Aanbieder voor) {
    // Trimming and the empty check happen before the lock; a blank value throws and leaves the
    // stored key untouched.
    std::string schoon = opgeschoond(sleutel);
    if (schoon.empty()) throw SleutelkluisFout::leeg();
    std::lock_guard lock(slot_);
    // operator[] inserts or overwrites, so saving twice for one service keeps only the last key.
    sleutels_[voor] = std::move(schoon);
}

void GeheugenSleutelkluis::wis(Aanbieder aanbieder) {
    std::lock_guard lock(slot_);
    sleutels_.erase(aanbieder);
}

std::optional<std::string> GeheugenSleutelkluis::leesToegang() const {
    std::lock_guard lock(slot_);
    return toegang_;
}

void GeheugenSleutelkluis::bewaarToegang(std::string_view token) {
    std::string schoon = opgeschoond(token);
    if (schoon.empty()) throw SleutelkluisFout::leeg();
    std::lock_guard lock(slot_);
    toegang_ = std::move(schoon);
}

void GeheugenSleutelkluis::wisToegang() {
    std::lock_guard lock(slot_);
    toegang_.reset();
}

std::string Sleutelmasker::maskeer(std::string_view sleutel) {
    // Example: a 12-character key "abcdefghijkl" shows as "abc…ijkl"; an 11-character key shows
    // only the bullets.
    if (tekst::aantalTekens(sleutel) < 12) return "\u2022\u2022\u2022\u2022";
    return tekst::eersteTekens(sleutel, 3) + "\u2026" + tekst::laatsteTekens(sleutel, 4);
}

} // namespace zegwerk
