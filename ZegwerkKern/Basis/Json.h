// The core's JSON type, forward-declared so public headers stay light. Include Basis/JsonHulp.h in
// sources that build or read documents.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <utility>

namespace zegwerk {

// Defined in Basis/JsonKaart.h.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
struct GeordendeKaart;

// Objects keep their keys in the order written, so records come out in field order.
using Json = nlohmann::basic_json<GeordendeKaart>;
} // namespace zegwerk
