// The one JSON codec of the stored records: the core's JSON rules (dates in milliseconds since 1970),
// and every failure, in writing or in reading, becomes an absent result. For any record type with
// `Json naarJson() const` and `static std::optional<T> uitJson(const Json&)`. This header carries the
// full JSON library; include it in sources only.
#pragma once

#include "Basis/JsonHulp.h"

#include <optional>
#include <string>

namespace zegwerk::BerichtCodec {

// The record's JSON bytes, or none when it cannot be written.
template <class T> std::optional<std::string> codeer(const T& waarde) {
    try {
        return json::schrijf(waarde.naarJson());
    } catch (...) {
        return std::nullopt;
    }
}

// The record in `data`, or none when there is no data, it is no JSON or it does not read as a T.
template <class T> std::optional<T> decodeer(const std::optional<std::string>& data) {
    if (!data) return std::nullopt;
    try {
        auto j = json::ontleed(*data);
        if (!j) return std::nullopt;
        return T::uitJson(*j);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace zegwerk::BerichtCodec
