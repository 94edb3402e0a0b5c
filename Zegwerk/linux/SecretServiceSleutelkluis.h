// The key store on the desktop's keyring: items of the Secret Service (org.freedesktop.secrets) with the
// attributes "service" and "account", so a token can also be stored by hand with secret-tool:
//   secret-tool store --label="Zegwerk: toegangstoken"
//       service design.korbelin.zegwerk.api-sleutels account zegwerk-toegang
#pragma once

#include "Opslag/Sleutelkluis.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace zegwerk {

// How long one question to the key store may take.
struct SleutelbosTermijnen {
    // Everything but the user: waiting for the store's turn, the connection, the proxy and every call. A
    // store that has not answered by then counts as one that cannot be reached.
    std::chrono::milliseconds antwoord = std::chrono::seconds(20);
    // On top of that, the user at the store's unlock prompt: time enough to type a password. Past that the
    // store counts as locked; the prompt stays for the user, and a password typed there later still
    // unlocks the store for the next read.
    std::chrono::milliseconds ontgrendelen = std::chrono::seconds(90);
};

class SecretServiceSleutelkluis : public Sleutelkluis {
  public:
    static constexpr std::string_view dienst = "design.korbelin.zegwerk.api-sleutels";
    static constexpr std::string_view toegangAccount = "zegwerk-toegang";
    static constexpr std::string_view toegangLabel = "Zegwerk: toegangstoken";

    SecretServiceSleutelkluis();
    // A store under another service name, whose items stay apart from the user's own, with other bounds
    // (for tests).
    explicit SecretServiceSleutelkluis(std::string dienstNaam, SleutelbosTermijnen termijnen = {});
    ~SecretServiceSleutelkluis() override;

    const std::string& dienstNaam() const { return dienst_; }

    // The attributes that find an item, and the account and label of a provider's key.
    static std::map<std::string, std::string> zoekvraag(std::string_view account,
                                                        std::string_view dienstNaam = dienst);
    static std::string account(Aanbieder aanbieder);
    static std::string label(Aanbieder aanbieder);

    // Whether a Secret Service answers on the session bus with an unlocked default collection, so that
    // reading and saving work without asking the user.
    static bool beschikbaar();

    // Reading never fails: a store that could not be asked reads as none, where vraag and vraagToegang
    // throw SleutelkluisFout::dienst with the bus's error code, `vergrendeld` for an item that is locked
    // and was not unlocked at the store's prompt, and `onbruikbaar` for a secret that is not UTF-8. An
    // unlock prompt is never dismissed: one the user leaves alone stays on the screen, and the next read
    // waits for it rather than raising another. Each question goes over a session bus connection of this
    // store's own, one at a time, made anew when the bus or the store was lost, so a store that comes back
    // with the bus is asked again. A read ends within its bounds, whatever the store does; a save into a
    // locked collection prompts through libsecret, whose prompt, once cancelled, still waits for the store
    // to close it (the desktop application saves nothing).

    std::optional<std::string> lees(Aanbieder aanbieder) const override;
    void bewaar(std::string_view sleutel, Aanbieder voor) override;
    void wis(Aanbieder aanbieder) override;
    std::optional<std::string> leesToegang() const override;
    void bewaarToegang(std::string_view token) override;
    void wisToegang() override;
    std::optional<std::string> vraag(Aanbieder aanbieder) const override;
    std::optional<std::string> vraagToegang() const override;

    struct Verbinding;

  private:
    std::optional<std::string> vraagAccount(std::string_view account) const;
    void bewaarAccount(std::string_view waarde, std::string_view account, std::string_view label);
    void wisAccount(std::string_view account);

    std::string dienst_;
    SleutelbosTermijnen termijnen_;
    std::unique_ptr<Verbinding> verbinding_;
};

} // namespace zegwerk
