/*
 * Checks the meeting mail builder: the HTML body against a stored reference file, its table rows,
 * the spacing above section headings, action rows, the size line, timestamps, language and clock,
 * escaping, and the mailto link with its length limit and fallback. The helpers build a
 * Vergadering from segments and an optional report and render it with one fixed date, locale
 * "nl_NL" and the Amsterdam zone, so the date text in the output never changes. They also cut the
 * output into rows or headings, so most tests check pieces rather than the whole page. leesMailto
 * reads a link the way a mail program would, so the encoding is checked by a round trip.
 */
#include "Vergadering/VergaderingMail.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>

using namespace zegwerk;

namespace {

// Thursday 5 March 2026, 09:05 in Amsterdam.
const Datum datum{1772697900000.0};
// Every html() call uses this zone, so the weekday and hour in the output stay fixed.
constexpr const char* zone = "Europe/Amsterdam";

// Reads in binary so the bytes and line endings match exactly for the golden comparison. A file
// that cannot be opened gives an empty string, which HtmlGoudenBestand catches with ASSERT_FALSE
// before comparing.
std::string leesBestand(const std::string& pad) {
    std::ifstream in(pad, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets the transcript first and then the report. Without a report, verslagKlaar is not called at
// all, which is not the same as an empty report; BovenruimteVanDeKoppen shows that both render
// alike.
Vergadering met(std::vector<Segment> segmenten, double duur, std::optional<Verslag> verslag = std::nullopt) {
    Vergadering v;
    v.transcriptieKlaar(std::move(segmenten), duur);
    if (verslag) v.verslagKlaar(std::move(*verslag));
    return v;
}

// Only the meeting varies; the date, locale "nl_NL" and zone are fixed for every call.
std::string html(const Vergadering& v) {
    return VergaderingMail::html(v, datum, "nl_NL", zone);
}

// The rows of the content table, one per line.
std::vector<std::string> rijen(const std::string& doc) {
    // 28 is the length of the searched marker, including its closing quote, '>' and newline, so
    // begin falls on the first character of the first row.
    const auto begin = doc.find("sans-serif;color:#0E0F11;\">\n") + 28;
    const auto eind = doc.find("\n</table>\n</td></tr>");
    std::vector<std::string> uit;
    std::size_t p = begin;
    // Rows are split at newlines. std::min stops the last row at eind, so the table's closing
    // lines are never included.
    while (p < eind) {
        const auto nl = std::min(doc.find('\n', p), eind);
        uit.push_back(doc.substr(p, nl - p));
        p = nl + 1;
    }
    return uit;
}

// The padding-top of each section heading, by heading text.
std::vector<std::string> koppen(const std::string& doc) {
    // Group 1 is the padding in pixels and group 2 is the heading text, joined as "Transcript 28"
    // to match the expected lists.
    static const std::regex kop(
        R"re(padding-top:(\d+)px;font-size:12px;line-height:16px;[^"]*uppercase;color:#52555C;">([^<]*)<)re");
    std::vector<std::string> uit;
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), kop); it != std::sregex_iterator(); ++it)
        uit.push_back((*it)[2].str() + " " + (*it)[1].str());
    return uit;
}

// Decodes "%XX" only when two characters follow the '%'; any other character, including a '%' too
// near the end, is copied unchanged.
std::string procentTerug(std::string_view s) {
    std::string uit;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            uit += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            uit += s[i];
        }
    }
    return uit;
}

// A mail program's reading of a "mailto:" link: its query fields, percent-decoded.
std::map<std::string, std::string> leesMailto(const std::string& link) {
    // The regex requires subject before body and allows only unreserved characters or uppercase
    // "%XX" escapes, so a raw space, '&', '=' or lowercase hex fails here even if decoding would
    // succeed.
    EXPECT_TRUE(link.starts_with("mailto:?"));
    EXPECT_TRUE(std::regex_match(
        link,
        std::regex(
            R"(mailto:\?subject=([A-Za-z0-9._~-]|%[0-9A-F]{2})*&body=([A-Za-z0-9._~-]|%[0-9A-F]{2})*)")));
    std::map<std::string, std::string> velden;
    // 8 skips "mailto:?", the prefix checked above.
    std::string_view rest = std::string_view(link).substr(8);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view veld = rest.substr(0, amp);
        const auto is = veld.find('=');
        // The key is the text before '=' and the value is everything after it, percent-decoded. A
        // repeated key keeps the last value.
        velden[std::string(veld.substr(0, is))] = procentTerug(veld.substr(is + 1));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return velden;
}

} // namespace

// The input mixes characters that need escaping, a blank segment, a line break, blank and padded
// report texts, an action with no owner, an action with a blank task, and a renamed speaker. The
// output must match the reference file byte for byte.
TEST(VergaderingMail, HtmlGoudenBestand) {
    Vergadering v = met({{"spreker_1", 5, 20, "Welkom & \"goedemorgen\"."},
                         {"spreker_2", 20, 30, "Dank <je>."},
                         {"spreker_1", 30, 40, "  "},
                         {"spreker_1", 40, 150, "Tot slot:\nit's klaar."}},
                        150,
                        Verslag{" Kort overleg.\nVolgende keer meer. ",
                                {"  ", "Plan B"},
                                {{"spreker_1", "Notulen delen", " vrijdag "},
                                 {std::nullopt, "  ", "morgen"},
                                 {" ", "Zaal boeken", std::nullopt}}});
    v.hernoem("spreker_2", "Eva");
    const std::string gemaakt = html(v);
    const std::string goud = leesBestand(ZEGWERK_TESTDATA "/vergadering/verslag.html");
    ASSERT_FALSE(goud.empty());
    EXPECT_EQ(gemaakt, goud);
    EXPECT_EQ(VergaderingMail::onderwerp(datum, "nl_NL", zone), "Verslag vergadering donderdag 5 maart");
}

TEST(VergaderingMail, ZonderVerslagOfAlineas) {
    // A blank-only transcript, zero duration and an empty report give six rows: brand, title, date
    // and size line, two sections padded 20 and 28, and footer. The blank segment still counts as
    // one speaker, and zero seconds shows as "1 minuten".
    const auto r = rijen(html(met({{"A", 0, 1, "  "}}, 0, Verslag{"", {}, {}})));
    ASSERT_EQ(r.size(), 6u);
    EXPECT_TRUE(r[0].find(">Zegwerk<span") != std::string::npos);
    EXPECT_TRUE(r[1].ends_with(">Verslag vergadering</td></tr>"));
    EXPECT_TRUE(r[2].ends_with(">Donderdag 5 maart, 9:05<br>1 minuten, 1 sprekers</td></tr>"));
    EXPECT_TRUE(r[3].starts_with("<tr><td style=\"padding-top:20px;\"><table"));
    EXPECT_TRUE(r[4].starts_with("<tr><td style=\"padding-top:28px;\"><table"));
    EXPECT_TRUE(r[5].find("Gemaakt met Zegwerk.") != std::string::npos);
}

// The first visible heading gets 22px, later report headings get 24 and the transcript gets 28.
// When the transcript is the only section it is first, so it gets 22. Decisions that are all
// blank, or actions whose task is blank, hide their section.
TEST(VergaderingMail, BovenruimteVanDeKoppen) {
    const std::vector<Segment> praat{{"A", 0, 1, "Hallo"}};
    const Actie actie{std::nullopt, "Doen", std::nullopt};
    struct Geval {
        const char* naam;
        Vergadering v;
        std::vector<std::string> koppen;
    } gevallen[] = {
        {"all",
         met(praat, 1, Verslag{"S", {"B"}, {actie}}),
         {"Samenvatting 22", "Besluiten 24", "Actiepunten 24", "Transcript 28"}},
        {"blank summary",
         met(praat, 1, Verslag{" \n ", {"B"}, {actie}}),
         {"Besluiten 22", "Actiepunten 24", "Transcript 28"}},
        {"only actions", met(praat, 1, Verslag{"", {" "}, {actie}}), {"Actiepunten 22", "Transcript 28"}},
        {"only summary",
         met(praat, 1, Verslag{"S", {" "}, {{"Jan", " ", "morgen"}}}),
         {"Samenvatting 22", "Transcript 28"}},
        {"empty report", met(praat, 1, Verslag{"", {}, {}}), {"Transcript 22"}},
        {"no report", met(praat, 1), {"Transcript 22"}},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(koppen(html(g.v)), g.koppen) << g.naam;
}

// The action with a blank task ("Piet") is skipped. "spreker_3" is shown through the speaker-name
// rules as "Spreker 3". A missing owner shows "Nog niemand", and a blank or missing due date adds
// no "Wanneer" text.
TEST(VergaderingMail, Actierijen) {
    const Vergadering v = met(
        {}, 0,
        Verslag{
            "",
            {},
            {{"Piet", " ", "morgen"}, {"spreker_3", "Bellen", std::nullopt}, {std::nullopt, "Mailen", " "}}});
    const std::string doc = html(v);
    const auto eerste = doc.find("<td width=\"104\"");
    ASSERT_NE(eerste, std::string::npos);
    // The first shown item (the blank one is skipped) has no border; the next has one.
    const std::string eersteRij =
        "<td width=\"104\" valign=\"top\" style=\"width:104px;padding:10px 0;font-size:15px;"
        "line-height:22px;font-weight:700;color:#0E0F11;\">Spreker 3</td>";
    EXPECT_EQ(doc.substr(eerste, eersteRij.size()), eersteRij);
    EXPECT_NE(
        doc.find("border-top:1px solid "
                 "#E7E8EB;font-size:15px;line-height:22px;font-weight:700;color:#52555C;\">Nog niemand</td>"),
        std::string::npos);
    EXPECT_EQ(doc.find("Piet"), std::string::npos);
    EXPECT_EQ(doc.find("Wanneer"), std::string::npos) << "a blank due date shows nothing";
}

// Minutes are rounded half up with a floor of 1: 29 s gives 0.48, floored to 1; 89 s gives 1.48,
// which is 1; 90 s gives 1.5, which is 2; 150 s gives 2.5, which is 3. The speaker count appears
// only when there are segments.
TEST(VergaderingMail, Groottregel) {
    struct Geval {
        double duur;
        bool sprekers;
        const char* regel;
    } gevallen[] = {
        {0, false, "1 minuten"},  {29, false, "1 minuten"},  {89, true, "1 minuten, 1 sprekers"},
        {90, false, "2 minuten"}, {150, false, "3 minuten"}, {7200, true, "120 minuten, 1 sprekers"},
    };
    for (const auto& g : gevallen) {
        const Vergadering v = g.sprekers ? met({{"onbekend", 0, 1, ""}}, g.duur) : met({}, g.duur);
        EXPECT_NE(html(v).find(std::string("9:05<br>") + g.regel + "</td>"), std::string::npos) << g.duur;
    }
}

// The segments end at 61 s, so the duration alone decides the format. At 3600 s or more,
// timestamps gain an hour field ("0:00:05"); below that they are "00:05".
TEST(VergaderingMail, UrenInTijdstempelsAlleenVanafEenUur) {
    for (double duur : {3599.0, 3600.0}) {
        const std::string doc = html(met({{"A", 5, 6, "een"}, {"B", 60, 61, "twee"}}, duur));
        const bool uren = duur >= 3600;
        EXPECT_EQ(doc.find("&nbsp;0:00:05</span>") != std::string::npos, uren) << duur;
        EXPECT_EQ(doc.find("&nbsp;0:01:00</span>") != std::string::npos, uren) << duur;
        EXPECT_EQ(doc.find("&nbsp;00:05</span>") != std::string::npos, !uren) << duur;
    }
}

// An empty locale falls back to Dutch, "en_US" gives English text, and the locale is escaped
// inside the lang attribute. "nl_BE" still uses the 9:05 clock form.
TEST(VergaderingMail, TaalEnKlok) {
    EXPECT_TRUE(VergaderingMail::html(Vergadering(), datum, "", zone)
                    .starts_with("<!doctype html>\n<html lang=\"nl\">"));
    const std::string en = VergaderingMail::html(Vergadering(), datum, "en_US", zone);
    EXPECT_TRUE(en.starts_with("<!doctype html>\n<html lang=\"en\">"));
    EXPECT_NE(en.find("Thursday, March 5, 9:05"), std::string::npos);
    // Another time zone, another day and hour.
    EXPECT_NE(VergaderingMail::html(Vergadering(), Datum{1772750000000.0}, "nl_NL", "Asia/Tokyo")
                  .find(">Vrijdag 6 maart, 7:33<br>"),
              std::string::npos);
    EXPECT_TRUE(VergaderingMail::html(Vergadering(), datum, "x'y&z", zone)
                    .starts_with("<!doctype html>\n<html lang=\"x&#39;y&amp;z\">"));
    EXPECT_NE(VergaderingMail::html(Vergadering(), datum, "nl_BE", zone).find(", 9:05<br>"),
              std::string::npos);
}

// Only &, <, >, " and ' are replaced. Combining marks after them are kept, \r\n passes through,
// and an invalid byte or a cut-off multibyte sequence becomes a single U+FFFD.
TEST(VergaderingMail, Escape) {
    struct Geval {
        std::string in, uit;
    } gevallen[] = {
        {"a & b", "a &amp; b"},
        {"<b>\"x\" 'y'</b>", "&lt;b&gt;&quot;x&quot; &#39;y&#39;&lt;/b&gt;"},
        {"&\u0301<\u0308>\u20DD", "&amp;\u0301&lt;\u0308&gt;\u20DD"},
        {"café\r\n", "café\r\n"},
        {std::string("a\xff<b", 4), "a\uFFFD&lt;b"},
        {std::string("\xe2\x82", 2), "\uFFFD"},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(VergaderingMail::escape(g.in), g.uit);

    // Everywhere the HTML shows a text of the meeting.
    Vergadering v = met({{"<A>", 0, 1, "x&\u0301y"}}, 1, Verslag{"s'", {"b\""}, {{"w>", "t<", "d&"}}});
    v.hernoem("<A>", "N&");
    const std::string doc = html(v);
    for (const char* stuk : {">N&amp; <span", ">x&amp;\u0301y<", ">s&#39;<", ">b&quot;<", ">w&gt;<",
                             ">t&lt;<br>", "Wanneer: d&amp;<"})
        EXPECT_NE(doc.find(stuk), std::string::npos) << stuk;
}

TEST(VergaderingMail, MailtoCodering) {
    // Spaces become %20, '&' %26, newline %0A, '=' %3D and '?' %3F. 'é' becomes its two UTF-8
    // bytes %C3%A9, while ~ - . _ stay unescaped.
    const auto link = VergaderingMail::mailtoURL("Verslag 5 maart", "a & b\nc=d?é~-._");
    ASSERT_TRUE(link);
    EXPECT_EQ(*link, "mailto:?subject=Verslag%205%20maart&body=a%20%26%20b%0Ac%3Dd%3F%C3%A9~-._");
    const auto velden = leesMailto(*link);
    EXPECT_EQ(velden.at("subject"), "Verslag 5 maart");
    EXPECT_EQ(velden.at("body"), "a & b\nc=d?é~-._");
    // Broken UTF-8 keeps its readable part.
    EXPECT_EQ(VergaderingMail::mailtoURL("", std::string("a\xffz", 3)), "mailto:?subject=&body=a%EF%BF%BDz");
}

// The limit is 60,000 characters for the whole link, including the 22-character head, so a body of
// 59,978 letters fits and one more does not.
TEST(VergaderingMail, MailtoGrens) {
    const std::string kop = "mailto:?subject=&body=";
    EXPECT_EQ(VergaderingMail::mailtoURL("", std::string(60000 - kop.size(), 'a'))->size(), 60000u);
    EXPECT_FALSE(VergaderingMail::mailtoURL("", std::string(60001 - kop.size(), 'a')));
    // Counted after encoding: 19,993 spaces make 59,979 characters plus the head.
    EXPECT_TRUE(VergaderingMail::mailtoURL("", std::string(19992, ' ')));
    // 19,992 spaces encode to 59,976 characters, plus the 22-character head gives 59,998, which
    // fits. One more space gives 60,001.
    EXPECT_FALSE(VergaderingMail::mailtoURL("", std::string(19993, ' ')));
}

// When the full text is too long, the body falls back to the summary plus a closing line. Without
// a report only the closing line is left. When even the report alone is too long, there is no
// link.
TEST(VergaderingMail, MailtoVanVergaderingMetTerugval) {
    const std::string lang(61000, 'x');
    const std::string slot = "Het volledige transcript staat in Zegwerk.";

    Vergadering kort = met({{"spreker_1", 0, 1, "Hallo & dag"}}, 1, Verslag{"Kort.", {}, {}});
    // A short meeting's body is exactly alsTekst(true), decoded back unchanged.
    EXPECT_EQ(leesMailto(*VergaderingMail::mailtoURL(kort, "Onderwerp")).at("body"), kort.alsTekst(true));

    const Vergadering metVerslag = met({{"spreker_1", 0, 1, lang}}, 1, Verslag{"Kort.", {}, {}});
    auto velden = leesMailto(*VergaderingMail::mailtoURL(metVerslag, "Onderwerp"));
    EXPECT_EQ(velden.at("subject"), "Onderwerp");
    EXPECT_EQ(velden.at("body"), "Samenvatting\nKort.\n\n" + slot);

    const Vergadering zonderVerslag = met({{"spreker_1", 0, 1, lang}}, 1);
    EXPECT_EQ(leesMailto(*VergaderingMail::mailtoURL(zonderVerslag, "O")).at("body"), slot);

    // Even without the transcript too long: no link.
    const Vergadering teLang = met({}, 1, Verslag{lang, {}, {}});
    // The 61,000-character summary alone is over the limit, so no fallback fits.
    EXPECT_FALSE(VergaderingMail::mailtoURL(teLang, "O"));
}
