// The messages between the phone app and its keyboard from arbitrary bytes: decoding never crashes, and
// what decodes writes back to JSON that decodes again to the same JSON.
#include "Eis.h"

#include "Opslag/BerichtCodec.h"
#include "Opslag/Berichten.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace zegwerk;

template <class T> void rondreis(const std::string& data, const char* naam) {
    const auto eerste = BerichtCodec::decodeer<T>(data);
    if (!eerste) return;
    const auto geschreven = BerichtCodec::codeer(*eerste);
    fuzz::eis(geschreven.has_value(), naam);
    const auto tweede = BerichtCodec::decodeer<T>(*geschreven);
    fuzz::eis(tweede.has_value(), naam);
    fuzz::eis(BerichtCodec::codeer(*tweede) == geschreven, naam);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string invoer(reinterpret_cast<const char*>(data), size);
    rondreis<Opdracht>(invoer, "opdracht");
    rondreis<Resultaat>(invoer, "resultaat");
    rondreis<SessieStatus>(invoer, "status");
    rondreis<OpdrachtWachtrij>(invoer, "wachtrij");
    return 0;
}
