// Base64 in the standard alphabet with padding, as stored files and saved answers write bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zegwerk::base64 {

std::string codeer(std::string_view bytes);
// None for text that is not padded standard Base64.
std::optional<std::string> decodeer(std::string_view tekst);

} // namespace zegwerk::base64
