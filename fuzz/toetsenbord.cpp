// Keyboard text from the host field on arbitrary input: typing, undo, the suggestion bar, the word diff
// and the learning decision. No crash, no sanitizer report, edits that stay inside the text.
#include "Eis.h"

#include "Basis/Tekst.h"
#include "Telefoon/Autocorrector.h"
#include "Telefoon/ToetsenbordLeren.h"
#include "Telefoon/WoordDiff.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using zegwerk::fuzz::eis;

// Offers the word with its first two characters swapped, and the word doubled, in every language.
struct Wisselaar : zegwerk::SpellingControle {
    bool isGoedGespeld(const std::string& w, const std::string&) override { return w.size() % 7 == 3; }
    std::vector<std::string> correcties(const std::string& w, const std::string&) override {
        auto t = zegwerk::tekst::tekens(w);
        if (t.size() >= 2) std::swap(t[0], t[1]);
        return {zegwerk::tekst::voegSamen(t, ""), w + w};
    }
    std::vector<std::string> aanvullingen(const std::string& w, const std::string&) override {
        return {w + "en"};
    }
};

void pastBinnen(const zegwerk::ToetsActie& a, std::string_view context) {
    eis(a.aantalWissen >= 0, "niet negatief wissen");
    eis(static_cast<std::size_t>(a.aantalWissen) <= zegwerk::tekst::aantalTekens(context),
        "wist binnen de tekst");
    eis(zegwerk::tekst::isGeldigeUtf8(a.tekst), "geldige UTF-8");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zegwerk;
    const std::string invoer =
        tekst::repareerUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    // Up to the first U+0001 the text before the cursor, after it the text after the cursor.
    const auto knip = invoer.find('\x01');
    const std::string voor = invoer.substr(0, knip);
    const std::string na = knip == std::string::npos ? std::string() : invoer.substr(knip + 1);

    Wisselaar controle;
    Autocorrector ac(
        BekendeWoorden({"Zegwerk", tekst::eersteTekens(voor, 8)}, {{"mvg", "met vriendelijke groet"}}));
    const auto veld = Uuid::nieuw();
    for (std::string_view teken : {" ", ",", "a", "\n"}) {
        Autocorrector kopie = ac;
        auto actie = kopie.tikTeken(teken, voor, veld, controle);
        pastBinnen(actie, voor);
        if (actie.soort == ToetsActie::Soort::vervang) {
            auto t = tekst::tekens(voor);
            t.resize(t.size() - static_cast<std::size_t>(actie.aantalWissen));
            const std::string erna = tekst::voegSamen(t, "") + actie.tekst;
            pastBinnen(kopie.tikWis(erna, veld), erna);
        }
    }
    pastBinnen(ac.tikWis(voor, veld), voor);
    auto balk = ac.suggesties(voor, na, false, controle);
    for (const auto& s : balk.alle())
        if (auto k = ac.kies(s, voor, na, false)) pastBinnen(*k, voor);
    (void)Autocorrector::afstand(tekst::eersteTekens(voor, 64), tekst::eersteTekens(na, 64));

    const auto delen = WoordDiff::vergelijk(voor, na);
    std::size_t links = 0, rechts = 0;
    for (const auto& d : delen) {
        links += d.soort != WoordDiff::Soort::toegevoegd;
        rechts += d.soort != WoordDiff::Soort::verwijderd;
    }
    eis(links == WoordDiff::woorden(voor).size() && rechts == WoordDiff::woorden(na).size(),
        "elk woord een keer");

    if (auto leren = ToetsenbordLeren::maak(voor, veld, Datum{0})) {
        auto b = leren->beoordeel(na, std::nullopt, veld, {"Zegwerk"}, {}, Datum{1000});
        eis(b.verbetering.has_value() == (b.uitkomst == ToetsenbordLeren::Uitkomst::kaart),
            "voorstel alleen bij kaart");
    }
    return 0;
}
