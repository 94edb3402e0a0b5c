/*
 * Compares a raw text with its cleaned version to label what the clean-up changed. Both texts are
 * trimmed, split into lower-case words of letters, marks and numbers, and stripped of hesitation
 * sounds, counting how many each text had. Fewer hesitations in the cleaned text give an
 * ehWeggehaald label. A "nee" in the raw text whose surrounding words account for the length
 * difference gives a zelfcorrectie label. With neither label, the result is a single opgeschoond.
 */
#include "Verwerking/Opschoonlabel.h"

#include "Basis/Tekst.h"
#include "Verwerking/Tekenhulp.h"

#include <unicode/uchar.h>

#include <optional>

namespace zegwerk {

namespace {

using Woorden = std::vector<std::string>;

bool isAarzeling(std::string_view w) {
    static const tekenhulp::WoordSet set{"eh",  "ehm",     "uh",       "uhm", "um", "hmm",
                                         "euh", "\u00E4h", "\u00E4hm", "ehh", "mmm"};
    return set.bevat(w);
}

// Letters, marks and numbers make up words; everything else separates them.
bool isAlfanumeriek(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

Woorden woorden(std::string_view tekst) {
    // Lower case first, so "Eh" and "NEE" match the lists and the comparisons.
    std::string klein = tekst::kleineLetters(tekst);
    Woorden uit;
    std::string huidig;
    for (char32_t c : tekst::scalars(klein)) {
        if (isAlfanumeriek(c)) {
            huidig += tekst::utf8(c);
        } else if (!huidig.empty()) {
            uit.push_back(std::move(huidig));
            huidig.clear();
        }
    }
    if (!huidig.empty()) uit.push_back(std::move(huidig));
    return uit;
}

// Drops the hesitation sounds and returns how many there were.
std::size_t zonderAarzelingen(Woorden& w) {
    return std::erase_if(w, [](const std::string& x) { return isAarzeling(x); });
}

bool bevatNee(const Woorden& w) {
    for (const auto& x : w)
        if (tekst::gelijk(x, "nee")) return true;
    return false;
}

std::optional<Opschoonlabel> vindZelfcorrectie(const Woorden& ruw, const Woorden& schoon) {
    // The raw text needs at least two more words than the cleaned one: the "nee" plus at least one
    // corrected word.
    if (ruw.empty() || ruw.size() < schoon.size() + 2) return std::nullopt;
    // The cleaned text is taken to have lost the corrected words and "nee" itself.
    const std::size_t lengte = ruw.size() - schoon.size() - 1;
    // The bounds keep lengte words before p and lengte words after it inside ruw.
    for (std::size_t p = lengte; p + lengte < ruw.size(); ++p) {
        if (!tekst::gelijk(ruw[p], "nee")) continue;
        Woorden samen(ruw.begin(), ruw.begin() + static_cast<std::ptrdiff_t>(p - lengte));
        samen.insert(samen.end(), ruw.begin() + static_cast<std::ptrdiff_t>(p + 1), ruw.end());
        if (!tekst::gelijk(samen, schoon)) continue;

        Woorden oud(ruw.begin() + static_cast<std::ptrdiff_t>(p - lengte),
                    ruw.begin() + static_cast<std::ptrdiff_t>(p));
        Woorden nieuw(ruw.begin() + static_cast<std::ptrdiff_t>(p + 1),
                      ruw.begin() + static_cast<std::ptrdiff_t>(p + 1 + lengte));
        // Skips a match whose corrected part itself holds "nee", or whose old and new parts are
        // the same, since then nothing was corrected.
        if (bevatNee(oud) || bevatNee(nieuw) || tekst::gelijk(oud, nieuw)) continue;

        // Shared words at the start and end are trimmed so the label shows only what differs,
        // while each side keeps at least one word. For example, "om drie" and "om vier" become
        // "drie" and "vier".
        while (oud.size() >= 2 && nieuw.size() >= 2 && tekst::gelijk(oud.front(), nieuw.front())) {
            oud.erase(oud.begin());
            nieuw.erase(nieuw.begin());
        }
        while (oud.size() >= 2 && nieuw.size() >= 2 && tekst::gelijk(oud.back(), nieuw.back())) {
            oud.pop_back();
            nieuw.pop_back();
        }
        return Opschoonlabel::zelfcorrectie(tekst::voegSamen(oud, " "), tekst::voegSamen(nieuw, " "));
    }
    return std::nullopt;
}

} // namespace

bool operator==(const Opschoonlabel& a, const Opschoonlabel& b) {
    return a.soort_ == b.soort_ && a.aantal_ == b.aantal_ && tekst::gelijk(a.oud_, b.oud_) &&
           tekst::gelijk(a.nieuw_, b.nieuw_);
}

std::vector<Opschoonlabel> Opschoonlabel::bepaal(std::string_view ruwTekst, std::string_view schoonTekst) {
    auto ruwGetrimd = tekst::trimWitEnRegels(ruwTekst);
    auto schoonGetrimd = tekst::trimWitEnRegels(schoonTekst);
    // Either text empty, or both equal, gives no labels at all.
    if (ruwGetrimd.empty() || schoonGetrimd.empty() || tekst::gelijk(ruwGetrimd, schoonGetrimd)) return {};

    auto ruw = woorden(ruwGetrimd);
    auto schoon = woorden(schoonGetrimd);
    auto ruwAarzelingen = zonderAarzelingen(ruw);
    auto schoonAarzelingen = zonderAarzelingen(schoon);

    std::vector<Opschoonlabel> labels;
    if (ruwAarzelingen > schoonAarzelingen)
        labels.push_back(ehWeggehaald(static_cast<int>(ruwAarzelingen - schoonAarzelingen)));
    if (auto z = vindZelfcorrectie(ruw, schoon)) labels.push_back(*z);

    if (labels.empty()) return {opgeschoond()};
    // When hesitations were removed but the remaining words still differ, opgeschoond is added to
    // show that more changed.
    if (labels.size() == 1 && labels[0].soort() == Soort::ehWeggehaald && !tekst::gelijk(ruw, schoon))
        labels.push_back(opgeschoond());
    return labels;
}

} // namespace zegwerk

std::size_t std::hash<zegwerk::Opschoonlabel>::operator()(const zegwerk::Opschoonlabel& l) const noexcept {
    std::size_t h = std::hash<int>{}(static_cast<int>(l.soort()));
    // Mixes each hash in with the golden-ratio constant and shifts, in the manner of
    // boost::hash_combine.
    auto meng = [&h](std::size_t x) { h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    meng(std::hash<int>{}(l.aantal()));
    // Hashes the NFC form, so texts that differ only in Unicode composition hash alike.
    meng(std::hash<std::string>{}(zegwerk::tekst::nfc(l.oud())));
    meng(std::hash<std::string>{}(zegwerk::tekst::nfc(l.nieuw())));
    return h;
}
