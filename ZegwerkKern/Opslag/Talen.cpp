/*
 * Maps the user's preferred language identifiers to the languages that are supported, and from
 * there to locales. ondersteundeVoorkeur reduces each identifier to a lower-case language code
 * with ICU and keeps the supported codes once, in order of preference. spellingTalen turns that
 * list into underscore locales with English always included, and toestelLocale picks one
 * hyphenated locale with Dutch preferred.
 */
#include "Opslag/Talen.h"

#include "Basis/Tekst.h"

#include <unicode/locid.h>

#include <algorithm>
#include <map>

namespace zegwerk::Zegwerktalen {

const std::vector<std::string> ondersteund{"nl", "en", "de", "fr", "es", "it", "pt"};
const std::vector<std::string> mistralOfficieel{"en", "zh", "hi", "es", "ar", "fr", "pt",
                                                "ru", "de", "ja", "ko", "it", "nl"};

namespace {

const std::map<std::string, std::string>& spellingLocales() {
    static const std::map<std::string, std::string> t{{"nl", "nl_NL"}, {"en", "en_US"}, {"de", "de_DE"},
                                                      {"fr", "fr_FR"}, {"es", "es_ES"}, {"it", "it_IT"},
                                                      {"pt", "pt_PT"}};
    return t;
}

const std::map<std::string, std::string>& toestelLocales() {
    static const std::map<std::string, std::string> t{{"nl", "nl-NL"}, {"en", "en-US"}, {"de", "de-DE"},
                                                      {"fr", "fr-FR"}, {"es", "es-ES"}, {"it", "it-IT"},
                                                      {"pt", "pt-PT"}};
    return t;
}

// ICU gives the language part, so "nl-BE" and "nl_BE" both give "nl"; when it yields nothing the
// first two characters of the identifier are used.
std::string taalcode(const std::string& id) {
    icu::Locale l(id.c_str());
    std::string code = l.getLanguage();
    if (code.empty()) code = tekst::eersteTekens(id, 2);
    return tekst::kleineLetters(code);
}

} // namespace

// Order of preference is kept and duplicates dropped: {"en-GB", "ja", "en-US", "nl"} gives {"en",
// "nl"}.
std::vector<std::string> ondersteundeVoorkeur(const std::vector<std::string>& voorkeur) {
    std::vector<std::string> uit;
    for (const auto& id : voorkeur) {
        auto code = taalcode(id);
        if (std::find(ondersteund.begin(), ondersteund.end(), code) == ondersteund.end()) continue;
        if (std::find(uit.begin(), uit.end(), code) != uit.end()) continue;
        uit.push_back(code);
    }
    return uit;
}

std::vector<std::string> spellingTalen(const std::vector<std::string>& voorkeur) {
    auto codes = ondersteundeVoorkeur(voorkeur);
    // With no supported preference the answer is Dutch and English; otherwise English is appended
    // when absent, so {"de-AT"} gives {"de_DE", "en_US"}. at() finds every code, since each
    // supported code has an entry.
    if (codes.empty()) return {"nl_NL", "en_US"};
    if (std::find(codes.begin(), codes.end(), "en") == codes.end()) codes.emplace_back("en");
    std::vector<std::string> uit;
    for (const auto& c : codes)
        uit.push_back(spellingLocales().at(c));
    return uit;
}

std::string toestelLocale(const std::vector<std::string>& voorkeur) {
    auto codes = ondersteundeVoorkeur(voorkeur);
    // Dutch wins wherever it appears, else the first supported code: {"fr", "nl"} gives "nl-NL",
    // {"fr", "de"} gives "fr-FR", and no supported code gives "nl-NL".
    std::string code =
        (codes.empty() || std::find(codes.begin(), codes.end(), "nl") != codes.end()) ? "nl" : codes[0];
    auto it = toestelLocales().find(code);
    return it == toestelLocales().end() ? "nl-NL" : it->second;
}

} // namespace zegwerk::Zegwerktalen
