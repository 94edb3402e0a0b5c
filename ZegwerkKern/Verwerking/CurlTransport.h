// The real transport, over libcurl. All instances share one set of caches for the whole process (name
// lookups and TLS sessions), keep no cookies and no cache, verify TLS always and follow redirects only to
// https. The request's time-out is the time the transfer may stand still; a stop request ends the
// transfer at once.
#pragma once

#include "Verwerking/HTTPTransport.h"

namespace zegwerk {

class CurlTransport : public HTTPTransport {
  public:
    CurlTransport() = default;
    HTTPResultaat verstuur(const HTTPVerzoek& verzoek, std::stop_token stop) override;

    // How a libcurl result code reads as a URL-loading failure; the one place for this mapping.
    static UrlFout::Code code(int curlCode);
};

} // namespace zegwerk
