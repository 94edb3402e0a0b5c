// The real transport, over libcurl. All instances share one set of caches for the whole process (name
// lookups and TLS sessions), keep no cookies and no cache, verify TLS always and follow redirects only to
// https. The request's time-out bounds both a stand-still and the wait for the whole answer; a stop request
// ends the transfer at once. An answer that breaks off once the server has begun it is `badServerResponse`:
// the server was reached, so the network is not to blame. A time-out tells whether the server had the
// request by then (`UrlFout::bereikt`).
#pragma once

#include "Verwerking/HTTPTransport.h"

namespace zegwerk {

class CurlTransport : public HTTPTransport {
  public:
    CurlTransport() = default;
    HTTPResultaat verstuur(HTTPVerzoek verzoek, std::stop_token stop) override;

    // How a libcurl result code reads as a URL-loading failure; the one place for this mapping.
    static UrlFout::Code code(int curlCode);
};

} // namespace zegwerk
