// The store of the system's secrets: the user's API key per speech service and the relay access token.
// Everything else reaches them only through `Sleutelkluis`.
#pragma once

#include "Opslag/Instellingen.h"

#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zegwerk {

// A refused save or delete, or a read the store could not answer (see Sleutelkluis::vraag). It carries no
// text of its own; callers choose what to show.
class SleutelkluisFout : public std::exception {
  public:
    enum class Geval { dienst, leeg, vergrendeld, onbruikbaar };

    // The key store refused or did not answer; `status` is its own error code, unchanged.
    static SleutelkluisFout dienst(int32_t status) { return SleutelkluisFout(Geval::dienst, status); }
    // The value to save is empty after trimming.
    static SleutelkluisFout leeg() { return SleutelkluisFout(Geval::leeg, 0); }
    // The secret is in the store, but the store is locked and was not unlocked: the user dismissed its
    // unlock prompt or left it unanswered.
    static SleutelkluisFout vergrendeld() { return SleutelkluisFout(Geval::vergrendeld, 0); }
    // The store holds the secret, but it is no text: bytes that are not UTF-8.
    static SleutelkluisFout onbruikbaar() { return SleutelkluisFout(Geval::onbruikbaar, 0); }

    Geval geval() const { return geval_; }
    std::optional<int32_t> status() const {
        return geval_ == Geval::dienst ? std::optional<int32_t>(status_) : std::nullopt;
    }
    const char* what() const noexcept override {
        switch (geval_) {
        case Geval::leeg:
            return "leeg";
        case Geval::vergrendeld:
            return "vergrendeld";
        case Geval::onbruikbaar:
            return "onbruikbaar";
        case Geval::dienst:
            break;
        }
        return "keychain";
    }

    friend bool operator==(const SleutelkluisFout& a, const SleutelkluisFout& b) {
        return a.geval_ == b.geval_ && a.status_ == b.status_;
    }

  private:
    SleutelkluisFout(Geval g, int32_t s) : geval_(g), status_(s) {}
    Geval geval_;
    int32_t status_;
};

class Sleutelkluis {
  public:
    virtual ~Sleutelkluis() = default;

    // The stored API key, or none; reading never fails (a locked or unreachable store reads as none).
    virtual std::optional<std::string> lees(Aanbieder aanbieder) const = 0;
    // Stores the trimmed key; an empty result throws `leeg` and leaves the stored key as it was.
    virtual void bewaar(std::string_view sleutel, Aanbieder voor) = 0;
    // Deleting what is not there succeeds.
    virtual void wis(Aanbieder aanbieder) = 0;
    virtual std::optional<std::string> leesToegang() const = 0;
    virtual void bewaarToegang(std::string_view token) = 0;
    virtual void wisToegang() = 0;

    // As lees and leesToegang, for a caller that must tell a secret that is not there from a store that
    // could not be asked: a store that could not be reached, or answered with an error or not in time,
    // throws `dienst` here where lees reads as none, a locked store that was not unlocked throws
    // `vergrendeld`, and a stored value that is no text throws `onbruikbaar`. A store that cannot fail that
    // way answers as lees.
    virtual std::optional<std::string> vraag(Aanbieder aanbieder) const { return lees(aanbieder); }
    virtual std::optional<std::string> vraagToegang() const { return leesToegang(); }

    // White space and line breaks removed at both ends; every saved value passes through it.
    static std::string opgeschoond(std::string_view s);

  protected:
    // What lees answers in a store whose vraag can fail: none where the store could not answer.
    template <class Vraag> static std::optional<std::string> geenBijFout(Vraag&& vraag) {
        try {
            return vraag();
        } catch (const SleutelkluisFout&) {
            return std::nullopt;
        }
    }
};

// A store held in memory, for tests and for callers without a key store.
class GeheugenSleutelkluis : public Sleutelkluis {
  public:
    // Keeps the values as given: no trimming, no checks.
    explicit GeheugenSleutelkluis(std::map<Aanbieder, std::string> sleutels = {},
                                  std::optional<std::string> toegang = std::nullopt);

    std::optional<std::string> lees(Aanbieder aanbieder) const override;
    void bewaar(std::string_view sleutel, Aanbieder voor) override;
    void wis(Aanbieder aanbieder) override;
    std::optional<std::string> leesToegang() const override;
    void bewaarToegang(std::string_view token) override;
    void wisToegang() override;

  private:
    std::map<Aanbieder, std::string> sleutels_;
    std::optional<std::string> toegang_;
    mutable std::mutex slot_;
};

// The form in which a key may be shown.
struct Sleutelmasker {
    // Fewer than 12 characters: "••••"; else the first 3, "…" and the last 4.
    static std::string maskeer(std::string_view sleutel);
};

} // namespace zegwerk
