// The clipboard around a paste: save what the user had, write the dictated text, and put the saved
// contents back afterwards, but only when nobody touched the clipboard in between and no later paste
// has begun.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zegwerk {

// A clipboard. `M` is its saved contents, opaque to the core.
template <class M> class Klembord {
  public:
    using Momentopname = M;

    virtual ~Klembord() = default;
    // Changes whenever anybody writes to the clipboard.
    virtual int64_t wijzigingsteller() const = 0;
    // A copy of everything on the clipboard now.
    virtual Momentopname momentopname() = 0;
    // Replaces the contents by the text; returns the change count after the write.
    virtual int64_t schrijf(const std::string& tekst) = 0;
    // Replaces the contents by saved ones.
    virtual void herstel(const Momentopname& opname) = 0;
};

template <class K>
concept IsKlembord = std::derived_from<K, Klembord<typename K::Momentopname>>;

// One value is shared by all pastes of a run; its owner serialises the calls. Pastes may overlap: a
// second `begin` may come before the first `rondAf`.
template <IsKlembord K> class KlembordTransacties {
  public:
    using Momentopname = typename K::Momentopname;

    // Saves the clipboard when needed, writes the text, and returns this transaction's number.
    int64_t begin(const std::string& tekst, K& op) {
        // While the clipboard still holds our own earlier text, the saved contents are the user's; a new
        // snapshot would save the dictated text instead.
        bool nogOnzeTekst = origineel_ && onzeVersie_ && *onzeVersie_ == op.wijzigingsteller();
        if (!nogOnzeTekst) origineel_ = op.momentopname();
        onzeVersie_ = op.schrijf(tekst);
        return ++laatste_;
    }

    // Restores the saved clipboard when allowed, and forgets it.
    void rondAf(int64_t nummer, K& op) {
        if (nummer != laatste_) return; // a later paste has begun; its own rondAf restores
        if (onzeVersie_ && *onzeVersie_ == op.wijzigingsteller() && origineel_) op.herstel(*origineel_);
        // Restored or not: after a change by someone else the newer clipboard is left alone.
        origineel_.reset();
        onzeVersie_.reset();
    }

    bool isBezig() const { return origineel_.has_value(); }

    const std::optional<Momentopname>& origineel() const { return origineel_; }
    std::optional<int64_t> onzeVersie() const { return onzeVersie_; }
    int64_t laatste() const { return laatste_; }

  private:
    std::optional<Momentopname> origineel_;
    std::optional<int64_t> onzeVersie_;
    int64_t laatste_ = 0;
};

// A clipboard in memory: items by type, a change count that moves on every write.
struct KlembordInhoud {
    std::map<std::string, std::string> items; // type to bytes
    friend bool operator==(const KlembordInhoud&, const KlembordInhoud&) = default;
};

class GeheugenKlembord final : public Klembord<KlembordInhoud> {
  public:
    static constexpr const char* tekstSoort = "text/plain;charset=utf-8";

    int64_t wijzigingsteller() const override;
    KlembordInhoud momentopname() override;
    int64_t schrijf(const std::string& tekst) override;
    void herstel(const KlembordInhoud& opname) override;

    // What another program or the user puts on the clipboard.
    void zet(KlembordInhoud inhoud);
    std::optional<std::string> tekst() const;

  private:
    mutable std::mutex slot_;
    KlembordInhoud inhoud_;
    int64_t teller_ = 0;
};

} // namespace zegwerk
