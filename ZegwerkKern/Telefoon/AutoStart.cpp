/*
 * Recognises the start URL by splitting it into scheme, host and query and comparing the first two
 * with the split startURL constant. The dictation id is then read from the first "dictaat" query
 * item. The verdict works on the command queue: only the last start command of the dictation is
 * judged, and it lapses when already processed, too old or followed by a stop. alVerwerkt builds
 * the processed set from a queue snapshot while leaving one dictation's start open. Wachter turns
 * a missing start into a wait bounded by its deadline.
 */
#include "Telefoon/AutoStart.h"

#include "Opslag/Constanten.h"

#include <vector>

namespace zegwerk {

namespace {

// The parts of a URL that the start hand-off looks at, split the way RFC 3986 does.
struct UrlDelen {
    std::optional<std::string_view> schema;
    std::optional<std::string_view> host; // as written, percent escapes kept
    std::optional<std::string_view> query;
};

bool isSchemaTeken(char c, bool eerste) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (eerste) return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

std::optional<UrlDelen> splitsUrl(std::string_view u) {
    // Any control byte, space or DEL rejects the whole URL instead of being skipped.
    for (unsigned char c : u)
        if (c <= 0x20 || c == 0x7F) return std::nullopt;
    UrlDelen d;
    // The fragment is cut first, so a '?' after '#' is not taken as the start of a query.
    if (auto hekje = u.find('#'); hekje != std::string_view::npos) u = u.substr(0, hekje);
    if (auto vraag = u.find('?'); vraag != std::string_view::npos) {
        d.query = u.substr(vraag + 1);
        u = u.substr(0, vraag);
    }
    auto dubbelepunt = u.find(':');
    auto slash = u.find('/');
    // A colon ends the scheme only when it comes before the first slash, so "a/b:c" has no scheme.
    if (dubbelepunt != std::string_view::npos && (slash == std::string_view::npos || dubbelepunt < slash)) {
        auto schema = u.substr(0, dubbelepunt);
        if (schema.empty()) return std::nullopt;
        for (std::size_t i = 0; i < schema.size(); ++i)
            if (!isSchemaTeken(schema[i], i == 0)) return std::nullopt;
        d.schema = schema;
        u = u.substr(dubbelepunt + 1);
    }
    if (u.starts_with("//")) {
        auto autoriteit = u.substr(2);
        autoriteit = autoriteit.substr(0, autoriteit.find('/'));
        if (auto at = autoriteit.rfind('@'); at != std::string_view::npos)
            autoriteit = autoriteit.substr(at + 1);
        if (!autoriteit.starts_with('[')) {
            if (auto poort = autoriteit.rfind(':'); poort != std::string_view::npos)
                autoriteit = autoriteit.substr(0, poort);
        }
        d.host = autoriteit;
    }
    return d;
}

int hexWaarde(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> procentDecodeer(std::string_view s) {
    std::string uit;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            uit += s[i];
            continue;
        }
        // A '%' needs two more characters. A truncated or non-hex escape makes the whole string
        // undecodable instead of being kept literally.
        if (i + 2 >= s.size()) return std::nullopt;
        int hoog = hexWaarde(s[i + 1]), laag = hexWaarde(s[i + 2]);
        if (hoog < 0 || laag < 0) return std::nullopt;
        // Example: "%41" becomes "A"; '+' is copied unchanged.
        uit += static_cast<char>(hoog * 16 + laag);
        i += 2;
    }
    return uit;
}

struct QueryItem {
    std::optional<std::string> naam;
    std::optional<std::string> waarde; // none without "="
};

std::vector<QueryItem> queryItems(std::string_view query) {
    std::vector<QueryItem> items;
    std::size_t begin = 0;
    while (true) {
        // Every piece between '&' becomes an item, empty ones too, so an empty query yields one
        // item with an empty name.
        auto einde = query.find('&', begin);
        auto stuk =
            query.substr(begin, einde == std::string_view::npos ? std::string_view::npos : einde - begin);
        QueryItem item;
        if (auto is = stuk.find('='); is != std::string_view::npos) {
            // A name that fails to decode is none and so never equals "dictaat".
            item.naam = procentDecodeer(stuk.substr(0, is));
            item.waarde = procentDecodeer(stuk.substr(is + 1));
        } else {
            item.naam = procentDecodeer(stuk);
        }
        items.push_back(std::move(item));
        if (einde == std::string_view::npos) break;
        begin = einde + 1;
    }
    return items;
}

// The last start command of the dictation in queue order.
const Opdracht* startVan(const Uuid& zegwerkId, const OpdrachtWachtrij& wachtrij) {
    const Opdracht* gevonden = nullptr;
    // No break: a later start of the same dictation replaces an earlier one.
    for (const auto& o : wachtrij.opdrachten)
        if (o.soort == Opdracht::Soort::start && o.zegwerkId == zegwerkId) gevonden = &o;
    return gevonden;
}

bool isVervallen(const Opdracht& start, const OpdrachtWachtrij& wachtrij, const std::set<Uuid>& verwerkt,
                 Datum nu) {
    if (verwerkt.contains(start.id)) return true;
    double leeftijd = nu.secondenSinds(start.tijd);
    // Age is in seconds. A start time up to 5 seconds after `nu` still counts, and anything older
    // than maxLeeftijd lapses.
    if (leeftijd < -5 || leeftijd > AutoStart::maxLeeftijd) return true;
    for (const auto& o : wachtrij.opdrachten) {
        // Only commands strictly later than the start can withdraw it. A session stop ends every
        // dictation; a stop ends only its own.
        if (!(o.tijd > start.tijd)) continue;
        if (o.soort == Opdracht::Soort::sessieStoppen) return true;
        if (o.soort == Opdracht::Soort::stop && o.zegwerkId == start.zegwerkId) return true;
    }
    return false;
}

} // namespace

std::string AutoStart::url(const Uuid& zegwerkId) {
    return std::string(ZegwerkConstanten::startURL) + "?dictaat=" + zegwerkId.tekst();
}

std::optional<Uuid> AutoStart::zegwerkId(std::string_view u) {
    // Parsed once. The dereference relies on startURL itself being a URL that splitsUrl accepts.
    static const auto start = *splitsUrl(ZegwerkConstanten::startURL);
    auto delen = splitsUrl(u);
    // Scheme and host compare exactly as written, case-sensitive and with percent escapes intact.
    if (!delen || delen->schema != start.schema || delen->host != start.host || !delen->query)
        return std::nullopt;
    for (const auto& item : queryItems(*delen->query)) {
        // The first item named "dictaat" decides and later ones are ignored. One without '=' gives
        // none.
        if (item.naam != "dictaat") continue;
        if (!item.waarde) return std::nullopt;
        return Uuid::vanTekst(*item.waarde);
    }
    return std::nullopt;
}

AutoStart::Uitkomst AutoStart::beoordeel(const Uuid& zegwerkId, const OpdrachtWachtrij& wachtrij,
                                         const std::set<Uuid>& verwerkt, Datum nu) {
    const Opdracht* start = startVan(zegwerkId, wachtrij);
    if (!start) return Uitkomst::van(Uitkomst::Soort::wachten);
    if (isVervallen(*start, wachtrij, verwerkt, nu)) return Uitkomst::van(Uitkomst::Soort::vervallen);
    return Uitkomst::starten(*start);
}

std::optional<Opdracht> AutoStart::opdracht(const Uuid& zegwerkId, const OpdrachtWachtrij& wachtrij,
                                            const std::set<Uuid>& verwerkt, Datum nu) {
    return beoordeel(zegwerkId, wachtrij, verwerkt, nu).opdracht;
}

std::set<Uuid> AutoStart::alVerwerkt(const OpdrachtWachtrij& wachtrij,
                                     const std::optional<Uuid>& behalveStartVan) {
    std::set<Uuid> ids;
    for (const auto& o : wachtrij.opdrachten)
        ids.insert(o.id);
    // Every queued id counts as processed except the last start of the given dictation, so only
    // that start can still be judged startable.
    if (behalveStartVan)
        if (const Opdracht* start = startVan(*behalveStartVan, wachtrij)) ids.erase(start->id);
    return ids;
}

AutoStart::Wachter::Stap AutoStart::Wachter::controleer(const OpdrachtWachtrij& wachtrij,
                                                        const std::set<Uuid>& verwerkt, Datum nu) const {
    using S = Stap::Soort;
    auto uitkomst = beoordeel(zegwerkId, wachtrij, verwerkt, nu);
    switch (uitkomst.soort) {
    case Uitkomst::Soort::wachten:
        // A start that has not arrived is awaited while `nu` is before the deadline; at or after
        // the deadline the wait gives up.
        return {nu < deadline ? S::wachten : S::opgegeven, std::nullopt};
    case Uitkomst::Soort::vervallen:
        return {S::opgegeven, std::nullopt};
    case Uitkomst::Soort::starten:
        return {S::starten, uitkomst.opdracht};
    }
    // Reached only for an enum value outside the three cases.
    return {S::opgegeven, std::nullopt};
}

} // namespace zegwerk
