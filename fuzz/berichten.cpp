// The messages between the phone app and its keyboard from arbitrary bytes: decoding never crashes, and
// what decodes writes back to JSON that decodes again to the same JSON.
#include "Rondreis.h"

#include "Opslag/Berichten.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace zegwerk;
using zegwerk::fuzz::rondreis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string invoer(reinterpret_cast<const char*>(data), size);
    rondreis<Opdracht>(invoer, "opdracht");
    rondreis<Resultaat>(invoer, "resultaat");
    rondreis<SessieStatus>(invoer, "status");
    rondreis<OpdrachtWachtrij>(invoer, "wachtrij");
    return 0;
}
