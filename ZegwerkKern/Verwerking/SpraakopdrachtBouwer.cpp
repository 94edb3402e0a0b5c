/*
 * Implements the builder and the word tests it shares with the transcript walk. The builder keeps
 * an ordered list of pieces (words, list items, line breaks and paragraph breaks) plus pending
 * state. That state records whether the next word gets a capital and an opening quote waiting to
 * go before the next word. While a list is open it also holds the finished items and the words of
 * the item in progress. `voegToe` and `voerUit` change this state as words and commands arrive in
 * transcript order, and `bouwTekst` closes any list and renders the pieces once at the end.
 */
#include "Verwerking/SpraakopdrachtBouwer.h"

#include "Basis/Tekst.h"
#include "Verwerking/Tekenhulp.h"

#include <algorithm>

namespace zegwerk::Spraakopdrachten {

namespace {

// Only one-byte characters can match, so `tekens` must list ASCII marks; a multi-byte character
// never counts as one of them.
bool isEenVan(std::string_view teken, std::string_view tekens) {
    return teken.size() == 1 && tekens.find(teken[0]) != std::string_view::npos;
}

} // namespace

bool isSluitTeken(char32_t c) {
    return c == U'"' || c == U'\'' || c == U'\u201D' || c == U'\u2019' || c == U')';
}

bool isTussenwerpsel(std::string_view kern) {
    static const tekenhulp::WoordSet set{"nee", "neen", "oh",  "o",   "oeps",  "sorry", "eh",
                                         "ehm", "uh",   "uhm", "nou", "wacht", "ja"};
    return set.bevat(kern);
}

// Example: "ja.)" is trimmed to "ja." and counts as a sentence end; "ja," does not.
bool isZinseinde(std::string_view tekst) {
    auto t = tekenhulp::trimScalars(tekst, isSluitTeken);
    return !t.empty() && isEenVan(tekenhulp::laatsteTeken(t), ".?!");
}

std::string kernVan(std::string_view woord) {
    return tekst::kleineLetters(zonderKernTekens(woord));
}

// In a list the previous word is the last word of the item in progress, and there is none at the
// start of an item. Outside a list it is the last piece, and only if that piece is a word.
Bouwer::Vorige Bouwer::vorigWoord() const {
    Vorige v;
    v.inLijst = lijst_.has_value();
    if (v.inLijst) {
        if (!huidigPunt_.empty()) v.woord = kernVan(huidigPunt_.back());
    } else if (!stukken_.empty() && stukken_.back().soort == Stuk::Soort::woord) {
        v.woord = kernVan(stukken_.back().tekst);
    }
    return v;
}

void Bouwer::voegToe(std::string_view origineel, bool isRegeleinde) {
    // A line break inside a list only ends the current item. Outside a list it drops a trailing
    // transcribed comma and starts a new line with a capital.
    if (isRegeleinde) {
        if (lijst_) {
            rondPuntAf();
        } else {
            haalKommaWeg();
            stukken_.push_back({Stuk::Soort::regel, {}, false});
            hoofdletter_ = true;
        }
        return;
    }
    // In a list, words collect in the current item. A trailing , ; or . ends the item and is
    // dropped: "melk," adds "melk" and closes the item. A bare "," closes the item without adding
    // a word.
    if (lijst_) {
        std::string_view w = origineel;
        bool afronden = isEenVan(tekenhulp::laatsteTeken(w), ",;.");
        if (afronden) w.remove_suffix(1);
        if (!w.empty()) huidigPunt_.emplace_back(w);
        if (afronden) rondPuntAf();
        return;
    }
    // A pending opening quote is put before this word once. `metHoofdletter` skips the quote and
    // capitalises the first letter after it.
    std::string t = voorvoegsel_ + std::string(origineel);
    voorvoegsel_.clear();
    if (hoofdletter_) {
        t = metHoofdletter(t);
        hoofdletter_ = false;
    }
    stukken_.push_back({Stuk::Soort::woord, std::move(t), false});
}

void Bouwer::voerUit(const Bewerking& b) {
    if (lijst_) {
        voerUitInLijst(b);
        return;
    }
    using S = Bewerking::Soort;
    switch (b.soort) {
    case S::regel:
    case S::alinea:
        haalKommaWeg();
        stukken_.push_back({b.soort == S::regel ? Stuk::Soort::regel : Stuk::Soort::alinea, {}, false});
        hoofdletter_ = true;
        break;
    case S::leesteken: {
        // A spoken mark with nothing to attach to (at the start, after a break or after a list) is
        // dropped.
        if (stukken_.empty() || stukken_.back().soort != Stuk::Soort::woord) break;
        auto& stuk = stukken_.back();
        // A mark already there (transcribed or spoken) gives way to the spoken one, but the word itself
        // stays. The last character is then one ASCII byte, so more bytes mean more characters.
        while (stuk.tekst.size() > 1 && isEenVan(tekenhulp::laatsteTeken(stuk.tekst), ",;:.!?"))
            stuk.tekst.pop_back();
        stuk.tekst += b.teken;
        stuk.uitgesproken = true;
        // Only . ? and ! make the next word start with a capital; a comma or colon clears a
        // pending capital.
        hoofdletter_ = b.teken == "." || b.teken == "?" || b.teken == "!";
        break;
    }
    case S::aanhalingOpen:
        // Assigning rather than appending means that saying the open-quote phrase twice still
        // gives one quote.
        voorvoegsel_.assign(1, '"');
        break;
    case S::aanhalingSluit: {
        if (stukken_.empty() || stukken_.back().soort != Stuk::Soort::woord) break;
        auto& stuk = stukken_.back();
        // A transcribed comma or semicolon before the closing quote is removed, so "ja," becomes
        // "ja\""; a spoken one stays.
        if (!stuk.uitgesproken && isEenVan(tekenhulp::laatsteTeken(stuk.tekst), ",;")) stuk.tekst.pop_back();
        stuk.tekst += '"';
        break;
    }
    case S::schrapZin:
        schrapLaatsteZin();
        break;
    // Opening a list drops a dangling comma and starts an empty list. Words now go to
    // `huidigPunt_` rather than to the pieces.
    case S::opsomming:
        haalKommaWeg();
        lijst_.emplace();
        huidigPunt_.clear();
        break;
    // With no open list, the end-of-list command has no effect.
    case S::eindeOpsomming:
        break;
    }
}

void Bouwer::voerUitInLijst(const Bewerking& b) {
    using S = Bewerking::Soort;
    switch (b.soort) {
    case S::alinea:
        sluitLijst();
        stukken_.push_back({Stuk::Soort::alinea, {}, false});
        hoofdletter_ = true;
        break;
    case S::eindeOpsomming:
        sluitLijst();
        stukken_.push_back({Stuk::Soort::regel, {}, false});
        hoofdletter_ = true;
        break;
    // Deleting inside a list removes the item in progress or, when that is empty, the last
    // finished item.
    case S::schrapZin:
        if (!huidigPunt_.empty()) {
            huidigPunt_.clear();
        } else if (!lijst_->empty()) {
            lijst_->pop_back();
        }
        break;
    // This covers new lines, marks, quotation marks and a second list command.
    default:
        // Marks and new lines end the item; quotation marks are not written and lists do not nest.
        rondPuntAf();
        break;
    }
}

void Bouwer::rondPuntAf() {
    // The item's words are joined with single spaces and trimmed. An empty item is not added, so
    // repeated marks do not make blank items.
    auto punt = tekst::trimSpaties(tekst::voegSamen(huidigPunt_, " "));
    if (!punt.empty() && lijst_) lijst_->push_back(std::move(punt));
    huidigPunt_.clear();
}

void Bouwer::haalKommaWeg() {
    if (stukken_.empty()) return;
    auto& stuk = stukken_.back();
    // Only a transcribed comma or semicolon is dropped before a break; one the user spoke is kept.
    if (stuk.soort == Stuk::Soort::woord && !stuk.uitgesproken &&
        isEenVan(tekenhulp::laatsteTeken(stuk.tekst), ",;"))
        stuk.tekst.pop_back();
}

void Bouwer::sluitLijst() {
    rondPuntAf();
    if (!lijst_) return;
    auto items = std::move(*lijst_);
    lijst_.reset();
    // With two or more items the last one is split at its last " en ": "melk", "kaas en brood"
    // becomes "melk", "kaas", "brood". A single item is never split.
    if (items.size() >= 2) {
        auto& laatste = items.back();
        auto p = laatste.rfind(" en ");
        if (p != std::string::npos) {
            std::string na = laatste.substr(p + 4);
            laatste.resize(p);
            items.push_back(std::move(na));
        }
    }
    for (auto& item : items)
        stukken_.push_back({Stuk::Soort::lijstregel, std::move(item), false});
}

void Bouwer::schrapLaatsteZin() {
    // A boundary is any piece that is not a word, or a word that ends a sentence.
    auto isGrens = [](const Stuk& s) { return s.soort != Stuk::Soort::woord || isZinseinde(s.tekst); };
    auto begin = [&](std::size_t eind) {
        // Index just after the last boundary piece before `eind`.
        std::size_t s = eind;
        while (s > 0 && !isGrens(stukken_[s - 1]))
            --s;
        return s;
    };

    // `s` is where the last sentence starts; everything from there on is removed.
    std::size_t s = begin(stukken_.size());
    bool alleenTussenwerpsels =
        std::all_of(stukken_.begin() + static_cast<std::ptrdiff_t>(s), stukken_.end(), [](const Stuk& st) {
            return st.soort == Stuk::Soort::woord && isTussenwerpsel(kernVan(st.tekst));
        });
    stukken_.resize(s);
    // "Nee, schrap dat": with only interjections after it, the finished sentence before goes too.
    if (alleenTussenwerpsels && !stukken_.empty() && stukken_.back().soort == Stuk::Soort::woord)
        stukken_.resize(begin(stukken_.size() - 1));
    voorvoegsel_.clear();
    // A capital is due again when nothing remains, after a break, or after a finished sentence.
    hoofdletter_ =
        stukken_.empty() || stukken_.back().soort != Stuk::Soort::woord || isZinseinde(stukken_.back().tekst);
}

std::string Bouwer::metHoofdletter(std::string_view t) {
    // ASCII fast path: it upper-cases the first letter, stops if that letter is already a capital,
    // and skips anything before it, such as a quote.
    if (tekenhulp::isAscii(t)) {
        std::string uit(t);
        for (char& c : uit) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
                break;
            }
            if (c >= 'A' && c <= 'Z') break;
        }
        return uit;
    }
    std::size_t pos = 0;
    // For other text the first letter character is passed to tekst::hoofdletters. Text with no
    // letter comes back unchanged.
    for (auto teken : tekenhulp::tekenReeks(t)) {
        if (tekenhulp::isLetterTeken(teken))
            return std::string(t.substr(0, pos)) + tekst::hoofdletters(teken) +
                   std::string(t.substr(pos + teken.size()));
        pos += teken.size();
    }
    return std::string(t);
}

std::string Bouwer::bouwTekst() {
    // Closing the list here changes the builder's state, which is why this is not const.
    if (lijst_) sluitLijst();
    std::string uit;
    const Stuk* vorige = nullptr;
    // Words are separated by one space, and each list item goes on its own line as "- item".
    // Example: "Boodschappen:" followed by items "melk" and "kaas" renders as "Boodschappen:\n-
    // melk\n- kaas".
    for (const auto& stuk : stukken_) {
        switch (stuk.soort) {
        case Stuk::Soort::woord:
            if (vorige && vorige->soort == Stuk::Soort::woord) uit += ' ';
            // A word right after a list item starts on a new line rather than continuing the item.
            if (vorige && vorige->soort == Stuk::Soort::lijstregel) uit += '\n';
            uit += stuk.tekst;
            break;
        case Stuk::Soort::lijstregel:
            if (vorige && (vorige->soort == Stuk::Soort::woord || vorige->soort == Stuk::Soort::lijstregel))
                uit += '\n';
            uit += "- ";
            uit += stuk.tekst;
            break;
        case Stuk::Soort::regel:
            uit += '\n';
            break;
        case Stuk::Soort::alinea:
            uit += "\n\n";
            break;
        }
        vorige = &stuk;
    }
    // Leading and trailing white space and empty lines are trimmed, so a break at either end
    // leaves no trace.
    return tekst::trimWitEnRegels(uit);
}

} // namespace zegwerk::Spraakopdrachten
