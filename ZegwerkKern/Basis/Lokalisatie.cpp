/*
 * Works out the run's language from the environment, loads a JSON translation table for it, and
 * turns Dutch keys into shown texts with values filled in. bundel() builds the one Bundel on its
 * first call, first with huidigeTaal and then with leesTabel. gelokaliseerd looks the key up
 * through zoek and then hands the result to vulIn, which fills values in order. Dutch, a missing
 * or unreadable file and malformed JSON all leave the table empty, so every text comes out as its
 * Dutch key.
 */
#include "Basis/Lokalisatie.h"

#include "Basis/JsonHulp.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef ZEGWERK_TEKSTEN_MAP
// Default folder for the translation files; ZEGWERK_TEKSTEN overrides it at run time, and defining
// this macro overrides it at build time.
#define ZEGWERK_TEKSTEN_MAP "/usr/local/share/zegwerk/teksten"
#endif

namespace zegwerk {

namespace {

std::string huidigeTaal() {
    // The first variable that is set and non-empty wins, in this order; later ones are not read
    // even when the first names an unknown language.
    for (const char* naam : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(naam);
        if (v && *v) {
            std::string s(v);
            // Keeps only the language part, so "en_US.UTF-8" gives "en"; with none of these
            // separators, npos makes substr keep the whole value.
            auto eind = s.find_first_of("_.@-");
            s = tekst::kleineLetters(s.substr(0, eind));
            // The C and POSIX locales name no language, so they fall back to Dutch like an empty
            // environment.
            if (s == "c" || s == "posix") return "nl";
            return s;
        }
    }
    return "nl";
}

std::map<std::string, std::string, std::less<>> leesTabel(const std::string& taal) {
    std::map<std::string, std::string, std::less<>> tabel;
    // Dutch keys are already the texts, so no file is read and vertaald() reports false.
    if (taal == "nl") return tabel;
    std::string map = ZEGWERK_TEKSTEN_MAP;
    if (const char* eigen = std::getenv("ZEGWERK_TEKSTEN"); eigen && *eigen) map = eigen;
    std::ifstream in(map + "/" + taal + ".json");
    if (!in) return tabel;
    std::stringstream ss;
    ss << in.rdbuf();
    auto j = json::ontleed(ss.str());
    if (!j || !j->is_object()) return tabel;
    // Entries whose value is not a string are skipped, so their keys fall back to the Dutch text.
    for (const auto& [k, v] : j->items())
        if (v.is_string()) tabel.emplace(k, v.get<std::string>());
    return tabel;
}

} // namespace

std::string Bundel::zoek(std::string_view sleutel) const {
    auto it = tabel_.find(sleutel);
    // A missing key returns a copy of the key, which is the Dutch text itself.
    return it == tabel_.end() ? std::string(sleutel) : it->second;
}

Bundel Bundel::metTabel(std::string taal, std::map<std::string, std::string> tabel) {
    Bundel b;
    b.taal_ = std::move(taal);
    // Copies entries into the transparent-comparator map so zoek can search with a string_view
    // without building a string.
    b.tabel_.insert(tabel.begin(), tabel.end());
    return b;
}

const Bundel& bundel() {
    // Initialised once, thread-safely, on first use; the environment and the file are read only
    // then, so later changes have no effect.
    static const Bundel b = [] {
        Bundel x;
        x.taal_ = huidigeTaal();
        x.tabel_ = leesTabel(x.taal_);
        return x;
    }();
    return b;
}

// Each "%@" or "%lld" takes the next value in order, whatever its type. For example, "%@ heeft
// %lld regels" with {"a", 3} gives "a heeft 3 regels". Placeholders left over when values run out
// stay as written, and surplus values are ignored.
std::string vulIn(std::string_view sjabloon, std::initializer_list<TekstWaarde> waarden) {
    std::string uit;
    auto it = waarden.begin();
    for (std::size_t i = 0; i < sjabloon.size(); ++i) {
        if (sjabloon[i] == '%') {
            auto rest = sjabloon.substr(i);
            if (rest.starts_with("%%")) {
                uit += '%';
                ++i;
                continue;
            }
            bool tekstPlek = rest.starts_with("%@");
            bool getalPlek = rest.starts_with("%lld");
            if ((tekstPlek || getalPlek) && it != waarden.end()) {
                std::visit(
                    [&](const auto& w) {
                        if constexpr (std::is_same_v<std::decay_t<decltype(w)>, int64_t>)
                            uit += std::to_string(w);
                        else
                            uit += w;
                    },
                    *it++);
                // Together with the loop's ++i, this skips the 2 or 4 characters of the
                // placeholder.
                i += tekstPlek ? 1 : 3;
                continue;
            }
        }
        uit += sjabloon[i];
    }
    return uit;
}

std::string gelokaliseerd(std::string_view nederlands) {
    return bundel().zoek(nederlands);
}

std::string gelokaliseerd(std::string_view sleutel, std::initializer_list<TekstWaarde> waarden) {
    return gelokaliseerd(bundel(), sleutel, waarden);
}

std::string gelokaliseerd(const Bundel& b, std::string_view sleutel,
                          std::initializer_list<TekstWaarde> waarden) {
    return vulIn(b.zoek(sleutel), waarden);
}

} // namespace zegwerk
