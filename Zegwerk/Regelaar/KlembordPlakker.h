// The paster: the dictated text goes onto the clipboard and a paste keystroke goes to the focused field;
// the user's own clipboard comes back afterwards when wanted. Pastes run one after another, each after
// the previous one has finished its wait and its restore, all on the main thread.
#pragma once

#include "Regelaar/FocusVeld.h"
#include "Regelaar/Poorten.h"
#include "Verwerking/KlembordTransacties.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zegwerk::app {

// The system clipboard as the paster needs it. `schrijf` marks the text as transient (clipboard managers
// skip it, since the old contents come back); `zetTekst` writes plain text that stays.
class PlakKlembord : public Klembord<KlembordInhoud> {
  public:
    // Replaces the contents by plain text; returns the change count after the write.
    virtual int64_t zetTekst(const std::string& tekst) = 0;
    // Counts the times another program fetched data (not only the list of formats) of our own contents.
    // On X11 a program reads the clipboard from its owner only when it pastes, so replacing our text
    // before it was fetched would paste the replacement instead.
    virtual int64_t leesbeurten() const = 0;
    // Whether `leesbeurten` counts at all; without it a paste cannot tell whether its text was fetched.
    virtual bool teltLeesbeurten() const { return true; }
    // The contents for a later restore, taken without holding up the main thread. `klaar` runs on the
    // main thread, with none when the owner did not answer in time.
    virtual void neemMomentopname(std::function<void(std::optional<KlembordInhoud>)> klaar) {
        klaar(momentopname());
    }

    // The primary selection, for targets that paste only from it. Without one these do nothing.
    virtual bool heeftSelectie() const { return false; }
    // Its contents for a later restore, as neemMomentopname; none when its owner did not answer in time.
    virtual void neemSelectieOp(std::function<void(std::optional<KlembordInhoud>)> klaar) {
        klaar(std::nullopt);
    }
    // Replaces it by plain text; returns its change count after the write.
    virtual int64_t zetSelectie(const std::string& tekst) {
        (void)tekst;
        return 0;
    }
    virtual int64_t selectieteller() const { return 0; }
    virtual void herstelSelectie(const KlembordInhoud& opname) { (void)opname; }
};

// The accessibility side of pasting: whether keystrokes may be synthesised, where the focus is, and the
// paste keystroke itself.
class PlakToegang {
  public:
    virtual ~PlakToegang() = default;
    virtual bool vertrouwd() = 0;
    // The focused application and its window, without asking the application anything.
    virtual std::optional<DesktopPlakDoel> huidigPlakDoel() = 0;
    // The focused object (its `bus` and `pad`) inside the application with this process id, asked off the
    // main thread; `klaar` runs on the main thread, with none when it could not be read in time.
    virtual void leesVeld(int32_t procesId, std::function<void(std::optional<FocusVeld>)> klaar) {
        (void)procesId;
        klaar(std::nullopt);
    }
    // The paste chord that the focused window understands (Control+V, or Control+Shift+V in a terminal),
    // with held modifiers released for it and pressed again after it.
    virtual void stuurPlaktoets() = 0;
    // The focused window pastes the primary selection, not the clipboard (xterm, urxvt).
    virtual bool plaktUitSelectie() { return false; }
};

class KlembordPlakker final : public Plakker {
  public:
    // How long the target gets to take the text before the clipboard changes again.
    static constexpr double wachttijd = 0.6;
    // When the target has not fetched the text by then, it is waited for, at most this long after the
    // keystroke. Whether it fetched is looked at every `leesStap`.
    static constexpr double maximaleLeeswacht = 2.0;
    static constexpr double leesStap = 0.05;

    KlembordPlakker(Planner& planner, PlakKlembord& klembord, PlakToegang& toegang);
    ~KlembordPlakker() override;

    void plak(std::string tekst, bool herstelKlembord, std::function<bool()> doelKlopt,
              std::function<void(Uitkomst)> klaar) override;
    std::optional<DesktopPlakDoel> huidigPlakDoel() override { return toegang_.huidigPlakDoel(); }
    void leesPlakDoel(std::function<void(std::optional<DesktopPlakDoel>)> klaar) override;
    // Behind the pastes still running or waiting, so it cannot overtake a text a target has yet to fetch.
    void zetOpKlembord(const std::string& tekst) override;
    void probeerRoutesOpnieuw() override {
        if (opRoutesZoeken) opRoutesZoeken();
    }
    // What tries the routes again; the application's route choice sets it.
    std::function<void()> opRoutesZoeken;

    // A paste is running or waiting.
    bool isBezig() const { return bezig_ || !rij_.empty(); }
    const KlembordTransacties<PlakKlembord>& transacties() const { return transacties_; }

  private:
    struct Opdracht {
        std::string tekst;
        bool alleenKlembord = false; // no keystroke: the text only goes onto the clipboard
        bool herstel = false;
        std::function<bool()> doelKlopt;
        std::function<void(Uitkomst)> klaar;
        bool viaSelectie = false; // the target pastes the primary selection: it gets the text too
        bool selectieGevraagd = false;
        std::optional<KlembordInhoud> selectieOpname; // the selection to put back
    };
    // What the running paste left on the clipboard, for the wait after its keystroke.
    struct Lopend {
        std::optional<int64_t> transactie; // set when the old contents are to come back
        int64_t onzeVersie = 0;            // change count of our own write
        int64_t leesbeurten = 0;           // reads counted before the keystroke
        std::function<void(Uitkomst)> klaar;
        bool gemeld = false;
        std::optional<KlembordInhoud> selectieOpname;
        int64_t selectieVersie = 0; // change count of our own write to the selection
    };

    void volgende();
    void voerUit(Opdracht opdracht);
    void plakNu(Opdracht opdracht, bool metMomentopname, std::optional<KlembordInhoud> opname);
    void controleer(std::shared_ptr<Lopend> lopend, int stap);
    static void meld(Lopend& lopend, Uitkomst uitkomst);

    Planner& planner_;
    PlakKlembord& klembord_;
    PlakToegang& toegang_;
    KlembordTransacties<PlakKlembord> transacties_;
    std::deque<Opdracht> rij_;
    bool bezig_ = false;
    std::unique_ptr<Wekker> wekker_;
    // Hand-overs to the main loop cannot be withdrawn; they check this first.
    std::shared_ptr<KlembordPlakker*> zelf_;
};

} // namespace zegwerk::app
