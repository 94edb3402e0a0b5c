// A record type from arbitrary bytes: what decodes writes back to JSON that decodes again to the same
// JSON.
#pragma once

#include "Eis.h"

#include "Opslag/BerichtCodec.h"

#include <string>

namespace zegwerk::fuzz {

template <class T> void rondreis(const std::string& data, const char* naam) {
    const auto eerste = BerichtCodec::decodeer<T>(data);
    if (!eerste) return;
    const auto geschreven = BerichtCodec::codeer(*eerste);
    eis(geschreven.has_value(), naam);
    const auto tweede = BerichtCodec::decodeer<T>(*geschreven);
    eis(tweede.has_value(), naam);
    eis(BerichtCodec::codeer(*tweede) == geschreven, naam);
}

} // namespace zegwerk::fuzz
