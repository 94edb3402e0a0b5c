// The meeting report for e-mail: the subject, one self-contained HTML document for a mail composer, and a
// "mailto:" link with the report as plain text for where no composer is available.
#pragma once

#include "Basis/Tijd.h"
#include "Vergadering/Vergadering.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zegwerk {

struct VergaderingMail {
    // The longest mailto link handed out, in characters.
    static constexpr int64_t mailtoGrens = 60000;

    // `locale` is an ICU locale id ("nl_NL"); `tijdzone` an IANA zone id, empty for the current one.
    static std::string onderwerp(Datum datum, std::string_view locale, std::string_view tijdzone = {});
    static std::string html(const Vergadering& vergadering, Datum datum, std::string_view locale,
                            std::string_view tijdzone = {});
    // &, <, >, " and ' as character references, per code point; invalid UTF-8 becomes U+FFFD.
    static std::string escape(std::string_view tekst);
    // "mailto:?subject=...&body=..." with everything outside A-Z a-z 0-9 -._~ percent-encoded; none when
    // longer than `mailtoGrens`.
    static std::optional<std::string> mailtoURL(std::string_view onderwerp, std::string_view tekst);
    // With the transcript when it fits, else the report with a closing line pointing to the app.
    static std::optional<std::string> mailtoURL(const Vergadering& vergadering, std::string_view onderwerp);
};

} // namespace zegwerk
