// A UUID, written as its 36-character text in upper case and read in either case.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zegwerk {

struct Uuid {
    std::array<uint8_t, 16> bytes{};

    static Uuid nieuw(); // random, version 4
    static std::optional<Uuid> vanTekst(std::string_view s);
    std::string tekst() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

} // namespace zegwerk
