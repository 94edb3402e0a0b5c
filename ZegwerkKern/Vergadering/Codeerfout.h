// How the meeting records fail to read or write. Reading reports the kind of failure, where in the
// document it happened and a fixed description, so a caller can tell a broken record from a missing one.
// Neither error ever carries a value out of the document.
#pragma once

#include "Basis/Json.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk {

class DecodeerFout : public std::exception {
  public:
    enum class Soort { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

    DecodeerFout(Soort soort, std::vector<std::string> pad, std::string beschrijving)
        : soort_(soort), pad_(std::move(pad)), beschrijving_(std::move(beschrijving)) {}

    Soort soort() const { return soort_; }
    // The keys (and "[n]" for array positions) from the document's root to the failing value.
    const std::vector<std::string>& pad() const { return pad_; }
    const std::string& beschrijving() const { return beschrijving_; }
    const char* what() const noexcept override { return beschrijving_.c_str(); }

  private:
    Soort soort_;
    std::vector<std::string> pad_;
    std::string beschrijving_;
};

// A record that cannot be written as JSON (a number that is not finite).
class CodeerFout : public std::exception {
  public:
    const char* what() const noexcept override { return "getal is niet eindig"; }
};

// The reading helpers the meeting records share.
namespace vergaderjson {

using Pad = std::vector<std::string>;

Pad met(const Pad& pad, std::string_view sleutel);
Pad met(const Pad& pad, std::size_t index);

// The object itself; anything else fails with a type mismatch.
const Json& object(const Json& j, const Pad& pad);
// The value under a required key: keyNotFound when absent, valueNotFound when null.
const Json& verplicht(const Json& obj, std::string_view sleutel, const Pad& pad);
// The value under an optional key; nullptr when absent or null.
const Json* optioneel(const Json& obj, std::string_view sleutel);

double getal(const Json& j, const Pad& pad);
int64_t geheel(const Json& j, const Pad& pad);
std::string tekst(const Json& j, const Pad& pad);
const Json& lijst(const Json& j, const Pad& pad);

// A finite number; whole numbers are written without a fraction. Throws CodeerFout otherwise.
Json schrijfGetal(double d);

} // namespace vergaderjson

} // namespace zegwerk
