// Builds the processing chain of one dictation from a settings snapshot and the key store.
#pragma once

#include "Opslag/Instellingen.h"
#include "Opslag/Sleutelkluis.h"
#include "Verwerking/HTTPTransport.h"
#include "Verwerking/ZegwerkKeten.h"
#include "Verwerking/ZegwerkServer.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zegwerk::KetenBouwer {

// The engine of `motor` with the secret it needs, the model cleaner when clean-up is on (never for the
// test engine), and the word list, replacements and spoken-commands switch of the snapshot. Every request
// goes through `transport`; for the relay server wrapped in a relay transport that reports relay errors to
// `bijServerFout`, which the other engines never call. Throws `geenSleutel` when the chosen service's API
// key is missing, `geenToegang` when the relay access token is, `toegangOnbruikbaar` when the stored token
// is one no request can carry (not text, a control character, past 8 KiB), `sleutelbosOnbereikbaar` when
// the store could not be asked and `sleutelbosVergrendeld` when it stayed locked; nothing is built then.
ZegwerkKeten maak(const ZegwerkInstellingen& instellingen, const Sleutelkluis& kluis,
                  std::shared_ptr<HTTPTransport> transport,
                  ZegwerkServerTransport::FoutHaak bijServerFout = {});

// The key store of one dictation with the secret its chain will read (the API key of the chosen service or
// the relay access token) read ahead, while the user is still speaking: the store answers over D-Bus, which
// would otherwise stand between the key-up and the request. Every other question goes to the store itself.
// A reader that comes before the read-ahead has begun reads itself; one that comes while it runs waits for
// it, up to `wacht`, and past that takes the store as one that did not answer. A store that could not be
// asked is kept as such: the chain then says so, without asking again. Writes go to the store and drop what
// was read ahead.
class VoorgelezenKluis final : public Sleutelkluis {
  public:
    // Longer than a store takes for its answer, a user typing a password at its unlock prompt included:
    // the wait ends only for a store that keeps no bounds of its own.
    static constexpr std::chrono::milliseconds langsteWacht = std::chrono::seconds(150);

    VoorgelezenKluis(std::shared_ptr<Sleutelkluis> kluis, Motor motor,
                     std::chrono::milliseconds wacht = langsteWacht);

    // Reads the secret now, on the calling thread, unless it was read or is being read already.
    void leesVooruit() const;

    std::optional<std::string> lees(Aanbieder aanbieder) const override;
    void bewaar(std::string_view sleutel, Aanbieder voor) override;
    void wis(Aanbieder aanbieder) override;
    std::optional<std::string> leesToegang() const override;
    void bewaarToegang(std::string_view token) override;
    void wisToegang() override;
    std::optional<std::string> vraag(Aanbieder aanbieder) const override;
    std::optional<std::string> vraagToegang() const override;

  private:
    enum class Stand { open, bezig, klaar, vervallen };
    // The read-ahead secret when `isHet` names it, or the store's failure to answer, thrown again; none
    // when another one is asked or the writes voided it.
    std::optional<std::optional<std::string>> voorgelezen(bool isHet) const;
    void vervalt();

    std::shared_ptr<Sleutelkluis> kluis_;
    Motor motor_;
    std::chrono::milliseconds wacht_;
    mutable std::mutex slot_;
    mutable std::condition_variable klaar_;
    mutable Stand stand_ = Stand::open;
    mutable std::optional<std::string> waarde_;
    mutable std::exception_ptr fout_;
};

} // namespace zegwerk::KetenBouwer
