/*
 * Checks a small JSON release feed and tells the user about a newer version. Pure helpers parse
 * dotted versions, read and validate the feed, compare it with the running version and derive the
 * feed address. `FeedUpdater` schedules automatic checks on the planner, runs the HTTP request in
 * the background and handles the outcome back in `verwerk`, sharing `bezig_` and `handmatig_`
 * between the start and the result. `Updatebediening` keeps its own copy of the automatic-check
 * switch and pushes changes to the component.
 */
#include "Regelaar/Updates.h"

#include "Basis/Configuratie.h"
#include "Basis/JsonHulp.h"
#include "Regelaar/Teksten.h"
#include "Verwerking/HTTPTransport.h"

#include <charconv>
#include <vector>

namespace zegwerk::app {

namespace {

// A feed is a few hundred bytes; anything far larger is not one.
constexpr std::size_t maxFeed = 64 * 1024;

// Splits on dots; each part must be a non-empty run of digits that fits in 64 bits. For example,
// "1.4.0" gives {1,4,0}, while "", "1..4", "1.x" or a part that overflows gives none.
std::optional<std::vector<uint64_t>> delen(std::string_view v) {
    std::vector<uint64_t> uit;
    if (v.empty()) return std::nullopt;
    while (true) {
        auto punt = v.find('.');
        std::string_view deel = v.substr(0, punt);
        uint64_t n = 0;
        auto [eind, fout] = std::from_chars(deel.data(), deel.data() + deel.size(), n);
        if (deel.empty() || fout != std::errc{} || eind != deel.data() + deel.size()) return std::nullopt;
        uit.push_back(n);
        if (punt == std::string_view::npos) return uit;
        v.remove_prefix(punt + 1);
    }
}

// Only a single number without dots counts as a build: "230" gives 230, while "2.3", "abc" or an
// absent build give none.
std::optional<uint64_t> buildNummer(const std::optional<std::string>& b) {
    if (!b) return std::nullopt;
    auto d = delen(*b);
    if (!d || d->size() != 1) return std::nullopt;
    return d->front();
}

} // namespace

std::string versieTekst(const std::optional<std::string>& versie, const std::optional<std::string>& build) {
    // An absent or empty part shows "?", so ("1.4", none) gives "1.4 (?)".
    auto deel = [](const std::optional<std::string>& s) { return s && !s->empty() ? *s : std::string("?"); };
    return deel(versie) + " (" + deel(build) + ")";
}

std::optional<int> vergelijkVersies(std::string_view a, std::string_view b) {
    auto x = delen(a), y = delen(b);
    if (!x || !y) return std::nullopt;
    // Runs to the longer length, padding with zeros. For "1.4" against "1.4.1", the third parts
    // are 0 and 1, so the result is -1.
    for (std::size_t i = 0; i < std::max(x->size(), y->size()); ++i) {
        uint64_t p = i < x->size() ? (*x)[i] : 0, q = i < y->size() ? (*y)[i] : 0;
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

std::optional<UpdateFeed> leesUpdateFeed(std::string_view tekst) {
    // The size is checked before parsing, so an oversized body is never parsed.
    if (tekst.size() > maxFeed) return std::nullopt;
    auto doc = json::ontleed(tekst);
    if (!doc || !doc->is_object()) return std::nullopt;
    UpdateFeed feed;
    const Json* versie = json::veld(*doc, "versie");
    const Json* pagina = json::veld(*doc, "pagina");
    if (!versie || !pagina) return std::nullopt;
    auto v = json::leesTekst(*versie);
    auto p = json::leesTekst(*pagina);
    if (!v || !p || !vergelijkVersies(*v, *v)) return std::nullopt;
    // The page goes to the desktop's URL handler: only a web page, never a file or another scheme.
    if (p->rfind("https://", 0) != 0 || p->size() <= 8) return std::nullopt;
    feed.versie = *v;
    feed.pagina = *p;
    // The build is optional. Text is kept as is, and a non-negative whole number is turned into
    // text; any other value rejects the whole feed.
    if (const Json* b = json::veld(*doc, "build")) {
        if (auto t = json::leesTekst(*b))
            feed.build = *t;
        else if (auto n = json::leesGeheel(*b); n && *n >= 0)
            feed.build = std::to_string(*n);
        else
            return std::nullopt;
    }
    return feed;
}

// The version decides unless it is equal. With equal versions, the build counts only when both
// builds are plain numbers: 1.4 (230) beats 1.4 (212), but not 1.4 without a build. An unparsable
// version is never newer.
bool isNieuwer(const UpdateFeed& feed, std::string_view versie, const std::optional<std::string>& build) {
    auto v = vergelijkVersies(feed.versie, versie);
    if (!v) return false;
    if (*v != 0) return *v > 0;
    auto nieuw = buildNummer(feed.build), huidig = buildNummer(build);
    return nieuw && huidig && *nieuw > *huidig;
}

// A configured address keeps its part up to the first slash after "://", which must pass
// `serverAdres`, and then gets its path back unchanged. No "://" or a rejected base gives none,
// which means no checks at all.
std::optional<std::string> updateFeedAdres(const std::optional<std::string>& ingesteld,
                                           const std::string& server) {
    if (ingesteld) {
        auto schema = ingesteld->find("://");
        if (schema == std::string::npos) return std::nullopt;
        auto pad = ingesteld->find('/', schema + 3);
        auto basis = configuratie::serverAdres(std::string_view(*ingesteld).substr(0, pad));
        if (!basis) return std::nullopt;
        return pad == std::string::npos ? *basis : *basis + ingesteld->substr(pad);
    }
    return server + "/updates/linux.json";
}

// The switch is read from storage once. Both timers only call `misschienAutomatisch`, which
// decides whether a check is due.
FeedUpdater::FeedUpdater(Onderdelen onderdelen) : o_(std::move(onderdelen)), achtergrond_(o_.planner) {
    automatisch_ = o_.opslag.automatischZoeken();
    eerste_ = o_.planner.eenmalig(eersteWacht, [this] { misschienAutomatisch(); });
    herhaling_ = o_.planner.herhaal(interval, [this] { misschienAutomatisch(); });
}

FeedUpdater::~FeedUpdater() = default;

bool FeedUpdater::automatischZoeken() const {
    return automatisch_;
}

// The in-memory flag changes first, so it holds for this run even when writing fails.
void FeedUpdater::zetAutomatischZoeken(bool aan) {
    automatisch_ = aan;
    // Like every setting it holds for this run even when it could not be kept; the user hears so.
    if (auto b = o_.opslag.schrijfAutomatischZoeken(aan); !b && o_.notificaties)
        o_.notificaties->toon(appTekst("Zegwerk"), instellingenNietBewaard(b));
}

bool FeedUpdater::kanZoeken() const {
    return o_.feedAdres.has_value() && !bezig_;
}

void FeedUpdater::controleerNu() {
    if (!o_.feedAdres) {
        o_.meld(appTekst("Zoeken naar updates is niet mogelijk"),
                appTekst("Er is geen geldig adres ingesteld voor de updates."));
        return;
    }
    if (bezig_) {
        // The running check now reports its outcome, whichever way it started.
        handmatig_ = true;
        o_.meld(appTekst("Zoeken naar updates loopt al"),
                appTekst("Zegwerk zoekt al naar updates. Je ziet de uitkomst zodra het zoeken klaar is."));
        return;
    }
    zoek(true);
}

// Skips when off, without an address or while a check runs. For example, a stored check 20 hours
// ago (72000 s, under 86400 s) also skips, and the hourly timer tries again.
void FeedUpdater::misschienAutomatisch() {
    if (!automatisch_ || !kanZoeken()) return;
    if (auto laatste = o_.opslag.laatsteUpdateControle()) {
        double verstreken = o_.planner.nu().secondenSinds(*laatste);
        // A clock set back counts as a day gone, so a wrong stored time cannot stop the checks.
        if (verstreken >= 0 && verstreken < dag) return;
    }
    zoek(false);
}

// Only an automatic check stores its moment, before the request, so a failed automatic check still
// waits a day. The transport pointer is copied into the worker so the request does not touch
// `this`.
void FeedUpdater::zoek(bool handmatig) {
    bezig_ = true;
    handmatig_ = handmatig;
    if (!handmatig) o_.opslag.schrijfLaatsteUpdateControle(o_.planner.nu());
    HTTPVerzoek verzoek;
    verzoek.adres = *o_.feedAdres;
    verzoek.tijdslimiet = o_.tijdslimiet;
    verzoek.maximumInhoud = maxFeed;
    verzoek.kopregels.zet("Accept", "application/json");
    std::shared_ptr<HTTPTransport> transport = o_.transport;
    achtergrond_.start<std::string>(
        [transport, verzoek](std::stop_token stop) {
            HTTPResultaat r = transport->verstuur(verzoek, stop);
            // Any status other than 200 becomes a bad-server-response error, which a manual check
            // reports as unreachable.
            if (r.antwoord.status != 200) throw UrlFout(UrlFout::Code::badServerResponse);
            return std::move(r.inhoud);
        },
        [this](Uitkomst<std::string> uitkomst) { verwerk(std::move(uitkomst)); });
}

void FeedUpdater::meldMislukt(const std::string& tekst) {
    o_.meld(appTekst("Zoeken naar updates is mislukt"), tekst);
}

// `bezig_` is cleared first, so `kanZoeken` is true again whichever branch returns.
void FeedUpdater::verwerk(Uitkomst<std::string> uitkomst) {
    bezig_ = false;
    const bool handmatig = handmatig_;
    std::optional<std::string> inhoud;
    try {
        inhoud = uitkomst.neem();
    } catch (const UrlFout& f) {
        // An automatic check says nothing when the feed cannot be had; the user did not ask.
        if (!handmatig) return;
        if (f.code() == UrlFout::Code::timedOut)
            meldMislukt(appTekst("De updateserver antwoordde niet op tijd. Probeer het later opnieuw."));
        else if (f.code() == UrlFout::Code::cannotParseResponse)
            meldMislukt(appTekst("Het antwoord van de updateserver is niet te lezen."));
        else
            meldMislukt(appTekst("De updateserver is niet bereikbaar. Probeer het later opnieuw."));
        return;
    } catch (...) {
        if (handmatig)
            meldMislukt(appTekst("De updateserver is niet bereikbaar. Probeer het later opnieuw."));
        return;
    }
    auto feed = leesUpdateFeed(*inhoud);
    if (!feed) {
        if (handmatig) meldMislukt(appTekst("Het antwoord van de updateserver is niet te lezen."));
        return;
    }
    // A newer version is offered after automatic checks too. The page opens only when the user
    // accepts.
    if (isNieuwer(*feed, o_.versie, o_.build)) {
        bool open = o_.dialogen.vraag(
            appTekst("Er is een nieuwe versie van Zegwerk"),
            appTekst("Zegwerk %@ is beschikbaar; je hebt %@. Wil je de downloadpagina openen?",
                     {feed->versie, o_.versie}),
            appTekst("Open downloadpagina"), appTekst("Later"));
        if (open) o_.openPagina(feed->pagina);
        return;
    }
    // "Up to date" is said only when the user asked.
    if (handmatig)
        o_.meld(appTekst("Zegwerk is bijgewerkt"), appTekst("Je hebt de nieuwste versie (%@).", {o_.versie}));
}

// Starts from the component's switch and afterwards keeps its own copy.
Updatebediening::Updatebediening(Updates& onderdeel, std::string versieTekst)
    : onderdeel_(onderdeel), automatischZoeken_(onderdeel.automatischZoeken()),
      versieTekst_(std::move(versieTekst)) {}

// Signals only a real change, and writes to the component only when it differs, so setting the
// same value twice does not store it again.
void Updatebediening::zetAutomatischZoeken(bool aan) {
    bool anders = aan != automatischZoeken_;
    automatischZoeken_ = aan;
    if (anders) emit automatischZoekenGewijzigd();
    if (onderdeel_.automatischZoeken() != automatischZoeken_)
        onderdeel_.zetAutomatischZoeken(automatischZoeken_);
}

} // namespace zegwerk::app
