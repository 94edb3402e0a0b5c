// How the core reads and writes JSON: field names as keys, absent optionals left out, enumerations by
// raw value, dates as milliseconds since 1970 (fraction kept), payload enumerations as
// {"case": {"_0": value}}, UUIDs in upper case. Readers refuse a value of the wrong JSON type, because
// nlohmann would quietly turn `true` or `1.7` into an integer.
#pragma once

#include "Basis/Json.h"
#include "Basis/JsonKaart.h"
#include "Basis/Tekst.h"
#include "Basis/Tijd.h"
#include "Basis/Uuid.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zegwerk::json {

// The value under a key, or nullptr when the key is absent or null, or `obj` is no object.
inline const Json* veld(const Json& obj, std::string_view sleutel) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(sleutel);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

inline std::optional<bool> leesBool(const Json& j) {
    if (!j.is_boolean()) return std::nullopt;
    return j.get<bool>();
}

// A whole number: an integer, or a floating-point number without fraction within range.
inline std::optional<int64_t> leesGeheel(const Json& j) {
    if (j.is_number_integer() && !j.is_number_unsigned()) return j.get<int64_t>();
    if (j.is_number_unsigned()) {
        auto u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (std::isfinite(d) && std::floor(d) == d && d >= -9.2e18 && d <= 9.2e18)
            return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

inline std::optional<double> leesGetal(const Json& j) {
    if (!j.is_number()) return std::nullopt;
    return j.get<double>();
}

inline std::optional<std::string> leesTekst(const Json& j) {
    if (!j.is_string()) return std::nullopt;
    return j.get<std::string>();
}

inline std::optional<Datum> leesDatum(const Json& j) {
    auto ms = leesGetal(j);
    if (!ms) return std::nullopt;
    return Datum{*ms};
}

inline Json schrijfDatum(Datum d) {
    if (std::isfinite(d.ms) && std::floor(d.ms) == d.ms && std::fabs(d.ms) < 9.0e15)
        return Json(static_cast<int64_t>(d.ms));
    return Json(d.ms);
}

inline std::optional<Uuid> leesUuid(const Json& j) {
    auto s = leesTekst(j);
    if (!s) return std::nullopt;
    return Uuid::vanTekst(*s);
}

inline Json schrijfUuid(const Uuid& u) {
    return Json(u.tekst());
}

// A list, all or nothing: one element that does not read fails the whole list.
template <class T, class F> std::optional<std::vector<T>> leesLijst(const Json& j, F&& element) {
    if (!j.is_array()) return std::nullopt;
    std::vector<T> uit;
    uit.reserve(j.size());
    for (const auto& e : j) {
        std::optional<T> v = element(e);
        if (!v) return std::nullopt;
        uit.push_back(std::move(*v));
    }
    return uit;
}

inline std::optional<std::vector<std::string>> leesTekstLijst(const Json& j) {
    return leesLijst<std::string>(j, [](const Json& e) { return leesTekst(e); });
}

// A map keyed by text, all or nothing.
template <class T, class F>
std::optional<std::map<std::string, T, tekst::CanoniekeVolgorde>> leesMap(const Json& j, F&& waarde) {
    if (!j.is_object()) return std::nullopt;
    std::map<std::string, T, tekst::CanoniekeVolgorde> uit;
    for (const auto& [k, v] : j.items()) {
        std::optional<T> w = waarde(v);
        if (!w) return std::nullopt;
        uit.insert_or_assign(k, std::move(*w));
    }
    return uit;
}

// An enumeration case with a payload: {"case": {"_0": payload}}.
inline Json schrijfGeval(std::string_view geval, Json payload) {
    Json binnen = Json::object();
    binnen["_0"] = std::move(payload);
    Json j = Json::object();
    j[std::string(geval)] = std::move(binnen);
    return j;
}

// Reads {"case": {"_0": payload}}: the case name and the payload; a case without payload gives null.
inline std::optional<std::pair<std::string, Json>> leesGeval(const Json& j) {
    if (!j.is_object() || j.size() != 1) return std::nullopt;
    auto it = j.begin();
    if (!it->is_object()) return std::nullopt;
    auto p = it->find("_0");
    return std::make_pair(it.key(), p == it->end() ? Json() : *p);
}

// No record nests more than a handful of levels. Copying, comparing or writing a value is recursive,
// so a document nested far deeper would run out of stack long after it was read.
inline constexpr std::size_t maximumDiepte = 256;

// Whether arrays and objects nest deeper than `maximum` anywhere in the text (strings skipped).
inline bool nestingTeDiep(std::string_view tekst, std::size_t maximum = maximumDiepte) {
    std::size_t diepte = 0;
    bool inTekst = false;
    for (std::size_t i = 0; i < tekst.size(); ++i) {
        const char c = tekst[i];
        if (inTekst) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inTekst = false;
        } else if (c == '"') {
            inTekst = true;
        } else if (c == '[' || c == '{') {
            if (++diepte > maximum) return true;
        } else if ((c == ']' || c == '}') && diepte > 0) {
            --diepte;
        }
    }
    return false;
}

// Parses text; none for invalid JSON or nesting beyond `maximum` (never throws).
inline std::optional<Json> ontleed(std::string_view tekst, std::size_t maximum = maximumDiepte) {
    if (nestingTeDiep(tekst, maximum)) return std::nullopt;
    Json j = Json::parse(tekst, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

inline std::string schrijf(const Json& j) {
    return j.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

} // namespace zegwerk::json
