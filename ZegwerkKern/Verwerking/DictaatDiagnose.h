// How the last dictation ended: the stable code of the error that ended it, the processing time and the
// moment. Kept in the shared store and sent with a feedback report; it never holds dictated text.
#pragma once

#include "Basis/Json.h"
#include "Basis/Tijd.h"
#include "Verwerking/HerkenningsFout.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zegwerk {

struct DictaatDiagnose {
    static constexpr int64_t maximumMs = 3'600'000;

    std::optional<std::string> foutcode;  // none after a success
    std::optional<int64_t> verwerkingsMs; // 0 ... maximumMs
    Datum tijd;

    // From the error that ended the dictation (none after a success) and a processing time in seconds:
    // only the error's code is kept; the time becomes whole milliseconds, halves rounded away from zero,
    // held to 0 ... maximumMs, and a time that is not finite is left out.
    static DictaatDiagnose maak(const std::optional<HerkenningsFout>& fout, std::optional<double> verwerking,
                                Datum tijd);

    Json naarJson() const;
    static std::optional<DictaatDiagnose> uitJson(const Json& j);
    friend bool operator==(const DictaatDiagnose&, const DictaatDiagnose&) = default;
};

} // namespace zegwerk
