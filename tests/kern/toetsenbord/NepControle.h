// A spell checker from tables, per language, that counts what it is asked.
#pragma once

#include "Telefoon/Autocorrector.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zegwerk::test {

// Implements SpellingControle from three tables keyed on (language, word). The setters return
// *this so a test can chain them, and each of the three queries raises `vragen` by one whether or
// not it finds anything.
struct NepControle : SpellingControle {
    using Sleutel = std::pair<std::string, std::string>; // language, word
    // Only pairs in this set count as correctly spelled; every other word in every language is
    // reported as misspelled.
    std::set<Sleutel> goed;
    std::map<Sleutel, std::vector<std::string>> correctieTabel;
    std::map<Sleutel, std::vector<std::string>> aanvullingTabel;
    // Total number of queries of all three kinds, so a test can see whether the checker was
    // consulted at all.
    int vragen = 0;

    // Lookups only match when the caller passes the same language string, so a word stored under
    // the default is unknown under any other language.
    NepControle& goedGespeld(const std::string& woord, const std::string& taal = "nl_NL") {
        goed.insert({taal, woord});
        return *this;
    }
    NepControle& corrigeer(const std::string& woord, std::vector<std::string> c,
                           const std::string& taal = "nl_NL") {
        // Assignment replaces any earlier list for the same key rather than adding to it.
        correctieTabel[{taal, woord}] = std::move(c);
        return *this;
    }
    NepControle& vulAan(const std::string& woord, std::vector<std::string> a,
                        const std::string& taal = "nl_NL") {
        aanvullingTabel[{taal, woord}] = std::move(a);
        return *this;
    }

    bool isGoedGespeld(const std::string& woord, const std::string& taal) override {
        ++vragen;
        return goed.contains({taal, woord});
    }
    std::vector<std::string> correcties(const std::string& woord, const std::string& taal) override {
        ++vragen;
        auto it = correctieTabel.find({taal, woord});
        // An unknown key yields an empty list rather than an error, as does the lookup below.
        return it == correctieTabel.end() ? std::vector<std::string>{} : it->second;
    }
    std::vector<std::string> aanvullingen(const std::string& woord, const std::string& taal) override {
        ++vragen;
        auto it = aanvullingTabel.find({taal, woord});
        return it == aanvullingTabel.end() ? std::vector<std::string>{} : it->second;
    }
};

} // namespace zegwerk::test
