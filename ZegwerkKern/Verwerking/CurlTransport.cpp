#include "Verwerking/CurlTransport.h"

#include "Basis/Configuratie.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

namespace zegwerk {

namespace {

using Klok = std::chrono::steady_clock;

// One share handle for the run: name lookups and TLS sessions. libcurl 7.88 does not support one
// connection cache shared by concurrent threads, so connections stay with their transfer.
class Gedeeld {
  public:
    Gedeeld() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        share_ = curl_share_init();
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Gedeeld::sluit);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Gedeeld::open);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    CURLSH* share() const { return share_; }

  private:
    static void sluit(CURL*, curl_lock_data data, curl_lock_access, void* ik) {
        static_cast<Gedeeld*>(ik)->sloten_[index(data)].lock();
    }
    static void open(CURL*, curl_lock_data data, void* ik) {
        static_cast<Gedeeld*>(ik)->sloten_[index(data)].unlock();
    }
    static std::size_t index(curl_lock_data data) {
        return std::min<std::size_t>(static_cast<std::size_t>(data), CURL_LOCK_DATA_LAST);
    }

    CURLSH* share_ = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST + 1> sloten_;
};

Gedeeld& gedeeld() {
    // Never destroyed: a transfer on another thread may still run while the process exits.
    static Gedeeld* g = new Gedeeld;
    return *g;
}

struct Overdracht {
    std::string inhoud;
    Kopregels kopregels;
    Klok::time_point laatsteBeweging = Klok::now();
    curl_off_t omlaag = 0, omhoog = 0;
    // The body size, and when it had been handed over in full: from then on the answer's own deadline runs.
    curl_off_t teVersturen = 0;
    std::optional<Klok::time_point> verstuurd;
    std::stop_token stop;
    std::size_t maximum = 0;
    std::size_t kopBytes = 0;
    bool teGroot = false;
};

size_t schrijf(char* p, size_t grootte, size_t n, void* d) {
    auto* o = static_cast<Overdracht*>(d);
    // Returning less than given ends the transfer.
    if (grootte * n > o->maximum - o->inhoud.size()) {
        o->teGroot = true;
        return 0;
    }
    o->inhoud.append(p, grootte * n);
    o->laatsteBeweging = Klok::now();
    return grootte * n;
}

std::string_view trimOws(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The header block of one answer; far above any real one.
constexpr std::size_t maximumKopregels = 1 << 20;

size_t kopregel(char* p, size_t grootte, size_t n, void* d) {
    auto* o = static_cast<Overdracht*>(d);
    o->laatsteBeweging = Klok::now();
    o->kopBytes += grootte * n;
    if (o->kopBytes > maximumKopregels) {
        o->teGroot = true;
        return 0;
    }
    const std::string_view regel(p, grootte * n);
    if (regel.starts_with("HTTP/")) {
        // A new answer begins (after a redirect or an interim answer): only the last one counts.
        o->kopregels = Kopregels();
        o->kopBytes = regel.size();
    } else if (auto dp = regel.find(':'); dp != std::string_view::npos && dp > 0) {
        o->kopregels.voegToe(trimOws(regel.substr(0, dp)), trimOws(regel.substr(dp + 1)));
    }
    return grootte * n;
}

int voortgang(void* d, curl_off_t, curl_off_t omlaag, curl_off_t, curl_off_t omhoog) {
    auto* o = static_cast<Overdracht*>(d);
    if (omlaag != o->omlaag || omhoog != o->omhoog) {
        o->omlaag = omlaag;
        o->omhoog = omhoog;
        o->laatsteBeweging = Klok::now();
    }
    if (!o->verstuurd && omhoog >= o->teVersturen) o->verstuurd = Klok::now();
    return o->stop.stop_requested() ? 1 : 0;
}

bool veiligeKopregel(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Whether the machine has any network besides loopback: an interface that is up and running with an
// address.
bool heeftNetwerk() {
    ifaddrs* lijst = nullptr;
    if (getifaddrs(&lijst) != 0) return true;
    bool gevonden = false;
    for (ifaddrs* i = lijst; i && !gevonden; i = i->ifa_next) {
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK)) continue;
        if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING)) continue;
        const int familie = i->ifa_addr->sa_family;
        gevonden = familie == AF_INET || familie == AF_INET6;
    }
    freeifaddrs(lijst);
    return gevonden;
}

std::string hostVan(const std::string& adres) {
    std::string uit;
    CURLU* u = curl_url();
    if (u && curl_url_set(u, CURLUPART_URL, adres.c_str(), 0) == CURLUE_OK) {
        char* host = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) uit = host;
        curl_free(host);
    }
    curl_url_cleanup(u);
    return uit;
}

// Whether the server had the whole request, or had begun to answer: connected (and through TLS) with the
// body handed over, or answer bytes in. A time-out from then on is a slow server, not a missing one.
bool bereikt(CURL* e, const Overdracht& o) {
    if (o.kopBytes > 0) return true;
    curl_off_t verbonden = 0;
    if (curl_easy_getinfo(e, CURLINFO_PRETRANSFER_TIME_T, &verbonden) != CURLE_OK || verbonden <= 0)
        return false;
    return o.omhoog >= o.teVersturen;
}

struct Handvatten {
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    curl_slist* kop = nullptr;
    bool toegevoegd = false;
    ~Handvatten() {
        if (toegevoegd) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        curl_slist_free_all(kop);
    }
};

} // namespace

UrlFout::Code CurlTransport::code(int curlCode) {
    using C = UrlFout::Code;
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return C::unsupportedURL;
    case CURLE_URL_MALFORMAT:
        return C::badURL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
        return C::cannotFindHost;
    case CURLE_COULDNT_CONNECT:
    case CURLE_PROXY:
        return C::cannotConnectToHost;
    case CURLE_WEIRD_SERVER_REPLY:
    // The server was reached and closed without a word, before the announced length, or with a reset
    // while it was to answer.
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
        return C::badServerResponse;
    case CURLE_SEND_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return C::networkConnectionLost;
    case CURLE_OPERATION_TIMEDOUT:
        return C::timedOut;
    case CURLE_ABORTED_BY_CALLBACK:
        return C::cancelled;
    case CURLE_TOO_MANY_REDIRECTS:
        return C::httpTooManyRedirects;
    case CURLE_BAD_CONTENT_ENCODING:
        return C::cannotDecodeContentData;
    case CURLE_FILESIZE_EXCEEDED:
        return C::dataLengthExceedsMaximum;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return C::serverCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_CLIENTCERT:
        return C::secureConnectionFailed;
    default:
        return C::onbekend;
    }
}

HTTPResultaat CurlTransport::verstuur(HTTPVerzoek verzoek, std::stop_token stop) {
    if (stop.stop_requested()) throw UrlFout(UrlFout::Code::cancelled);
    for (const auto& [naam, waarde] : verzoek.kopregels.alle())
        if (naam.empty() || !veiligeKopregel(naam) || !veiligeKopregel(waarde) ||
            naam.find(':') != std::string::npos)
            throw UrlFout(UrlFout::Code::badURL);

    // Declared before the handles: they point into it until they are cleaned up.
    Overdracht o;
    o.stop = stop;
    o.maximum = verzoek.maximumInhoud;
    o.teVersturen = static_cast<curl_off_t>(verzoek.inhoud.size());

    CURLSH* share = gedeeld().share();
    Handvatten h;
    if (!h.easy || !h.multi) throw UrlFout(UrlFout::Code::onbekend);
    CURL* e = h.easy;

    curl_easy_setopt(e, CURLOPT_SHARE, share);
    curl_easy_setopt(e, CURLOPT_URL, verzoek.adres.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    // Refused before a byte of the body when the size is announced; the write callback checks the rest.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(verzoek.maximumInhoud));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &schrijf);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &o);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &kopregel);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &o);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &voortgang);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &o);

    const std::string& methode = verzoek.methode;
    if (!verzoek.inhoud.empty() || methode == "POST" || methode == "PUT" || methode == "PATCH") {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(verzoek.inhoud.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, verzoek.inhoud.data());
        if (methode != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, methode.c_str());
    } else if (methode == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (methode != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, methode.c_str());
    }

    for (const auto& [naam, waarde] : verzoek.kopregels.alle()) {
        // "Naam;" sends a header with an empty value; "Naam:" would remove it.
        const std::string regel = waarde.empty() ? naam + ";" : naam + ": " + waarde;
        h.kop = curl_slist_append(h.kop, regel.c_str());
    }
    // Send the body straight away instead of waiting for an interim answer.
    h.kop = curl_slist_append(h.kop, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, h.kop);

    const double limiet =
        (std::isfinite(verzoek.tijdslimiet) && verzoek.tijdslimiet > 0) ? verzoek.tijdslimiet : 60;
    const auto stilMax = std::chrono::duration_cast<Klok::duration>(std::chrono::duration<double>(limiet));

    if (curl_multi_add_handle(h.multi, e) != CURLM_OK) throw UrlFout(UrlFout::Code::onbekend);
    h.toegevoegd = true;
    // Wakes the wait below as soon as a stop is requested, from whichever thread.
    std::stop_callback wek(stop, [m = h.multi] { curl_multi_wakeup(m); });

    o.laatsteBeweging = Klok::now();
    if (o.teVersturen == 0) o.verstuurd = o.laatsteBeweging;
    for (;;) {
        int lopend = 0;
        if (curl_multi_perform(h.multi, &lopend) != CURLM_OK) throw UrlFout(UrlFout::Code::onbekend);
        if (lopend == 0) break;
        if (stop.stop_requested()) throw UrlFout(UrlFout::Code::cancelled);
        const auto nu = Klok::now();
        // Two bounds: the transfer may not stand still that long, and once the request is out the whole
        // answer must be in within it, so a server that drips its answer cannot stretch a request.
        auto rest = stilMax - (nu - o.laatsteBeweging);
        if (o.verstuurd) rest = std::min(rest, stilMax - (nu - *o.verstuurd));
        if (rest <= Klok::duration::zero()) throw UrlFout(UrlFout::Code::timedOut, bereikt(e, o));
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(rest).count() + 1;
        curl_multi_poll(h.multi, nullptr, 0, static_cast<int>(std::clamp<long long>(ms, 1, 1000)), nullptr);
    }

    CURLcode resultaat = CURLE_OK;
    int over = 0;
    while (CURLMsg* bericht = curl_multi_info_read(h.multi, &over))
        if (bericht->msg == CURLMSG_DONE) resultaat = bericht->data.result;

    if (resultaat != CURLE_OK) {
        if (stop.stop_requested()) throw UrlFout(UrlFout::Code::cancelled);
        // An answer this large is no answer of the services; callers read the code as an invalid answer.
        if (o.teGroot || resultaat == CURLE_FILESIZE_EXCEEDED)
            throw UrlFout(UrlFout::Code::cannotParseResponse);
        UrlFout::Code c = code(resultaat);
        // The server had begun to answer: whatever broke off now (a reset, a connection closed mid-body, a
        // header block libcurl refuses, a body that does not decode) is a broken answer, not a missing
        // network.
        if (o.kopBytes > 0 && (c == UrlFout::Code::networkConnectionLost || c == UrlFout::Code::onbekend ||
                               c == UrlFout::Code::cannotDecodeContentData))
            c = UrlFout::Code::badServerResponse;
        if ((c == UrlFout::Code::cannotFindHost || c == UrlFout::Code::cannotConnectToHost) &&
            !configuratie::isLoopback(hostVan(verzoek.adres)) && !heeftNetwerk())
            c = UrlFout::Code::notConnectedToInternet;
        throw UrlFout(c);
    }

    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    if (status <= 0) throw UrlFout(UrlFout::Code::badServerResponse);

    HTTPResultaat uit;
    uit.inhoud = std::move(o.inhoud);
    uit.antwoord.status = status;
    uit.antwoord.kopregels = std::move(o.kopregels);
    return uit;
}

} // namespace zegwerk
