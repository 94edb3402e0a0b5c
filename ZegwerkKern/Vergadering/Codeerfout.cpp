/*
 * Shared helpers for reading the meeting records from JSON and writing numbers into them. Each
 * reader checks one value's type and either returns it or throws a `DecodeerFout` with a kind, the
 * path to the value and a fixed description naming the expected and found types. `met` extends a
 * path with a key or an array position as the reader descends. `schrijfGetal` refuses non-finite
 * numbers and writes whole numbers as integers.
 */
#include "Vergadering/Codeerfout.h"

#include "Basis/JsonHulp.h"

#include <cmath>

namespace zegwerk::vergaderjson {

namespace {

// Any type not tested above is reported as a number.
const char* typeNaam(const Json& j) {
    if (j.is_null()) return "null";
    if (j.is_object()) return "an object";
    if (j.is_array()) return "an array";
    if (j.is_string()) return "a string";
    if (j.is_boolean()) return "a boolean";
    return "a number";
}

[[noreturn]] void verkeerdType(const Json& j, const Pad& pad, std::string_view verwacht) {
    throw DecodeerFout(DecodeerFout::Soort::typeMismatch, pad,
                       "Expected to decode " + std::string(verwacht) + " but found " + typeNaam(j) +
                           " instead.");
}

} // namespace

// Copies the path so the caller's path stays as it was for its next field.
Pad met(const Pad& pad, std::string_view sleutel) {
    Pad uit = pad;
    uit.emplace_back(sleutel);
    return uit;
}

Pad met(const Pad& pad, std::size_t index) {
    Pad uit = pad;
    uit.push_back("[" + std::to_string(index) + "]");
    return uit;
}

const Json& object(const Json& j, const Pad& pad) {
    if (!j.is_object()) verkeerdType(j, pad, "Dictionary");
    return j;
}

// A container that is not an object fails at its own path. A missing key is reported at the
// parent's path, and a null value at the key's path.
const Json& verplicht(const Json& obj, std::string_view sleutel, const Pad& pad) {
    object(obj, pad);
    auto it = obj.find(sleutel);
    if (it == obj.end())
        throw DecodeerFout(DecodeerFout::Soort::keyNotFound, pad,
                           "No value associated with key \"" + std::string(sleutel) + "\".");
    if (it->is_null())
        throw DecodeerFout(DecodeerFout::Soort::valueNotFound, met(pad, sleutel),
                           "Expected a value but found null.");
    return *it;
}

const Json* optioneel(const Json& obj, std::string_view sleutel) {
    return json::veld(obj, sleutel);
}

double getal(const Json& j, const Pad& pad) {
    if (!j.is_number()) verkeerdType(j, pad, "Double");
    return j.get<double>();
}

int64_t geheel(const Json& j, const Pad& pad) {
    auto g = json::leesGeheel(j);
    if (!g) verkeerdType(j, pad, "Int64");
    return *g;
}

std::string tekst(const Json& j, const Pad& pad) {
    if (!j.is_string()) verkeerdType(j, pad, "String");
    return j.get<std::string>();
}

const Json& lijst(const Json& j, const Pad& pad) {
    if (!j.is_array()) verkeerdType(j, pad, "Array");
    return j;
}

Json schrijfGetal(double d) {
    if (!std::isfinite(d)) throw CodeerFout();
    if (std::floor(d) == d && std::fabs(d) < 9.0e15) return Json(static_cast<int64_t>(d));
    return Json(d);
}

} // namespace zegwerk::vergaderjson
