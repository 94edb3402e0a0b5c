/*
 * Builds the e-mail form of a meeting report: a localized subject line, an HTML document laid out
 * as nested presentation tables with inline styles, and a percent-encoded mailto link. Dates come
 * from ICU in the caller's locale and time zone. `dagTekst` feeds both the subject and the date
 * line under the heading, so the two show the same day text. `html` builds each section as one
 * table-row string in display order, sums their sizes to reserve once, and then wraps them in the
 * page skeleton. All meeting text passes through `escape`, or through `metRegels`, which escapes
 * first and then turns newlines into `<br>`. The mailto path measures the encoded length before
 * encoding and gives up past `mailtoGrens`, and the meeting overload retries without the
 * transcript.
 */
#include "Vergadering/VergaderingMail.h"

#include "Basis/Lokalisatie.h"
#include "Basis/Tekst.h"

#include <unicode/brkiter.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace zegwerk {

namespace {

// Colours and font stack are pasted unescaped inside double-quoted style attributes, so none of
// these values may contain a double quote.
constexpr std::string_view inkt = "#0E0F11";
constexpr std::string_view gedempt = "#52555C";
constexpr std::string_view lijn = "#E7E8EB";
constexpr std::string_view pagina = "#FFFFFF";
constexpr std::string_view paneel = "#F5F6F8";
constexpr std::string_view lettertypen =
    "'Plus Jakarta Sans', -apple-system, 'Helvetica Neue', Arial, sans-serif";
// The table opening is left without its closing '>' so a caller can add a style attribute first;
// every use appends either ">" or " style=...>".
constexpr std::string_view tabel =
    R"(<table role="presentation" width="100%" cellpadding="0" cellspacing="0" border="0")";

// Turns a view into an owning string so it can be joined with `+` to other strings.
std::string s(std::string_view v) {
    return std::string(v);
}

// ---- Dates, in the given locale and time zone ----

std::unique_ptr<icu::TimeZone> zone(std::string_view id) {
    // An empty id means the process's default zone.
    if (id.empty()) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    return std::unique_ptr<icu::TimeZone>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), id.size()))));
}

icu::Locale locaal(std::string_view id) {
    // The id is copied into a std::string because a string_view need not be NUL-terminated and
    // Locale takes a C string.
    return icu::Locale(std::string(id).c_str());
}

std::string utf8(const icu::UnicodeString& u) {
    std::string uit;
    u.toUTF8String(uit);
    return uit;
}

std::string opmaak(icu::DateFormat& f, Datum datum, std::string_view tijdzone) {
    // adoptTimeZone takes ownership, hence release(); the formatter is changed in place, so every
    // call sets the zone again.
    f.adoptTimeZone(zone(tijdzone).release());
    icu::UnicodeString uit;
    // UDate is ICU's milliseconds since 1970 as a double, which matches the `ms` field passed in.
    f.format(static_cast<UDate>(datum.ms), uit);
    return utf8(uit);
}

std::string dagTekst(Datum datum, const icu::Locale& loc, std::string_view tijdzone) {
    UErrorCode st = U_ZERO_ERROR;
    // The generator chooses the locale's own order for weekday, day and full month name from the
    // skeleton below.
    std::unique_ptr<icu::DateTimePatternGenerator> gen(
        icu::DateTimePatternGenerator::createInstance(loc, st));
    // `gen` is only dereferenced when its creation succeeded; otherwise the pattern stays empty
    // and the failure falls through to the fixed pattern.
    icu::UnicodeString patroon = U_SUCCESS(st) ? gen->getBestPattern(u"EEEEdMMMM", st) : icu::UnicodeString();
    if (U_FAILURE(st)) {
        // The status is reset because ICU calls do nothing when handed a status that already holds
        // a failure, so the constructor below would fail too.
        st = U_ZERO_ERROR;
        patroon = u"EEEE d MMMM";
    }
    icu::SimpleDateFormat f(patroon, loc, st);
    // Without a formatter the day text is empty; the subject and the date line still render, just
    // without the day.
    if (U_FAILURE(st)) return {};
    return opmaak(f, datum, tijdzone);
}

std::string tijdTekst(Datum datum, const icu::Locale& loc, std::string_view tijdzone) {
    std::unique_ptr<icu::DateFormat> f;
    // Dutch gets a fixed 24-hour pattern whose hour has no leading zero, so nine past five in the
    // morning prints as 9:05; every other language uses its own short time style.
    if (std::string_view(loc.getLanguage()) == "nl") {
        UErrorCode st = U_ZERO_ERROR;
        auto eigen = std::make_unique<icu::SimpleDateFormat>(u"H:mm", loc, st);
        if (U_SUCCESS(st)) f = std::move(eigen);
    } else {
        f.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, loc));
    }
    // Empty when neither formatter could be built, for example when createTimeInstance returns
    // null.
    if (!f) return {};
    return opmaak(*f, datum, tijdzone);
}

// The first user-perceived character upper-cased by the locale's rules, the rest unchanged.
std::string eersteHoofdletter(const std::string& t, const icu::Locale& loc) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(t);
    if (u.isEmpty()) return t;
    UErrorCode st = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> bi(icu::BreakIterator::createCharacterInstance(loc, st));
    // If no break iterator can be made, only the first UTF-16 unit is upper-cased.
    int32_t eind = 1;
    if (U_SUCCESS(st)) {
        bi->setText(u);
        eind = bi->next();
        // A text that holds a single character ends at its full length.
        if (eind == icu::BreakIterator::DONE) eind = u.length();
    }
    icu::UnicodeString eerste(u, 0, eind);
    // The locale's case rules apply, so in Turkish a leading "i" becomes a dotted capital I.
    eerste.toUpper(loc);
    return utf8(eerste) + utf8(icu::UnicodeString(u, eind));
}

std::string datumRegel(Datum datum, const icu::Locale& loc, std::string_view tijdzone) {
    // For a day text "maandag 3 maart", the first character is capitalised and the time is added
    // after a comma, giving "Maandag 3 maart, 14:30".
    return eersteHoofdletter(dagTekst(datum, loc, tijdzone), loc) + ", " + tijdTekst(datum, loc, tijdzone);
}

std::string metaRegel(const Vergadering& v) {
    // Whole minutes, halves away from zero, at least one; a length that is no number counts as none.
    const double m = std::round(v.duur() / 60.0);
    int64_t minuten = 1;
    // Values of 1 or below, and NaN or infinity, keep the minimum of 1. Anything near 2^63 or
    // above is clamped, because converting a double outside int64 range is undefined.
    if (std::isfinite(m) && m > 1) minuten = m >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(m);
    std::string uit = gelokaliseerd("%lld minuten", {minuten});
    // The speaker count is added only when the meeting has speaker ids.
    if (const auto ids = v.sprekerIds(); !ids.empty())
        uit += ", " + gelokaliseerd("%lld sprekers", {static_cast<int64_t>(ids.size())});
    return uit;
}

// ---- HTML pieces ----

std::string metRegels(std::string_view t) {
    // Escaping comes first so the `<br>` inserted afterwards is not escaped itself; every newline
    // byte becomes one `<br>`.
    const std::string e = VergaderingMail::escape(t);
    std::string uit;
    uit.reserve(e.size());
    for (char c : e) {
        if (c == '\n')
            uit += "<br>";
        else
            uit += c;
    }
    return uit;
}

std::string rij(std::string_view stijl, std::string_view inhoud) {
    // Both arguments are inserted as they are, so callers must pass already escaped content.
    return "<tr><td style=\"" + s(stijl) + "\">" + s(inhoud) + "</td></tr>";
}

std::string kopRij(int boven, const std::string& kop) {
    // `boven` is the space above the heading in pixels: callers pass 22 for the first section
    // after the divider and 24 or 28 after an earlier one.
    return rij(
        "padding-top:" + std::to_string(boven) +
            "px;font-size:12px;line-height:16px;font-weight:700;letter-spacing:1px;text-transform:uppercase;"
            "color:" +
            s(gedempt) + ";",
        VergaderingMail::escape(kop));
}

const std::string& scheidingslijn() {
    // Built once on first use and then shared; initialising a function-local static is thread-safe
    // in C++11 and later.
    static const std::string lijnTekst =
        s(tabel) + ">" +
        "<tr><td height=\"1\" style=\"height:1px;line-height:1px;font-size:1px;"
        "background:" +
        s(lijn) + ";\">&nbsp;</td></tr>" + "</table>";
    return lijnTekst;
}

std::string puntRij(const std::string& t) {
    // The bullet cell and the text cell share one style, so the bullet lines up with the first
    // line of text.
    const std::string stijl = "padding-top:4px;font-size:16px;line-height:24px;color:" + s(inkt) + ";";
    return "<tr><td width=\"18\" valign=\"top\" style=\"width:18px;" + stijl +
           "\">&bull;</td><td valign=\"top\" style=\"" + stijl + "\">" + metRegels(t) + "</td></tr>";
}

std::string actieRij(const Actie& a, std::size_t index, const Vergadering& v) {
    // The first shown row has no top border, so lines appear only between rows.
    const std::string rand = index == 0 ? std::string() : "border-top:1px solid " + s(lijn) + ";";
    std::string naam = gelokaliseerd("Nog niemand");
    std::string_view kleur = gedempt;
    // Without an owner, or with one that is blank after trimming, the row shows "Nog niemand" in
    // the muted colour; otherwise it shows the name that `v.naam` gives for the trimmed id, in
    // ink.
    if (a.wie) {
        if (std::string wie = tekst::trimWitEnRegels(*a.wie); !wie.empty()) {
            naam = v.naam(wie);
            kleur = inkt;
        }
    }
    std::string taak = metRegels(tekst::trimWitEnRegels(a.wat));
    if (a.wanneer) {
        // The due text goes into the localized template raw and the whole result is escaped once,
        // so it is never escaped twice.
        if (std::string wanneer = tekst::trimWitEnRegels(*a.wanneer); !wanneer.empty())
            taak += "<br><span style=\"font-size:13px;line-height:20px;color:" + s(gedempt) + ";\">" +
                    VergaderingMail::escape(gelokaliseerd("Wanneer: %@", {std::string_view(wanneer)})) +
                    "</span>";
    }
    return "<tr><td width=\"104\" valign=\"top\" style=\"width:104px;padding:10px 0;" + rand +
           "font-size:15px;line-height:22px;font-weight:700;color:" + s(kleur) + ";\">" +
           VergaderingMail::escape(naam) + "</td><td valign=\"top\" style=\"padding:10px 0;" + rand +
           "font-size:15px;line-height:22px;color:" + s(inkt) + ";\">" + taak + "</td></tr>";
}

// ---- Percent-encoding ----

bool vrij(unsigned char c) {
    // Only these unreserved ASCII characters stay literal; every other byte is encoded.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Must count exactly as `procentCodeer` writes: one character for a free byte, three for "%XX".
// For example, "é" is two UTF-8 bytes and so counts as 6.
std::size_t gecodeerdeLengte(std::string_view t) {
    std::size_t n = 0;
    for (unsigned char c : t)
        n += vrij(c) ? 1 : 3;
    return n;
}

// Each byte of a multibyte character is encoded on its own, in upper-case hex. A space becomes %20
// and "&" becomes %26, so text in the body cannot start a new query parameter.
void procentCodeer(std::string& uit, std::string_view t) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (unsigned char c : t) {
        if (vrij(c)) {
            uit += static_cast<char>(c);
        } else {
            uit += '%';
            uit += hex[c >> 4];
            uit += hex[c & 0xF];
        }
    }
}

} // namespace

std::string VergaderingMail::escape(std::string_view t) {
    // Every special character is ASCII, and in valid UTF-8 an ASCII byte is always a code point of its
    // own, so walking bytes escapes it even when a combining mark follows.
    const std::string heel = tekst::repareerUtf8(t);
    std::string uit;
    // One extra byte is reserved for every eight bytes of input, to make room for the longer
    // character references.
    uit.reserve(heel.size() + heel.size() / 8);
    for (char c : heel) {
        switch (c) {
        case '&':
            uit += "&amp;";
            break;
        case '<':
            uit += "&lt;";
            break;
        case '>':
            uit += "&gt;";
            break;
        case '"':
            uit += "&quot;";
            break;
        case '\'':
            uit += "&#39;";
            break;
        default:
            uit += c;
        }
    }
    return uit;
}

std::string VergaderingMail::onderwerp(Datum datum, std::string_view locale, std::string_view tijdzone) {
    // The subject uses the same day text as the date line, but without capitalising its first
    // character.
    const std::string dag = dagTekst(datum, locaal(locale), tijdzone);
    return gelokaliseerd("Verslag vergadering %@", {std::string_view(dag)});
}

std::string VergaderingMail::html(const Vergadering& v, Datum datum, std::string_view locale,
                                  std::string_view tijdzone) {
    const icu::Locale loc = locaal(locale);
    std::string taal = loc.getLanguage();
    // The lang attribute falls back to "nl" when the locale id gives no language, for example an
    // empty id.
    if (taal.empty()) taal = "nl";

    std::vector<std::string> rijen;
    // The brand markup is a literal and is not escaped.
    rijen.push_back(
        rij("font-size:24px;line-height:28px;font-weight:800;letter-spacing:-0.6px;color:" + s(inkt) + ";",
            "Zegwerk<span style=\"color:#D6221C;\">.</span>"));
    rijen.push_back(
        rij("padding-top:24px;font-size:26px;line-height:32px;font-weight:800;letter-spacing:-0.6px;color:" +
                s(inkt) + ";",
            escape(gelokaliseerd("Verslag vergadering"))));
    rijen.push_back(rij("padding-top:6px;font-size:15px;line-height:22px;color:" + s(gedempt) + ";",
                        escape(datumRegel(datum, loc, tijdzone)) + "<br>" + escape(metaRegel(v))));
    rijen.push_back("<tr><td style=\"padding-top:20px;\">" + scheidingslijn() + "</td></tr>");

    // Records whether any report section was shown, which sets the space above the transcript
    // heading: 28 after a section, 22 when the transcript comes first.
    bool ietsGetoond = false;
    if (const auto& verslag = v.verslag()) {
        const std::string samenvatting = tekst::trimWitEnRegels(verslag->samenvatting);
        const bool metSamenvatting = !samenvatting.empty();
        if (metSamenvatting) {
            rijen.push_back(kopRij(22, VergaderingTekst::samenvatting()));
            rijen.push_back(rij("padding-top:8px;font-size:16px;line-height:24px;color:" + s(inkt) + ";",
                                metRegels(samenvatting)));
        }

        std::string punten;
        for (const std::string& b : verslag->besluiten)
            if (std::string t = tekst::trimWitEnRegels(b); !t.empty()) punten += puntRij(t);
        const bool metBesluiten = !punten.empty();
        if (metBesluiten) {
            // 22 when this is the first heading under the divider, 24 when the summary came before
            // it.
            rijen.push_back(kopRij(metSamenvatting ? 24 : 22, VergaderingTekst::besluiten()));
            rijen.push_back("<tr><td style=\"padding-top:6px;\">" + s(tabel) + ">" + punten +
                            "</table></td></tr>");
        }

        std::string acties;
        std::size_t index = 0;
        for (const Actie& a : verslag->acties)
            if (!tekst::trimWitEnRegels(a.wat).empty()) acties += actieRij(a, index++, v);
        const bool metActies = index > 0;
        if (metActies) {
            rijen.push_back(
                kopRij(metSamenvatting || metBesluiten ? 24 : 22, VergaderingTekst::actiepunten()));
            // The panel is an outer table carrying the background and rounded corners, a padding
            // cell, and an inner table with the action rows.
            rijen.push_back("<tr><td style=\"padding-top:10px;\">" + s(tabel) + " style=\"background:" +
                            s(paneel) + ";border-radius:14px;\"><tr><td style=\"padding:6px 16px;\">" +
                            s(tabel) + ">" + acties + "</table></td></tr></table></td></tr>");
        }
        ietsGetoond = metSamenvatting || metBesluiten || metActies;
    }

    const std::vector<Vergadering::Alinea> alineas = v.alineas();
    if (!alineas.empty()) {
        rijen.push_back(kopRij(ietsGetoond ? 28 : 22, VergaderingTekst::transcript()));
        for (std::size_t i = 0; i < alineas.size(); ++i) {
            const auto& a = alineas[i];
            // A speaker line with the escaped name and start time; the first paragraph has 12px
            // above it, each later one 14px.
            rijen.push_back(
                rij("padding-top:" + std::string(i == 0 ? "12" : "14") +
                        "px;font-size:14px;line-height:20px;font-weight:700;color:" + s(inkt) + ";",
                    escape(v.naam(a.spreker)) + " <span style=\"font-weight:600;font-size:13px;color:" +
                        s(gedempt) + ";\">&nbsp;" + escape(v.tijd(a.start)) + "</span>"));
            // Paragraph text is not trimmed; its newlines become `<br>`.
            rijen.push_back(rij("padding-top:2px;font-size:15px;line-height:22px;color:" + s(inkt) + ";",
                                metRegels(a.tekst)));
        }
    }

    rijen.push_back("<tr><td style=\"padding-top:28px;\">" + scheidingslijn() + "</td></tr>");
    rijen.push_back(
        rij("padding-top:14px;font-size:12px;line-height:18px;color:" + s(gedempt) + ";",
            escape(gelokaliseerd(
                "Gemaakt met Zegwerk. Opgenomen en verwerkt in de EU; de audio is verwijderd."))));

    // One allocation for the whole document; a long transcript makes it large.
    std::size_t grootte = 1024;
    for (const std::string& r : rijen)
        grootte += r.size() + 1;
    std::string uit;
    uit.reserve(grootte);
    // The title repeats the subject, computed again from the same date, locale and zone.
    uit += "<!doctype html>\n<html lang=\"" + escape(taal) +
           "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, "
           "initial-scale=1\">\n<title>" +
           escape(onderwerp(datum, locale, tijdzone)) + "</title>\n</head>\n";
    uit += "<body style=\"margin:0;padding:0;background:" + s(pagina) + ";\">\n" + s(tabel) +
           " style=\"background:" + s(pagina) +
           ";\">\n<tr><td align=\"center\" style=\"padding:24px 16px 32px 16px;\">\n";
    uit +=
        s(tabel) + " style=\"max-width:600px;font-family:" + s(lettertypen) + ";color:" + s(inkt) + ";\">\n";
    for (std::size_t i = 0; i < rijen.size(); ++i) {
        // A newline goes between rows but not after the last one; the closing markup begins with
        // its own newline.
        if (i > 0) uit += '\n';
        uit += rijen[i];
    }
    uit += "\n</table>\n</td></tr>\n</table>\n</body></html>";
    return uit;
}

std::optional<std::string> VergaderingMail::mailtoURL(std::string_view onderwerp, std::string_view t) {
    // A text with broken UTF-8 keeps its readable part; the broken bytes become U+FFFD.
    const std::string kop = tekst::repareerUtf8(onderwerp);
    const std::string body = tekst::repareerUtf8(t);
    constexpr std::string_view begin = "mailto:?subject=", midden = "&body=";
    // Every character of the link is ASCII, so its length in characters is its length in bytes; it is
    // measured first so a text far too long is not encoded for nothing.
    const std::size_t lengte = begin.size() + gecodeerdeLengte(kop) + midden.size() + gecodeerdeLengte(body);
    // A text that would encode past `mailtoGrens` is refused before any encoding work is done.
    if (lengte > static_cast<std::size_t>(mailtoGrens)) return std::nullopt;
    std::string link;
    // Since the measured length counts exactly what gets written, this reservation is the final
    // size.
    link.reserve(lengte);
    link += begin;
    procentCodeer(link, kop);
    link += midden;
    procentCodeer(link, body);
    return link;
}

std::optional<std::string> VergaderingMail::mailtoURL(const Vergadering& v, std::string_view onderwerp) {
    // First tries the full text with the transcript; if that is too long, falls back to the report
    // alone plus a closing line, which can itself still be too long and give none.
    if (auto link = mailtoURL(onderwerp, v.alsTekst(true))) return link;
    std::string body = v.alsTekst(false);
    // The blank line is added only when there is report text, so a meeting without a report gets
    // the closing sentence alone.
    if (!body.empty()) body += "\n\n";
    body += gelokaliseerd("Het volledige transcript staat in Zegwerk.");
    return mailtoURL(onderwerp, body);
}

} // namespace zegwerk
