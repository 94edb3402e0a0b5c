/*
 * Reads a relay 429 answer into a `ZegwerkLimiet` and turns it into a Dutch message for the user.
 * `vanAntwoord` takes the limit kind and a strict internet date from the JSON body. When that
 * gives no usable date, it falls back to the Retry-After header read as seconds through
 * `leesDecimaal`. Either date must lie between now and a year ahead. `melding` formats the date
 * with ICU in Dutch, and `rauw`/`uitRauw` map the kinds to and from their wire names.
 */
#include "Verwerking/ZegwerkLimiet.h"

#include "Basis/JsonHulp.h"
#include "Basis/Lokalisatie.h"
#include "Verwerking/HTTPTransport.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace zegwerk {

// A value outside the enumerators falls back to "dienst", the kind a `ZegwerkLimiet` has by
// default.
std::string_view rauw(ZegwerkLimiet::Soort s) {
    switch (s) {
    case ZegwerkLimiet::Soort::dag:
        return "dag";
    case ZegwerkLimiet::Soort::maand:
        return "maand";
    case ZegwerkLimiet::Soort::totaal:
        return "totaal";
    case ZegwerkLimiet::Soort::dienst:
        return "dienst";
    case ZegwerkLimiet::Soort::pogingen:
        return "pogingen";
    }
    return "dienst";
}

// Looks the text up among `alleLimietSoorten`. Unknown text gives nullopt, so `vanAntwoord` keeps
// `dienst`.
template <> std::optional<ZegwerkLimiet::Soort> uitRauw<ZegwerkLimiet::Soort>(std::string_view r) {
    return zoekRauw(alleLimietSoorten, r);
}

namespace limiet {

namespace {

// Reads exactly `n` ASCII digits starting at `van`; ("2026-05", 5, 2) gives 5. On failure `uit` is
// left untouched.
bool cijfers(std::string_view s, std::size_t van, std::size_t n, int& uit) {
    if (van + n > s.size()) return false;
    int w = 0;
    for (std::size_t i = van; i < van + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        w = w * 10 + (s[i] - '0');
    }
    uit = w;
    return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t dagenSinds1970(int64_t j, int m, int d) {
    // Counts years from March so that the leap day falls at the end of a year. Tracing 1970-01-01:
    // j = 1969, era = 4, jvE = 369, dvJ = 306, dvE = 135080, and 4 × 146097 + 135080 − 719468 = 0.
    j -= m <= 2;
    // Floors the division for negative years, so every era spans exactly 400 years.
    const int64_t era = (j >= 0 ? j : j - 399) / 400;
    const int64_t jvE = j - era * 400;
    const int64_t dvJ = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t dvE = jvE * 365 + jvE / 4 - jvE / 100 + dvJ;
    return era * 146097 + dvE - 719468;
}

bool isSchrikkeljaar(int j) {
    return (j % 4 == 0 && j % 100 != 0) || j % 400 == 0;
}

} // namespace

std::optional<Datum> leesInternetDatum(std::string_view s) {
    // YYYY-MM-DDTHH:MM:SS[.f+](Z|+HH:MM|-HH:MM)
    int j, m, d, u, mi, se;
    // Twenty characters is the shortest form: the 19 characters of date and time plus 'Z'.
    if (s.size() < 20) return std::nullopt;
    if (!cijfers(s, 0, 4, j) || s[4] != '-' || !cijfers(s, 5, 2, m) || s[7] != '-' || !cijfers(s, 8, 2, d) ||
        s[10] != 'T' || !cijfers(s, 11, 2, u) || s[13] != ':' || !cijfers(s, 14, 2, mi) || s[16] != ':' ||
        !cijfers(s, 17, 2, se))
        return std::nullopt;
    static constexpr int dagenInMaand[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1) return std::nullopt;
    // February gets a 29th day only in leap years, so 2100-02-29 is rejected.
    if (d > dagenInMaand[m - 1] + (m == 2 && isSchrikkeljaar(j) ? 1 : 0)) return std::nullopt;
    // A seconds value of 60 is accepted and rolls into the next minute through the arithmetic
    // below.
    if (u > 23 || mi > 59 || se > 60) return std::nullopt;

    std::size_t i = 19;
    double fractie = 0;
    // Any number of fraction digits is read, but a point with no digits after it is rejected.
    if (i < s.size() && s[i] == '.') {
        ++i;
        double schaal = 0.1;
        const std::size_t begin = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            fractie += (s[i] - '0') * schaal;
            schaal /= 10;
            ++i;
        }
        if (i == begin) return std::nullopt;
    }
    int verschuiving = 0; // minutes east of UTC
    if (i < s.size() && s[i] == 'Z') {
        ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        int zu, zm;
        // The offset must be exactly ±HH:MM; `cijfers` does its own bounds check for both digit
        // pairs.
        if (!cijfers(s, i + 1, 2, zu) || i + 3 >= s.size() || s[i + 3] != ':' || !cijfers(s, i + 4, 2, zm))
            return std::nullopt;
        if (zu > 23 || zm > 59) return std::nullopt;
        // "-05:00" gives −300.
        verschuiving = (zu * 60 + zm) * (s[i] == '-' ? -1 : 1);
        i += 6;
    } else {
        return std::nullopt;
    }
    // Any trailing character after the zone rejects the whole string.
    if (i != s.size()) return std::nullopt;

    // Subtracting the offset yields UTC: 06:00:00+02:00 becomes 04:00:00Z.
    const int64_t seconden = dagenSinds1970(j, m, d) * 86400 + int64_t{u} * 3600 + int64_t{mi} * 60 + se -
                             int64_t{verschuiving} * 60;
    // Whole seconds and the fraction are both scaled to milliseconds.
    return Datum{static_cast<double>(seconden) * 1000.0 + fractie * 1000.0};
}

// Checks the grammar first: optional sign, digits, optional point with digits, optional exponent.
// "5.", ".5" and "1e3" pass, while "", ".", "1e", " 5" and "inf" fail. Only then does `strtod`
// parse a NUL-terminated copy, since a `string_view` need not be terminated.
std::optional<double> leesDecimaal(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t voor = 0, na = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i, ++voor;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++na;
    }
    if (voor + na == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++exp;
        if (exp == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    const std::string kopie(s);
    const double w = std::strtod(kopie.c_str(), nullptr);
    // A number too large for a date would give an instant no calendar can show.
    if (!std::isfinite(w)) return std::nullopt;
    return w;
}

} // namespace limiet

// The body is read first and a usable body date wins. The header is consulted only when the body
// gave no date in range.
ZegwerkLimiet ZegwerkLimiet::vanAntwoord(std::string_view inhoud, const HTTPAntwoord& antwoord, Datum nu) {
    ZegwerkLimiet uit;
    std::optional<std::string> soort, weer;
    bool leesbaar = false;
    if (auto j = json::ontleed(inhoud); j && j->is_object()) {
        leesbaar = true;
        // A present key that is not a string discards both keys, even one read already. For
        // example, {"soort":"dag","weer_mogelijk":5} yields kind `dienst` and no body date.
        for (const char* sleutel : {"soort", "weer_mogelijk"}) {
            const Json* v = json::veld(*j, sleutel);
            if (!v) continue;
            if (!v->is_string()) {
                leesbaar = false; // a key of the wrong type spoils the whole body
                break;
            }
            (std::string_view(sleutel) == "soort" ? soort : weer) = v->get<std::string>();
        }
    }
    if (leesbaar) {
        // An unknown kind name leaves the default `dienst`.
        if (soort)
            if (auto s = uitRauw<Soort>(*soort)) uit.soort = *s;
        // A moment already past or more than a year ahead is no date worth showing, from the body no more
        // than from the header: it counts as unreadable.
        if (weer)
            if (auto d = limiet::leesInternetDatum(*weer)) {
                const double over = d->secondenSinds(nu);
                if (over >= 0 && over <= maximaleWacht) uit.weerMogelijk = d;
            }
    }
    if (!uit.weerMogelijk) {
        // Retry-After is read only as a number of seconds: "120" gives `nu` plus 120 s, and an
        // HTTP-date form fails `leesDecimaal` and gives no date.
        if (auto ra = antwoord.kopregels.waarde("Retry-After"))
            // Only a wait from now to a year ahead makes a date worth showing; a negative or absurd one
            // leaves the message without a date.
            if (auto sec = limiet::leesDecimaal(*ra); sec && *sec >= 0 && *sec <= maximaleWacht)
                uit.weerMogelijk = nu.plus(*sec);
    }
    return uit;
}

namespace {

// Medium date with short time, in the default time zone. If ICU cannot create a formatter, the
// result is an empty string.
std::string formatteer(Datum d) {
    // Every text the user sees is Dutch, so the date is too, whatever the desktop's locale; the time
    // zone stays the user's own.
    const icu::Locale taal("nl", "NL");
    std::unique_ptr<icu::DateFormat> fmt(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, taal));
    if (!fmt) return {};
    icu::UnicodeString u;
    fmt->format(static_cast<UDate>(d.ms), u);
    std::string uit;
    u.toUTF8String(uit);
    return uit;
}

} // namespace

// Only `dag`, `maand` and `totaal` fill `%@` with the date, and each has a dateless text for when
// `weerMogelijk` is empty.
std::string ZegwerkLimiet::melding() const {
    switch (soort) {
    case Soort::dag:
        if (weerMogelijk)
            return gelokaliseerd("Je daglimiet is bereikt. Vanaf %@ kan het weer. Je kunt blijven typen.",
                                 {formatteer(*weerMogelijk)});
        return gelokaliseerd("Je daglimiet is bereikt. Probeer het morgen opnieuw. Je kunt blijven typen.");
    case Soort::maand:
        if (weerMogelijk)
            return gelokaliseerd("Je maandlimiet is bereikt. Vanaf %@ kan het weer. Je kunt blijven typen.",
                                 {formatteer(*weerMogelijk)});
        return gelokaliseerd(
            "Je maandlimiet is bereikt. Probeer het volgende maand opnieuw. Je kunt blijven typen.");
    case Soort::totaal:
        if (weerMogelijk)
            return gelokaliseerd(
                "De Zegwerk-server heeft deze maand zijn limiet bereikt. Vanaf %@ kan het weer. Je "
                "kunt blijven typen.",
                {formatteer(*weerMogelijk)});
        return gelokaliseerd(
            "De Zegwerk-server heeft deze maand zijn limiet bereikt. Probeer het later opnieuw. Je "
            "kunt blijven typen.");
    case Soort::dienst:
        return gelokaliseerd("De Zegwerk-server zit tijdelijk aan zijn limiet. Probeer het later opnieuw.");
    case Soort::pogingen:
        return gelokaliseerd("Te veel pogingen. Probeer het over een uur opnieuw.");
    }
    // Reached only for a value outside the enumerators, which gets an empty message.
    return {};
}

} // namespace zegwerk
