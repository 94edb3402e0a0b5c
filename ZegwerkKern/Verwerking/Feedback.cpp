/*
 * Builds, cleans and sends feedback reports. The FeedbackMelding constructor assembles a report
 * once and passes each field through its own filter: the comment through schoon, build and system
 * text through kort, and mode and error code through code, which drops anything that is not a
 * short ASCII token. naarJson turns the result into the body that FeedbackVersturen::verzoek posts
 * to the relay's feedback address. verstuur maps the transport's outcome to a FeedbackFout or a
 * cancelled UrlFout. huidigOS and huidigeBuild produce the system and build strings a caller hands
 * to the constructor.
 */
#include "Verwerking/Feedback.h"

#include "Basis/JsonHulp.h"
#include "Basis/Lokalisatie.h"
#include "Basis/Tekst.h"
#include "Opslag/Instellingen.h"
#include "Verwerking/DictaatDiagnose.h"
#include "Verwerking/ZegwerkServer.h"

#include <sys/utsname.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace zegwerk {

namespace {

// Covers C0 controls 0x00–0x1F, DEL and the C1 range 0x80–0x9F. Tab, CR and LF count as well, so a
// caller that wants to keep them must test for them first, as schoon does.
bool isStuurteken(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// Build and system text: no control characters or line breaks, trimmed, at most `limiet` scalars.
std::string kort(std::string_view s, std::size_t limiet) {
    // Controls and the Unicode line and paragraph separators are dropped, not replaced, so text
    // over several lines collapses onto one line with nothing between the parts.
    std::vector<char32_t> over;
    for (char32_t c : tekst::scalars(s))
        if (!isStuurteken(c) && c != 0x2028 && c != 0x2029) over.push_back(c);
    // Trimming happens before the cut, so leading spaces do not use up the limit. The cut counts
    // scalars, so a multi-byte character is never split.
    std::vector<char32_t> getrimd = tekst::scalars(tekst::trimSpaties(tekst::utf8(over)));
    if (getrimd.size() > limiet) getrimd.resize(limiet);
    std::string uit = tekst::utf8(getrimd);
    // A value that is empty after cleaning becomes "?", so build and os are always present in the
    // report.
    return uit.empty() ? std::string("?") : uit;
}

// A mode or error code goes out only as a short ASCII token, so nothing else can ride along.
std::optional<std::string> code(std::string_view s, std::size_t limiet) {
    // The limit counts bytes, which equals characters because only ASCII passes. An empty token is
    // refused, which also removes the empty view that modusVan returns for an engine value outside
    // the switch.
    if (s.empty() || s.size() > limiet) return std::nullopt;
    for (char c : s) {
        // Only letters, digits, '.', '_', ':' and '-' are allowed. For example, "server-503"
        // passes, while "server 503" or any non-ASCII byte makes the whole token vanish rather
        // than be shortened.
        const bool toegestaan = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '.' || c == '_' || c == ':' || c == '-';
        if (!toegestaan) return std::nullopt;
    }
    return std::string(s);
}

std::string_view modusVan(const ZegwerkInstellingen& i) {
    // On-device recognition takes precedence over whatever engine is set.
    if (i.opToestel) return "opToestel";
    switch (i.motor) {
    case Motor::openAI:
        return "wereldwijd";
    case Motor::mistral:
        return "europa";
    case Motor::test:
        return "test";
    case Motor::zegwerk:
        return "uitnodiging";
    }
    return {};
}

// Strips only space, tab and CR, so the trailing CR of a file with CRLF line ends goes before
// parsing.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// os-release is a list of shell-style assignments: KEY=value, KEY="value" with backslash escapes, or
// KEY='value'.
std::map<std::string, std::string, std::less<>> leesOsRelease(std::string_view tekst) {
    std::map<std::string, std::string, std::less<>> uit;
    // Lines are split on LF alone; trimming each line takes care of CRLF files.
    for (const std::string& ruweRegel : tekst::splits(tekst, "\n")) {
        const std::string_view regel = trim(ruweRegel);
        if (regel.empty() || regel.front() == '#') continue;
        const auto is = regel.find('=');
        // A line without '=' or with an empty key is skipped.
        if (is == std::string_view::npos || is == 0) continue;
        const std::string_view sleutel = regel.substr(0, is);
        std::string_view ruw = regel.substr(is + 1);
        std::string waarde;
        // Inside double quotes, a backslash keeps the next character literally, so an escaped
        // quote stays in the value. Reading stops at the first unescaped quote, or at the end of
        // the line when none closes the value.
        if (!ruw.empty() && ruw.front() == '"') {
            for (std::size_t i = 1; i < ruw.size() && ruw[i] != '"'; ++i) {
                if (ruw[i] == '\\' && i + 1 < ruw.size()) ++i;
                waarde += ruw[i];
            }
        } else if (!ruw.empty() && ruw.front() == '\'') {
            // Single quotes take everything up to the next quote as it stands, with no escapes. An
            // unclosed quote runs to the end of the line.
            const auto eind = ruw.find('\'', 1);
            waarde = ruw.substr(1, eind == std::string_view::npos ? std::string_view::npos : eind - 1);
        } else {
            waarde = ruw;
        }
        // A key that appears twice keeps its last value.
        uit[std::string(sleutel)] = waarde;
    }
    return uit;
}

// "6.1.0-18-amd64" gives "6.1.0"; always three numbers, none when the release does not start with one.
std::string kernelVersie(std::string_view release) {
    std::vector<std::string> getallen;
    std::size_t i = 0;
    while (getallen.size() < 3 && i < release.size() && release[i] >= '0' && release[i] <= '9') {
        std::string g;
        while (i < release.size() && release[i] >= '0' && release[i] <= '9')
            g += release[i++];
        getallen.push_back(std::move(g));
        // A dot counts only when a digit follows it, so "6." ends the scan after 6 and gives
        // "6.0.0".
        if (i + 1 < release.size() && release[i] == '.' && release[i + 1] >= '0' && release[i + 1] <= '9')
            ++i;
        else
            break;
    }
    // A release that does not start with a digit, including the empty one passed when uname
    // failed, gives no version.
    if (getallen.empty()) return {};
    // Pads to three numbers: "5" becomes "5.0.0".
    while (getallen.size() < 3)
        getallen.emplace_back("0");
    return tekst::voegSamen(getallen, ".");
}

// Reads the whole file as bytes. It returns none when the file cannot be opened, which lets
// huidigOS try the next location.
std::optional<std::string> leesBestand(const char* pad) {
    std::ifstream in(pad, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

// These are the fixed tokens sent as "categorie". Unlike naam, they do not depend on the language.
std::string_view rauw(FeedbackCategorie c) {
    switch (c) {
    case FeedbackCategorie::tekst:
        return "tekst";
    case FeedbackCategorie::traag:
        return "traag";
    case FeedbackCategorie::top:
        return "top";
    case FeedbackCategorie::anders:
        return "anders";
    }
    return {};
}

// Parsing goes through zoekRauw with alleFeedbackCategorieen, so a case added to the enum must be
// added to that array as well.
template <> std::optional<FeedbackCategorie> uitRauw<FeedbackCategorie>(std::string_view r) {
    return zoekRauw(alleFeedbackCategorieen, r);
}

// Localised titles for display only; the report carries rauw instead.
std::string naam(FeedbackCategorie c) {
    switch (c) {
    case FeedbackCategorie::tekst:
        return gelokaliseerd("Tekst klopt niet");
    case FeedbackCategorie::traag:
        return gelokaliseerd("Duurt te lang");
    case FeedbackCategorie::top:
        return gelokaliseerd("Werkt top");
    case FeedbackCategorie::anders:
        return gelokaliseerd("Ander probleem");
    }
    return {};
}

std::string_view rauw(FeedbackPlatform p) {
    switch (p) {
    case FeedbackPlatform::toetsenbord:
        return "ios-keyboard";
    case FeedbackPlatform::app:
        return "ios-app";
    case FeedbackPlatform::mac:
        return "mac";
    }
    return {};
}

template <> std::optional<FeedbackPlatform> uitRauw<FeedbackPlatform>(std::string_view r) {
    return zoekRauw(alleFeedbackPlatforms, r);
}

FeedbackMelding::FeedbackMelding(FeedbackCategorie categorie_, std::optional<std::string_view> tekst_,
                                 FeedbackPlatform platform_, const ZegwerkInstellingen* instellingen,
                                 const DictaatDiagnose* diagnose, std::string_view build_,
                                 std::string_view os_)
    : categorie(categorie_), build(kort(build_, maxKort)), os(kort(os_, maxKort)), platform(platform_) {
    // The keyboard never sends what was typed.
    if (platform != FeedbackPlatform::toetsenbord && tekst_) tekst = schoon(*tekst_);
    // A null settings pointer leaves modus absent, and so does an engine for which modusVan yields
    // nothing.
    if (instellingen) modus = code(modusVan(*instellingen), maxModus);
    if (diagnose) {
        // The diagnosis's code is checked again here, so a code longer than maxFoutcode bytes, or
        // one with other characters, is left out rather than sent.
        if (diagnose->foutcode) foutcode = code(*diagnose->foutcode, maxFoutcode);
        // The time is clamped, not dropped: for example, -5 becomes 0 and 5,000,000 becomes
        // 3,600,000.
        if (diagnose->verwerkingsMs)
            verwerkingsMs = std::clamp<int64_t>(*diagnose->verwerkingsMs, 0, maxVerwerkingsMs);
    }
}

std::string FeedbackMelding::huidigeBuild(std::optional<std::string_view> korteVersie,
                                          std::optional<std::string_view> buildnummer) {
    // For example, "1.4" with no build number gives "1.4 (?)".
    std::string uit(korteVersie.value_or("?"));
    uit += " (";
    uit += buildnummer.value_or("?");
    uit += ')';
    return uit;
}

std::string FeedbackMelding::linuxOS(std::string_view osRelease, std::string_view kernelRelease) {
    const auto velden = leesOsRelease(osRelease);
    auto veld = [&](std::string_view sleutel) {
        auto it = velden.find(sleutel);
        // Values are trimmed again. A missing key gives an empty string, which the choice below
        // treats as absent.
        return it == velden.end() ? std::string() : std::string(trim(it->second));
    };
    const std::string naam = veld("NAME"), versie = veld("VERSION_ID"), volledig = veld("PRETTY_NAME");
    std::string uit;
    // Order of preference: NAME with VERSION_ID, then PRETTY_NAME, then NAME alone, then "Linux".
    // For example, NAME "Debian GNU/Linux", VERSION_ID "12" and release "6.1.0-18-amd64" give
    // "Debian GNU/Linux 12 6.1.0". Nothing is cut here; the constructor's kort limits the result
    // to maxKort scalars.
    if (!naam.empty() && !versie.empty())
        uit = naam + " " + versie;
    else if (!volledig.empty())
        uit = volledig;
    else if (!naam.empty())
        uit = naam;
    else
        uit = "Linux";
    if (const std::string kernel = kernelVersie(kernelRelease); !kernel.empty()) uit += " " + kernel;
    return uit;
}

std::string FeedbackMelding::huidigOS() {
    // /usr/lib/os-release is read only when /etc/os-release cannot be. With neither, the text is
    // empty and the name falls back to "Linux".
    std::optional<std::string> osRelease = leesBestand("/etc/os-release");
    if (!osRelease) osRelease = leesBestand("/usr/lib/os-release");
    utsname u{};
    // A failing uname leaves the kernel empty, so no version is appended.
    const std::string kernel = ::uname(&u) == 0 ? std::string(u.release) : std::string();
    return linuxOS(osRelease.value_or(""), kernel);
}

std::optional<std::string> FeedbackMelding::schoon(std::string_view invoer) {
    std::vector<char32_t> uit;
    // naCR records that the previous scalar was a CR, so a CRLF pair yields one line break. It is
    // reset on every scalar, so only an LF directly after the CR is merged.
    bool naCR = false;
    for (char32_t c : tekst::scalars(invoer)) {
        const bool vorigeWasCR = naCR;
        naCR = false;
        // Trace: CR LF then CR alone, as in "a\r\nb\rc", gives a, LF, b, LF, c. Two CRs followed
        // by an LF give two breaks.
        if (c == U'\r') {
            uit.push_back(U'\n');
            naCR = true;
        } else if (c == U'\n') {
            if (!vorigeWasCR) uit.push_back(U'\n');
        } else if (c == 0x85 || c == 0x2028 || c == 0x2029) {
            uit.push_back(U'\n');
        } else if (c == U'\t') {
            uit.push_back(U' ');
        } else if (!isStuurteken(c)) {
            uit.push_back(c);
        }
    }
    std::string t = tekst::trimWitEnRegels(tekst::utf8(uit));
    // A comment of only spaces and line breaks trims to nothing and counts as no comment.
    if (t.empty()) return std::nullopt;
    return t;
}

std::size_t FeedbackMelding::lengte(std::string_view invoer) {
    const auto s = schoon(invoer);
    // The length is measured after cleaning, so dropped controls and a merged CRLF do not count
    // toward the limit.
    return s ? tekst::aantalScalars(*s) : 0;
}

bool FeedbackMelding::isTeLang(std::string_view invoer) {
    // A comment of exactly maxTekst (2000) scalars is still accepted.
    return lengte(invoer) > maxTekst;
}

Json FeedbackMelding::naarJson() const {
    // Keys are added in alphabetical order. Absent optional fields are skipped, so the body holds
    // no null values.
    Json j = Json::object();
    j["build"] = build;
    j["categorie"] = std::string(rauw(categorie));
    if (foutcode) j["foutcode"] = *foutcode;
    if (modus) j["modus"] = *modus;
    j["os"] = os;
    j["platform"] = std::string(rauw(platform));
    if (tekst) j["tekst"] = *tekst;
    if (verwerkingsMs) j["verwerkings_ms"] = *verwerkingsMs;
    return j;
}

std::string FeedbackFout::melding() const {
    switch (geval_) {
    case Geval::geweigerd:
        // Only this case shows the HTTP status, for example fout 500.
        return gelokaliseerd("Versturen lukte niet (fout %lld). Probeer het opnieuw.", {status_});
    case Geval::geenVerbinding:
        return gelokaliseerd("Versturen lukte niet: geen verbinding. Probeer het opnieuw.");
    case Geval::teVaak:
        return gelokaliseerd("Te veel meldingen achter elkaar. Probeer het over een uur opnieuw.");
    }
    return {};
}

// Returns fixed ASCII names, with "onbekend" for a value outside the enum.
const char* FeedbackFout::what() const noexcept {
    switch (geval_) {
    case Geval::geweigerd:
        return "geweigerd";
    case Geval::geenVerbinding:
        return "geen-verbinding";
    case Geval::teVaak:
        return "te-vaak";
    }
    return "onbekend";
}

namespace FeedbackVersturen {

const std::string& adres() {
    // Built once, on first use; the static is initialised a single time even when several threads
    // arrive together. A slash is added only when the base lacks one, so there is exactly one
    // separator, and an empty base gives "/feedback".
    static const std::string a = [] {
        std::string uit = ZegwerkServer::basisAdres();
        if (uit.empty() || uit.back() != '/') uit += '/';
        return uit + "feedback";
    }();
    return a;
}

HTTPVerzoek verzoek(const FeedbackMelding& melding) {
    HTTPVerzoek v;
    v.methode = "POST";
    v.adres = adres();
    // The timeout is 10 seconds, from FeedbackVersturen::timeout, instead of the request's default
    // of 60.
    v.tijdslimiet = timeout;
    v.kopregels.zet("Content-Type", "application/json");
    try {
        v.inhoud = json::schrijf(melding.naarJson());
    } catch (...) {
        // A serialisation failure leaves an empty body instead of throwing, so verzoek never fails
        // on a report's content.
        v.inhoud.clear();
    }
    return v;
}

void verstuur(const FeedbackMelding& melding, HTTPTransport& transport, std::stop_token stop) {
    HTTPResultaat r;
    try {
        r = transport.verstuur(verzoek(melding), stop);
    } catch (const UrlFout& f) {
        // A failure while a stop was requested is reported as cancelled whatever its code, so the
        // caller can tell a deliberate stop from a lost connection.
        if (f.code() == UrlFout::Code::cancelled || stop.stop_requested())
            throw UrlFout(UrlFout::Code::cancelled);
        throw FeedbackFout::geenVerbinding();
    } catch (...) {
        if (stop.stop_requested()) throw UrlFout(UrlFout::Code::cancelled);
        // Any other exception from the transport also counts as no connection, unless a stop was
        // requested.
        throw FeedbackFout::geenVerbinding();
    }
    const int64_t status = r.antwoord.status;
    // Every 2xx status counts as delivered. 429 gets its own case so the form can ask the user to
    // wait, and every other status, 1xx and 3xx included, becomes geweigerd carrying the code.
    if (status >= 200 && status <= 299) return;
    if (status == 429) throw FeedbackFout::teVaak();
    throw FeedbackFout::geweigerd(status);
}

} // namespace FeedbackVersturen

namespace FeedbackTekst {
std::string titel() {
    return gelokaliseerd("Feedback");
}
std::string vraag() {
    return gelokaliseerd("Waar gaat het over?");
}
std::string toelichting() {
    return gelokaliseerd("Toelichting (optioneel)");
}
std::string verstuur() {
    return gelokaliseerd("Verstuur melding");
}
std::string bezig() {
    return gelokaliseerd("Versturen…");
}
std::string verstuurd() {
    return gelokaliseerd("Bedankt, je melding is verstuurd.");
}
std::string sluiten() {
    return gelokaliseerd("Sluiten");
}
std::string uitlegToetsenbord() {
    return gelokaliseerd("Geen tekst, alleen technische info zoals appversie en foutcode.");
}
std::string uitlegApp() {
    return gelokaliseerd(
        "Geen gedicteerde tekst. Wel wat je hier typt en technische info zoals appversie en foutcode.");
}
std::string meerKwijt() {
    return gelokaliseerd("Meer kwijt? Open Zegwerk en kies Feedback.");
}
std::string geenVolledigeToegang() {
    return gelokaliseerd(
        "Feedback versturen kan alleen met volledige toegang. Open Zegwerk en kies Feedback.");
}
} // namespace FeedbackTekst

} // namespace zegwerk
