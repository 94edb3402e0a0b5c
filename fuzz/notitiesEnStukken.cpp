// The phone's text helpers on arbitrary text: pieces that join back to the text, hits that lie inside it
// in order without overlap and the same either way the search runs, and snippets and answers that stay valid
// UTF-8.
#include "Eis.h"

#include "Basis/Tekst.h"
#include "Telefoon/Notities.h"
#include "Telefoon/ToestelOpschonen.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using zegwerk::fuzz::eis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zegwerk;
    if (size < 2) return 0;
    // First byte: the word limit; up to the first 0x00 the search term, the rest the text.
    const int limiet = static_cast<int>(data[0] % 8) - 1;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t nul = rest.find('\0');
    const std::string term(rest.substr(0, nul == std::string_view::npos ? 0 : nul));
    const std::string_view ruw = nul == std::string_view::npos ? rest : rest.substr(nul + 1);
    const std::string tekst = tekst::repareerUtf8(ruw);

    std::string samen;
    for (const std::string& stuk : ToestelOpschonen::delen(tekst, limiet)) {
        eis(!stuk.empty(), "geen leeg stuk");
        samen += stuk;
    }
    eis(samen == tekst, "stukken vormen samen de tekst");
    eis(tekst::isGeldigeUtf8(ToestelOpschonen::schoonAntwoord(tekst)), "antwoord blijft UTF-8");

    // Hits are taken on the raw bytes as well: offsets must stay inside and in order.
    for (std::string_view t : {std::string_view(tekst), ruw}) {
        std::size_t vorige = 0;
        for (const auto& b : NotitieLogica::treffers(t, term)) {
            eis(b.begin >= vorige && b.begin < b.einde && b.einde <= t.size(),
                "treffers binnen en op volgorde");
            vorige = b.einde;
        }
    }
    // The emoji sends the same text through the collator instead of the Latin fold: the hits must agree.
    // A term that ends in an ignorable character may match the added space, so hits past the text drop out.
    {
        auto viaCollatie = NotitieLogica::treffers(tekst + " \U0001F642", term);
        std::erase_if(viaCollatie, [&](const NotitieLogica::Bereik& b) { return b.einde > tekst.size(); });
        eis(NotitieLogica::treffers(tekst, term) == viaCollatie, "snelle weg en collatie vinden hetzelfde");
    }
    eis(tekst::isGeldigeUtf8(NotitieLogica::zoekFragment(tekst, tekst::repareerUtf8(term), limiet + 2)),
        "fragment blijft UTF-8");
    return 0;
}
