// Answers of the relay server and the providers from arbitrary bytes: transcription and chat-completion
// bodies, error bodies, limit bodies and their headers. Reading never crashes, never throws anything but
// the one error type, and every message it leads to is valid UTF-8 without placeholders.
#include "Eis.h"

#include "Basis/Tekst.h"
#include "Verwerking/ChatOpschoner.h"
#include "Verwerking/HerkenningsFout.h"
#include "Verwerking/TranscriptieMotoren.h"
#include "Verwerking/ZegwerkLimiet.h"
#include "Verwerking/ZegwerkServer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace {

using namespace zegwerk;

void meldingKlopt(const HerkenningsFout& f) {
    const std::string m = f.melding();
    fuzz::eis(tekst::isGeldigeUtf8(m), "melding is geldige UTF-8");
    fuzz::eis(m.find("%@") == std::string::npos && m.find("%lld") == std::string::npos, "melding ingevuld");
}

template <class F> void leest(F&& f) {
    try {
        (void)f();
    } catch (const HerkenningsFout& fout) {
        meldingKlopt(fout);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first byte picks the status, the second how much of the rest is a header value.
    const int64_t statussen[] = {200, 400, 401, 403, 413, 429, 500, 503, 418};
    const int64_t status = statussen[data[0] % std::size(statussen)];
    const std::size_t kopLengte = std::min<std::size_t>(data[1], size - 2);
    const std::string_view kop(reinterpret_cast<const char*>(data + 2), kopLengte);
    const std::string_view inhoud(reinterpret_cast<const char*>(data + 2 + kopLengte), size - 2 - kopLengte);

    for (Aanbieder a : {Aanbieder::openAI, Aanbieder::mistral}) {
        leest([&] { return TranscriptieAntwoord::tekstUitAntwoord(inhoud, a); });
        leest([&] { return ChatOpschoner::antwoordTekst(inhoud, a); });
    }

    HTTPResultaat r;
    r.antwoord.status = status;
    r.antwoord.kopregels.zet("Retry-After", kop);
    r.inhoud = std::string(inhoud);
    meldingKlopt(ZegwerkServer::foutVoor(r, Datum{1.7e12}));
    (void)ZegwerkServer::foutCode(inhoud);

    const ZegwerkLimiet limiet = ZegwerkLimiet::vanAntwoord(inhoud, r.antwoord, Datum{1.7e12});
    fuzz::eis(tekst::isGeldigeUtf8(limiet.melding()), "limietmelding is geldige UTF-8");
    (void)limiet::leesInternetDatum(kop);
    (void)limiet::leesDecimaal(kop);
    return 0;
}
