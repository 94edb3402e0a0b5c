/*
 * Keeps the typing view's small state changes. These cover the shift key's three stands with its
 * double tap, automatic capitals from the text before the cursor, and accent variants from a fixed
 * table. They also cover which view and layer show when the user taps ABC or moves between fields.
 * Each method changes only its own object, and times come in from the caller.
 */
#include "Telefoon/Toetsenbordstand.h"

#include "Basis/Tekst.h"
#include "Telefoon/Toetstekens.h"

#include <utility>

namespace zegwerk {

namespace tt = toetstekens;

void Hoofdletters::tikShift(Datum op) {
    // A double tap is a second tap within 0.35 seconds of the remembered one. Example: taps at 0
    // and 0.3 give eenmalig, then vast. A third tap at 0.5 finds no remembered tap and turns shift
    // off.
    const bool dubbel = vorigeTik_ && op.secondenSinds(*vorigeTik_) <= dubbeltikInterval;
    if (dubbel && stand_ != Stand::vast) {
        stand_ = Stand::vast;
        // A third quick tap counts as a single one.
        vorigeTik_.reset();
        return;
    }
    // A single tap turns any stand that is on, locked included, off, and turns off into eenmalig.
    stand_ = stand_ == Stand::uit ? Stand::eenmalig : Stand::uit;
    vorigeTik_ = op;
}

void Hoofdletters::naLetter() {
    // A one-shot capital lasts for one letter.
    if (stand_ == Stand::eenmalig) stand_ = Stand::uit;
}

void Hoofdletters::pasAutomatischToe(std::optional<std::string_view> context, HoofdletterSoort soort) {
    // A locked shift is left alone; otherwise the automatic result also replaces a manual
    // eenmalig.
    if (stand_ == Stand::vast) return;
    stand_ = automatischNodig(context, soort) ? Stand::eenmalig : Stand::uit;
}

bool Hoofdletters::automatischNodig(std::optional<std::string_view> contextVoor, HoofdletterSoort soort) {
    const std::string_view context = contextVoor.value_or(std::string_view{});
    switch (soort) {
    case HoofdletterSoort::geen:
        return false;
    case HoofdletterSoort::alles:
        return true;
    case HoofdletterSoort::woorden:
        return context.empty() || tt::isWit(tt::laatsteTeken(context));
    case HoofdletterSoort::zinnen: {
        if (context.empty()) return true;
        // A capital is due after a line break right before the cursor, or after white space going
        // back to the start, a line break, or a . ! or ?. Example: "Hoi. " gives true; "Hoi, " and
        // "Hoi." give false.
        tt::Achteruit a(context);
        auto t = a.vorige();
        if (tt::isRegeleinde(t)) return true;
        if (!tt::isWit(t)) return false;
        for (;;) {
            t = a.vorige();
            if (t.empty()) return true; // only white space before the cursor
            if (tt::isRegeleinde(t)) return true;
            if (!tt::isWit(t)) return t == "." || t == "!" || t == "?";
        }
    }
    }
    return false;
}

std::string Hoofdletters::pasToe(std::string_view toets) const {
    if (stand_ == Stand::uit) return std::string(toets);
    return tekst::hoofdletters(toets);
}

std::vector<std::string> Accenten::varianten(std::string_view letter) {
    static const std::array<std::pair<std::string_view, std::vector<std::string>>, 7> tabel{{
        {"e", {"\xC3\xA9", "\xC3\xA8", "\xC3\xAB", "\xC3\xAA"}},
        {"i", {"\xC3\xAF", "\xC3\xAD"}},
        {"o", {"\xC3\xB3", "\xC3\xB6", "\xC3\xB4"}},
        {"u", {"\xC3\xBC", "\xC3\xBA"}},
        {"a", {"\xC3\xA0", "\xC3\xA1", "\xC3\xA4"}},
        {"c", {"\xC3\xA7"}},
        {"n", {"\xC3\xB1"}},
    }};
    // Variants are keyed by the lower-cased letter. A letter that already equals its lower case
    // gets the table's variants; any other gets them upper-cased.
    const auto klein = tekst::kleineLetters(letter);
    for (const auto& [basis, varianten] : tabel) {
        if (klein != basis) continue;
        if (tekst::gelijk(klein, letter)) return varianten;
        std::vector<std::string> groot;
        for (const auto& v : varianten)
            groot.push_back(tekst::hoofdletters(v));
        return groot;
    }
    return {};
}

std::string_view rauw(TypLaagSoort l) {
    return l == TypLaagSoort::letters ? "letters" : "cijfers";
}

template <> std::optional<TypLaagSoort> uitRauw<TypLaagSoort>(std::string_view r) {
    return zoekRauw(alleTypLagen, r);
}

std::string_view rauw(ToetsenbordWeergave w) {
    return w == ToetsenbordWeergave::dicteren ? "dicteren" : "typen";
}

template <> std::optional<ToetsenbordWeergave> uitRauw<ToetsenbordWeergave>(std::string_view r) {
    return zoekRauw(alleToetsenbordWeergaven, r);
}

AbcActie abcActie::bepaal(std::optional<AbcKnop> instelling) {
    // Only the iosToetsenbord setting moves to the next keyboard; no setting, or any other, opens
    // the typing layer.
    return instelling == AbcKnop::iosToetsenbord ? AbcActie::volgendToetsenbord : AbcActie::typlaag;
}

AbcActie ToetsenbordModus::tikABC(std::optional<AbcKnop> instelling) {
    const auto actie = abcActie::bepaal(instelling);
    if (actie == AbcActie::typlaag) {
        // The chosen view is stored in gekozen_ as well, so nieuwVeld can restore it after a
        // number field.
        weergave_ = gekozen_ = ToetsenbordWeergave::typen;
        laag_ = TypLaagSoort::letters;
    } else {
        weergave_ = gekozen_ = ToetsenbordWeergave::dicteren;
    }
    return actie;
}

void ToetsenbordModus::wisselLaag() {
    laag_ = laag_ == TypLaagSoort::letters ? TypLaagSoort::cijfers : TypLaagSoort::letters;
}

void ToetsenbordModus::naarDicteren() {
    weergave_ = gekozen_ = ToetsenbordWeergave::dicteren;
}

void ToetsenbordModus::nieuwVeld(bool cijferVeld) {
    // A number field shows the digit layer in the typing view without touching gekozen_.
    if (cijferVeld) {
        weergave_ = ToetsenbordWeergave::typen;
        laag_ = TypLaagSoort::cijfers;
        inCijferVeld_ = true;
        return;
    }
    // Leaving a number field restores the remembered view on the letter layer; moving between two
    // text fields changes nothing.
    if (inCijferVeld_) {
        weergave_ = gekozen_;
        laag_ = TypLaagSoort::letters;
    }
    inCijferVeld_ = false;
}

} // namespace zegwerk
