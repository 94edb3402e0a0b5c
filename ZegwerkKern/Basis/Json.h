// The core's JSON type, forward-declared so public headers stay light. Include Basis/JsonHulp.h in
// sources that build or read documents.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace zegwerk {
// Objects keep their keys in the order written, so records come out in field order.
using Json = nlohmann::ordered_json;
} // namespace zegwerk
