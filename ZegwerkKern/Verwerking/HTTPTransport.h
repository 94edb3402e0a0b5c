// The one way every HTTP request of the core leaves the process. Requests and answers are plain values;
// a transport sends one request and blocks until the answer is in, the transfer fails or the stop token
// ends it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zegwerk {

// Header fields in the order they were set. Names compare without regard to ASCII case.
class Kopregels {
  public:
    // Sets a field, replacing every earlier value under the same name.
    void zet(std::string_view naam, std::string_view waarde);
    // Adds a field without touching earlier values under the same name.
    void voegToe(std::string_view naam, std::string_view waarde);
    void wis(std::string_view naam);
    // The value under a name; several values under one name come back joined by ", ".
    std::optional<std::string> waarde(std::string_view naam) const;
    const std::vector<std::pair<std::string, std::string>>& alle() const { return velden_; }

    friend bool operator==(const Kopregels&, const Kopregels&) = default;

  private:
    std::vector<std::pair<std::string, std::string>> velden_;
};

struct HTTPVerzoek {
    std::string methode = "GET";
    std::string adres; // absolute http or https URL
    Kopregels kopregels;
    std::string inhoud; // body bytes; empty for none
    // Seconds the transfer may stand still, and seconds the answer may take once the request is sent in
    // full, before it fails with `timedOut`. The second bound keeps a dripping server from stretching a
    // request; the upload of a large body is bounded only by the first.
    double tijdslimiet = 60;
    // The largest answer body taken in; a longer one fails with `cannotParseResponse`. Far above a long
    // transcript, far below what would strain memory.
    std::size_t maximumInhoud = std::size_t{8} << 20;
};

struct HTTPAntwoord {
    int64_t status = 0;
    Kopregels kopregels;
};

struct HTTPResultaat {
    std::string inhoud; // body bytes
    HTTPAntwoord antwoord;
    // Set by the relay's transport: the relay sent this answer, so a body that does not read is its fault
    // whichever provider the request was meant for.
    bool vanServer = false;
};

// A failure to load a URL: no answer came, or none that is HTTP. The codes and their numbers follow the
// common URL-loading vocabulary, so callers judge a failure by its code alone.
class UrlFout : public std::exception {
  public:
    enum class Code : int32_t {
        onbekend = -1,
        cancelled = -999,
        badURL = -1000,
        timedOut = -1001,
        unsupportedURL = -1002,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        networkConnectionLost = -1005,
        dnsLookupFailed = -1006,
        httpTooManyRedirects = -1007,
        notConnectedToInternet = -1009,
        badServerResponse = -1011,
        cannotDecodeRawData = -1015,
        cannotDecodeContentData = -1016,
        cannotParseResponse = -1017,
        dataLengthExceedsMaximum = -1103,
        secureConnectionFailed = -1200,
        serverCertificateUntrusted = -1202,
    };

    // `bereikt`: the server had the whole request, or had begun its answer, when the failure came; a
    // time-out then means the answer was too slow, not that the server could not be reached.
    explicit UrlFout(Code code, bool bereikt = false);
    Code code() const { return code_; }
    bool bereikt() const { return bereikt_; }
    // The code's name, e.g. "timedOut"; carries no address, header or body.
    const char* what() const noexcept override;

    friend bool operator==(const UrlFout& a, const UrlFout& b) { return a.code_ == b.code_; }

  private:
    Code code_;
    bool bereikt_;
};

std::string_view naam(UrlFout::Code code);

class HTTPTransport {
  public:
    virtual ~HTTPTransport() = default;
    // Sends the request as it stands (method, headers, body and time-out set by the caller) and returns
    // the body and the answer whatever its status. Throws UrlFout when no HTTP answer came, with
    // `cancelled` when `stop` was requested first. Taken by value: a caller done with its request moves
    // it in, and a recording's body then passes every layer without a copy.
    virtual HTTPResultaat verstuur(HTTPVerzoek verzoek, std::stop_token stop) = 0;
};

} // namespace zegwerk
