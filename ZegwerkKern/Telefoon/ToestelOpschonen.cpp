/*
 * Splits a transcript into chunks of at most a given number of words, preferring to cut after a
 * sentence end or a line break, and cleans a model's answer of transcription tags and of
 * surrounding quotes and white space. delen keeps every byte, white space included, so the chunks
 * joined give back the input.
 */
#include "Telefoon/ToestelOpschonen.h"

#include "Basis/Tekst.h"

#include <algorithm>

namespace zegwerk::ToestelOpschonen {

namespace {

const tekst::Patroon& tokenPatroon() {
    static const tekst::Patroon p("\\S+");
    return p;
}

bool isZinseinde(std::string_view token) {
    // Only the last character counts, so "klaar." and "wat?!" both end a sentence.
    const std::string laatste = tekst::laatsteTekens(token, 1);
    return laatste == "." || laatste == "?" || laatste == "!";
}

bool heeftRegeleinde(std::string_view wit) {
    for (char32_t c : tekst::scalars(wit))
        if (tekst::isRegeleinde(c)) return true;
    return false;
}

// Removes every occurrence; searching resumes at the removal point, so adjacent tags both go.
std::string vervangAlle(std::string s, std::string_view wat) {
    for (std::size_t i = s.find(wat); i != std::string::npos; i = s.find(wat, i))
        s.erase(i, wat.size());
    return s;
}

// Straight and curly quotes, guillemets and any white space count as edge characters.
bool isRandteken(char32_t c) {
    switch (c) {
    case U'"':
    case U'\'':
    case U'\u201C':
    case U'\u201D':
    case U'\u2018':
    case U'\u2019':
    case U'\u00AB':
    case U'\u00BB':
        return true;
    default:
        return tekst::isWit(c);
    }
}

// A whole character goes only when all its scalars do, so no combining mark is left stranded.
bool isRandTeken(std::string_view teken) {
    for (char32_t c : tekst::scalars(teken))
        if (!isRandteken(c)) return false;
    return true;
}

} // namespace

std::vector<std::string> delen(std::string_view tekst, int maxWoorden) {
    const std::vector<tekst::Patroon::Treffer> tokens = tokenPatroon().alle(tekst);
    const std::size_t n = tokens.size();
    // Text of only white space comes back whole as one chunk; empty text gives none.
    if (n == 0) {
        if (tekst.empty()) return {};
        return {std::string(tekst)};
    }
    // A limit below 1 is treated as 1.
    const std::size_t grens = static_cast<std::size_t>(std::max(maxWoorden, 1));

    std::vector<std::string> stukken;
    std::size_t s = 0;
    std::size_t beginPositie = 0;
    while (s < n) {
        std::size_t snede;
        // If the rest fits, it is the last chunk; otherwise the cut is the last sentence end or
        // line break among the next grens tokens, else exactly grens tokens: with grens 3, "a. b c
        // d" is cut after "a.".
        if (n <= s + grens) {
            snede = n;
        } else {
            snede = s + grens;
            for (std::size_t i = s; i < s + grens; ++i) {
                const std::string_view token = tokens[i].tekst(tekst);
                const std::string_view wit =
                    tekst.substr(tokens[i].einde, tokens[i + 1].begin - tokens[i].einde);
                if (isZinseinde(token) || heeftRegeleinde(wit)) snede = i + 1;
            }
        }
        // A chunk ends where the next token begins, so the white space after a cut stays with the
        // earlier chunk; the last chunk runs to the text's end.
        const std::size_t eind = snede == n ? tekst.size() : tokens[snede].begin;
        stukken.emplace_back(tekst.substr(beginPositie, eind - beginPositie));
        beginPositie = eind;
        s = snede;
    }
    return stukken;
}

std::string schoonAntwoord(std::string_view antwoord) {
    // Tags go before trimming, so quotes and white space just inside a tag are trimmed too.
    std::string s = vervangAlle(std::string(antwoord), "<transcriptie>");
    s = vervangAlle(std::move(s), "</transcriptie>");
    const std::vector<std::string> tekens = tekst::tekens(s);
    std::size_t b = 0;
    std::size_t e = tekens.size();
    // Whole characters are trimmed from both ends; an answer of only quotes and white space
    // becomes empty.
    while (b < e && isRandTeken(tekens[b]))
        ++b;
    while (e > b && isRandTeken(tekens[e - 1]))
        --e;
    std::string uit;
    for (std::size_t i = b; i < e; ++i)
        uit += tekens[i];
    return uit;
}

} // namespace zegwerk::ToestelOpschonen
