// A store file with arbitrary contents: every record reads (as itself or as its default) without a
// crash, and a write afterwards succeeds and is read back, whatever the file held before.
#include "Eis.h"

#include "Opslag/GedeeldeOpslag.h"
#include "Opslag/StandaardOpslag.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path& werkmap() {
    static const fs::path map = [] {
        std::string sjabloon = (fs::temp_directory_path() / "zegwerk-fuzz-XXXXXX").string();
        if (!::mkdtemp(sjabloon.data())) std::abort();
        return fs::path(sjabloon);
    }();
    return map;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zegwerk;
    const fs::path& map = werkmap();
    for (const auto& e : fs::directory_iterator(map))
        fs::remove_all(e.path());
    const fs::path pad = map / "domein.json";
    std::ofstream(pad, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    auto defaults = std::make_shared<BestandStandaardOpslag>(pad);
    GedeeldeOpslag opslag(defaults);
    (void)defaults->momentopname();
    (void)opslag.instellingen();
    (void)opslag.cloudToestemming();
    (void)opslag.laatsteDiagnose();
    (void)opslag.status();
    (void)opslag.wachtrij();
    (void)opslag.voorvertoningTelling();
    (void)opslag.hartslag();
    (void)opslag.toetsenbordGezien();
    (void)opslag.aantalDictaten();
    (void)opslag.toetsenbordStijl();
    (void)opslag.leerWachtrij();
    (void)opslag.logboek();

    // Counters and logs build on what is stored: they must stay sane on any stored value.
    opslag.telDictaat();
    opslag.tel(VoorvertoningTelling::Gebeurtenis::getoond);
    LogRegel regel;
    regel.tijd = Datum{1000};
    regel.tekst = "fuzz";
    opslag.log(regel);
    fuzz::eis(opslag.logboek().size() <= LogRegel::maximum, "logboek begrensd");
    fuzz::eis(!opslag.logboek().empty(), "logregel bewaard");

    fuzz::eis(defaults->zet("fuzz", StandaardWaarde{int64_t{7}}), "schrijven lukt");
    const auto w = defaults->waarde("fuzz");
    fuzz::eis(w && std::holds_alternative<int64_t>(*w) && std::get<int64_t>(*w) == 7,
              "geschreven waarde gelezen");
    return 0;
}
