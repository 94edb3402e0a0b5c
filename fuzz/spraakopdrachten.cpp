// Spoken commands and the rule tidy on arbitrary text: no crash, no sanitizer report, and valid UTF-8 out.
#include "Eis.h"

#include "Basis/Tekst.h"
#include "Opslag/Stijlen.h"
#include "Verwerking/KortDictaat.h"
#include "Verwerking/Spraakopdrachten.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using zegwerk::fuzz::eis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zegwerk;
    // Transcripts reach these functions as valid UTF-8; broken bytes become U+FFFD as they would on the way
    // in.
    const std::string invoer =
        tekst::repareerUtf8(std::string_view(reinterpret_cast<const char*>(data), size));

    const std::string uit = Spraakopdrachten::pasToe(invoer);
    eis(tekst::isGeldigeUtf8(uit), "pasToe geeft geldige UTF-8");

    // The chain tidies what the spoken commands left, as well as raw text when they are off.
    for (const std::string* t : {&invoer, &uit}) {
        (void)KortDictaat::woorden(*t);
        for (Stijl stijl : alleStijlen)
            eis(tekst::isGeldigeUtf8(KortDictaat::netjes(*t, stijl)), "netjes geeft geldige UTF-8");
    }
    return 0;
}
