// The one error of recording, recognition, clean-up and server failures. Each case has a stable ASCII code
// (the error's identity outside the process) and a localised Dutch message for the user. It is a plain
// value and can be thrown as is.
#pragma once

#include "Opslag/Instellingen.h"
#include "Verwerking/HTTPTransport.h"
#include "Verwerking/ZegwerkLimiet.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <stop_token>
#include <string>

namespace zegwerk {

class HerkenningsFout : public std::exception {
  public:
    enum class Geval {
        geenSleutel,      // Aanbieder
        timeout,          // Aanbieder
        api,              // Aanbieder, status
        ongeldigAntwoord, // Aanbieder
        limietBereikt,    // ZegwerkLimiet
        serverFout,       // status
        toegangGeweigerd, // status: the relay refused the access token (401, 403)
        geenNetwerk,
        geenAudio,
        nietsVerstaan,
        opnameMislukt,
        opnameOnderbroken,
        microfoonBezet,
        geenToestemming,
        opToestelNietBeschikbaar,
        geenSpraakToestemming,
        opschonenOpToestelMislukt,
        serverNietBereikbaar,
        dictaatTeLang,
        audioOngeldig,
        aanbiederNietBeschikbaar,
        geenToegang,            // no relay access token is stored
        sleutelbosOnbereikbaar, // optional Aanbieder: the key store could not be asked for the secret
        sleutelbosVergrendeld,  // optional Aanbieder: the key store is locked and was not unlocked
        toegangOnbruikbaar,     // the stored relay access token is one no request can carry
    };

    // Cases with a payload.
    static HerkenningsFout geenSleutel(Aanbieder a);
    static HerkenningsFout timeout(Aanbieder a);
    // The relay had the request but its answer did not come in time: the code still names the provider
    // the request was meant for, the message names the Zegwerk server.
    static HerkenningsFout timeoutVanServer(Aanbieder a);
    static HerkenningsFout api(Aanbieder a, int64_t status);
    // `afgebroken`: the answer broke off or arrived damaged, rather than being whole but unusable.
    static HerkenningsFout ongeldigAntwoord(Aanbieder a, bool afgebroken = false);
    // The same when the relay server sent the answer: the code still names the provider the request was
    // meant for, the message names the Zegwerk server.
    static HerkenningsFout ongeldigAntwoordVanServer(Aanbieder a, bool afgebroken = false);
    static HerkenningsFout limietBereikt(ZegwerkLimiet limiet);
    static HerkenningsFout serverFout(int64_t status);
    static HerkenningsFout toegangGeweigerd(int64_t status);
    // The store could not be asked for the API key of `a`, or without one for the relay access token.
    static HerkenningsFout sleutelbosOnbereikbaar(std::optional<Aanbieder> a);
    // The same when the store is locked and the user did not unlock it.
    static HerkenningsFout sleutelbosVergrendeld(std::optional<Aanbieder> a);
    // A case without a payload; a case that needs one is a programming error.
    explicit HerkenningsFout(Geval geval);

    Geval geval() const { return geval_; }
    std::optional<Aanbieder> aanbieder() const { return aanbieder_; }
    std::optional<int64_t> status() const { return status_; }
    const std::optional<ZegwerkLimiet>& limiet() const { return limiet_; }
    // Details of `timeout` and `ongeldigAntwoord` that only shape their message; code and equality ignore
    // them.
    bool vanServer() const { return vanServer_; }
    bool afgebroken() const { return afgebroken_; }

    const std::string& code() const { return code_; }
    std::string melding() const;
    // True for `timeout`, `geenNetwerk` and `serverNietBereikbaar`.
    bool isNetwerkFout() const;

    // This error as the relay's own: an invalid answer or a time-out names the Zegwerk server; any other
    // case comes back unchanged.
    HerkenningsFout alsVanServer() const;

    // Reads the body of an answer that `verstuur` returned with `lees`; when the relay sent the answer, an
    // invalid answer that `lees` reports names the Zegwerk server instead of the provider.
    template <class Lees> static auto leesAntwoord(const HTTPResultaat& resultaat, Lees&& lees) {
        try {
            return lees(resultaat.inhoud);
        } catch (const HerkenningsFout& f) {
            if (!resultaat.vanServer) throw;
            throw f.alsVanServer();
        }
    }

    // The code; never a message, address or secret.
    const char* what() const noexcept override { return code_.c_str(); }

    // Any failure as a recognition error: a HerkenningsFout unchanged, a URL-loading failure by its code,
    // anything else as `ongeldigAntwoord` for the provider (`badServerResponse`: a broken answer). Never
    // fails.
    static HerkenningsFout van(std::exception_ptr fout, Aanbieder aanbieder);
    static HerkenningsFout van(const std::exception& fout, Aanbieder aanbieder);

    // Throws `api` for a status outside 200...299.
    static void controleer(int64_t status, Aanbieder aanbieder);

    // Sends a request to a provider: a failure to send becomes `van(...)`, a status outside 200...299
    // becomes `api` (the body is dropped); otherwise body and answer come back unchanged.
    static HTTPResultaat verstuur(HTTPVerzoek verzoek, HTTPTransport& transport, Aanbieder aanbieder,
                                  std::stop_token stop = {});

    friend bool operator==(const HerkenningsFout& a, const HerkenningsFout& b) {
        return a.geval_ == b.geval_ && a.aanbieder_ == b.aanbieder_ && a.status_ == b.status_ &&
               a.limiet_ == b.limiet_;
    }

  private:
    HerkenningsFout(Geval geval, std::optional<Aanbieder> a, std::optional<int64_t> status,
                    std::optional<ZegwerkLimiet> limiet);

    Geval geval_;
    std::optional<Aanbieder> aanbieder_;
    std::optional<int64_t> status_;
    std::optional<ZegwerkLimiet> limiet_;
    bool vanServer_ = false;
    bool afgebroken_ = false;
    std::string code_;
};

} // namespace zegwerk
