// Relay answers and stored meetings from arbitrary bytes: reading never crashes, a meeting that reads
// writes back to itself, and its exports keep their rules (valid UTF-8, no unescaped markup from the
// meeting's texts, a mailto link within its limit and made of allowed characters only).
#include "Eis.h"

#include "Basis/JsonHulp.h"
#include "Basis/Tekst.h"
#include "Vergadering/BewaardAntwoord.h"
#include "Vergadering/VergaderingKlant.h"
#include "Vergadering/VergaderingMail.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using zegwerk::fuzz::eis;

bool vrij(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '%' || c == '&' || c == '=' || c == '?' || c == ':';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zegwerk;
    const std::string_view invoer(reinterpret_cast<const char*>(data), size);

    try {
        VergaderingKlant::transcriptie(invoer);
    } catch (const VergaderingFout&) {
    }
    try {
        VergaderingKlant::verslag(invoer);
    } catch (const VergaderingFout&) {
    }

    const auto j = json::ontleed(invoer);
    if (!j) return 0;
    BewaardAntwoord::uitJson(*j);

    const auto v = Vergadering::uitJson(*j);
    if (!v) return 0;
    try {
        eis(Vergadering::lees(v->naarJson()) == *v, "a meeting writes back to itself");
    } catch (const CodeerFout&) {
    }

    const std::string html = VergaderingMail::html(*v, Datum{1772697900000.0}, "nl_NL", "Europe/Amsterdam");
    eis(tekst::isGeldigeUtf8(html), "the HTML is valid UTF-8");
    const std::string tekst = v->alsTekst(true);
    eis(VergaderingMail::escape(tekst).find('<') == std::string::npos, "escaped text holds no markup");
    if (const auto link = VergaderingMail::mailtoURL(*v, "Verslag")) {
        eis(link->size() <= static_cast<std::size_t>(VergaderingMail::mailtoGrens),
            "the link keeps its limit");
        for (char c : *link)
            eis(vrij(c), "the link holds only allowed characters");
    }
    return 0;
}
