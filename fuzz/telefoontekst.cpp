// The phone's text rules on arbitrary text: the rule cleaner, the written forms with terms taken from the
// input itself, and the start URL reader. No crash, no sanitizer report, valid UTF-8 out, and the
// written forms change only the case of what they replace.
#include "Eis.h"

#include "Basis/Tekst.h"
#include "Opslag/Stijlen.h"
#include "Telefoon/AutoStart.h"
#include "Telefoon/RegelOpschoner.h"
#include "Telefoon/Schrijfwijze.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using zegwerk::fuzz::eis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zegwerk;
    const std::string_view rauw(reinterpret_cast<const char*>(data), size);
    (void)AutoStart::zegwerkId(rauw);

    const std::string invoer = tekst::repareerUtf8(rauw);
    for (Stijl stijl : alleStijlen)
        eis(tekst::isGeldigeUtf8(RegelOpschoner::opschonen(invoer, {}, stijl)),
            "opschonen geeft geldige UTF-8");

    // The first line holds the terms, separated by "|"; the rest is the text.
    const auto regel = invoer.find('\n');
    if (regel == std::string::npos) return 0;
    const auto termen = tekst::splits(std::string_view(invoer).substr(0, regel), "|");
    const std::string_view tekst = std::string_view(invoer).substr(regel + 1);
    int64_t aantal = 0;
    const std::string uit = Schrijfwijze::hersteld(tekst, termen, aantal);
    eis(tekst::isGeldigeUtf8(uit), "hersteld geeft geldige UTF-8");
    eis(aantal >= 0, "aantal niet negatief");
    eis(aantal > 0 || uit == tekst, "zonder aanpassing dezelfde tekst");
    eis(tekst::gelijk(tekst::vouw(uit), tekst::vouw(tekst)), "alleen hoofdletters veranderd");
    return 0;
}
