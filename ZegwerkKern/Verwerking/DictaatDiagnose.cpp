/*
 * Records the diagnosis of one dictation and round-trips it through JSON. maak turns an optional
 * recognition error into its code and a processing time in seconds into whole milliseconds.
 * naarJson writes only the fields that are set, and uitJson rebuilds the record and requires
 * "tijd".
 */
#include "Verwerking/DictaatDiagnose.h"

#include "Basis/JsonHulp.h"

#include <cmath>

namespace zegwerk {

DictaatDiagnose DictaatDiagnose::maak(const std::optional<HerkenningsFout>& fout,
                                      std::optional<double> verwerking, Datum tijd) {
    std::optional<int64_t> ms;
    if (verwerking && std::isfinite(*verwerking)) {
        // Clamp before converting: a huge time must not overflow the integer.
        double m = std::round(*verwerking * 1000.0);
        if (!(m > 0)) m = 0; // also a product that overflowed to -inf
        if (m > static_cast<double>(maximumMs)) m = static_cast<double>(maximumMs);
        ms = static_cast<int64_t>(m);
    }
    std::optional<std::string> foutcode;
    if (fout) foutcode = fout->code();
    return DictaatDiagnose{std::move(foutcode), ms, tijd};
}

Json DictaatDiagnose::naarJson() const {
    Json j = Json::object();
    if (foutcode) j["foutcode"] = *foutcode;
    if (verwerkingsMs) j["verwerkingsMs"] = *verwerkingsMs;
    j["tijd"] = json::schrijfDatum(tijd);
    return j;
}

std::optional<DictaatDiagnose> DictaatDiagnose::uitJson(const Json& j) {
    const Json* t = json::veld(j, "tijd");
    if (!t) return std::nullopt;
    auto tijd = json::leesDatum(*t);
    if (!tijd) return std::nullopt;
    DictaatDiagnose d{std::nullopt, std::nullopt, *tijd};
    // A field that is present but has the wrong type rejects the whole record instead of being
    // dropped.
    if (const Json* c = json::veld(j, "foutcode")) {
        d.foutcode = json::leesTekst(*c);
        if (!d.foutcode) return std::nullopt;
    }
    if (const Json* m = json::veld(j, "verwerkingsMs")) {
        d.verwerkingsMs = json::leesGeheel(*m);
        if (!d.verwerkingsMs) return std::nullopt;
    }
    return d;
}

} // namespace zegwerk
