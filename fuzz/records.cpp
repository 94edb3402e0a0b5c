// The stored records from arbitrary bytes: decoding never crashes, and what decodes writes back to JSON
// that decodes again to the same JSON.
#include "Rondreis.h"

#include "Opslag/GedeeldeOpslag.h"
#include "Opslag/Instellingen.h"
#include "Opslag/Sneltoets.h"
#include "Opslag/Stijlen.h"
#include "Opslag/Synchronisatie.h"
#include "Opslag/TelefoonWaarden.h"
#include "Opslag/Toestemming.h"
#include "Verwerking/DictaatDiagnose.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace zegwerk;
using zegwerk::fuzz::rondreis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string invoer(reinterpret_cast<const char*>(data), size);
    rondreis<ZegwerkInstellingen>(invoer, "instellingen");
    rondreis<CloudToestemming>(invoer, "toestemming");
    rondreis<DictaatDiagnose>(invoer, "diagnose");
    rondreis<LogRegel>(invoer, "logregel");
    rondreis<SyncInhoud>(invoer, "syncinhoud");
    rondreis<AppStijl>(invoer, "appstijl");
    rondreis<WoordHerkomst>(invoer, "herkomst");
    rondreis<Toetscombinatie>(invoer, "toetscombinatie");
    rondreis<VoorvertoningTelling>(invoer, "voorvertoning");
    rondreis<LeerWachtrij::Paar>(invoer, "leerpaar");
    return 0;
}
