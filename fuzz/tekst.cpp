// The text layer on arbitrary bytes: repair gives valid UTF-8, and on valid text every operation gives
// valid UTF-8 and keeps its own promises (counts agree, trimming and case folding are stable, a literal
// pattern finds its own text). The number-word check of the clean-up runs here as well, as it reads a
// model's answer.
#include "Eis.h"

#include "Basis/Tekst.h"
#include "Verwerking/Opschoner.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zegwerk;
    using fuzz::eis;
    const std::string_view ruw(reinterpret_cast<const char*>(data), size);
    const std::string t = tekst::repareerUtf8(ruw);
    eis(tekst::isGeldigeUtf8(t), "repareerUtf8 geeft geldige UTF-8");
    if (tekst::isGeldigeUtf8(ruw)) eis(t == ruw, "geldige tekst blijft heel");

    const std::size_t n = tekst::aantalTekens(t);
    eis(tekst::tekens(t).size() == n, "tekens en aantalTekens");
    eis(tekst::scalars(t).size() == tekst::aantalScalars(t), "scalars en aantalScalars");
    eis(tekst::utf8(tekst::scalars(t)) == t, "scalars terug naar UTF-8");
    for (std::size_t k : {std::size_t{0}, std::size_t{1}, n / 2, n, n + 1}) {
        const std::string begin = tekst::eersteTekens(t, k), eind = tekst::laatsteTekens(t, k);
        eis(tekst::isGeldigeUtf8(begin) && tekst::isGeldigeUtf8(eind), "eerste en laatste tekens");
        eis(t.starts_with(begin) && t.ends_with(eind), "eerste en laatste tekens uit de tekst");
    }

    const std::string wit = tekst::trimWitEnRegels(t);
    eis(tekst::trimWitEnRegels(wit) == wit, "trimmen is stabiel");
    eis(tekst::isGeldigeUtf8(tekst::trimSpaties(t)), "trimSpaties");

    const std::string c = tekst::nfc(t), d = tekst::nfd(t);
    eis(tekst::isGeldigeUtf8(c) && tekst::isGeldigeUtf8(d), "normalisatie");
    eis(tekst::gelijk(c, d) && tekst::gelijk(t, c), "canonieke gelijkheid");
    eis(tekst::isGeldigeUtf8(tekst::kleineLetters(t)) && tekst::isGeldigeUtf8(tekst::hoofdletters(t)),
        "hoofdletters");
    eis(tekst::isGeldigeUtf8(tekst::vouw(t)), "vouw");
    eis(tekst::isGeldigeUtf8(tekst::eersteHoofdletter(t)), "eersteHoofdletter");

    const auto delen = tekst::splits(t, ",");
    eis(tekst::voegSamen(delen, ",") == t, "splitsen en samenvoegen");

    if (size <= 256) {
        const tekst::Patroon p(tekst::Patroon::letterlijk(t));
        if (!t.empty()) eis(p.bevat(t), "letterlijk patroon vindt zichzelf");
    }

    (void)Opschoning::getallenTelling(t);
    (void)Opschoning::verliestGetallen(t, wit);
    (void)Opschoning::isVeilig(t, wit);
    eis(tekst::isGeldigeUtf8(Opschoning::ontdaan(t)), "ontdaan");
    return 0;
}
