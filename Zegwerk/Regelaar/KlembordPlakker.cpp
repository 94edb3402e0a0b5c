#include "Regelaar/KlembordPlakker.h"

namespace zegwerk::app {

KlembordPlakker::KlembordPlakker(Planner& planner, PlakKlembord& klembord, PlakToegang& toegang)
    : planner_(planner), klembord_(klembord), toegang_(toegang),
      zelf_(std::make_shared<KlembordPlakker*>(this)) {}

KlembordPlakker::~KlembordPlakker() = default;

void KlembordPlakker::plak(std::string tekst, bool herstelKlembord, std::function<bool()> doelKlopt,
                           std::function<void(Uitkomst)> klaar) {
    // Without the right to send keystrokes the text can only be offered on the clipboard; that needs
    // no turn in the row.
    if (!toegang_.vertrouwd()) {
        klembord_.zetTekst(tekst);
        if (klaar) klaar(Uitkomst::opKlembord);
        return;
    }
    rij_.push_back({.tekst = std::move(tekst),
                    .herstel = herstelKlembord,
                    .doelKlopt = std::move(doelKlopt),
                    .klaar = std::move(klaar)});
    if (bezig_) return; // the running paste starts the next one when it is done
    bezig_ = true;
    planner_.opHoofdlus([zelf = std::weak_ptr<KlembordPlakker*>(zelf_)] {
        if (auto z = zelf.lock()) (*z)->volgende();
    });
}

void KlembordPlakker::zetOpKlembord(const std::string& tekst) {
    if (!isBezig()) {
        klembord_.zetTekst(tekst);
        return;
    }
    rij_.push_back({.tekst = tekst, .alleenKlembord = true});
}

void KlembordPlakker::volgende() {
    while (!rij_.empty() && rij_.front().alleenKlembord) {
        klembord_.zetTekst(rij_.front().tekst);
        rij_.pop_front();
    }
    if (rij_.empty()) {
        bezig_ = false;
        return;
    }
    Opdracht opdracht = std::move(rij_.front());
    rij_.pop_front();
    voerUit(std::move(opdracht));
}

namespace {

// Hands the core's transaction a snapshot that was taken earlier, off the main thread; everything else
// goes to the real clipboard.
class VasteMomentopname final : public PlakKlembord {
  public:
    VasteMomentopname(PlakKlembord& echt, KlembordInhoud opname) : echt_(echt), opname_(std::move(opname)) {}
    int64_t wijzigingsteller() const override { return echt_.wijzigingsteller(); }
    KlembordInhoud momentopname() override { return opname_; }
    int64_t schrijf(const std::string& tekst) override { return echt_.schrijf(tekst); }
    void herstel(const KlembordInhoud& opname) override { echt_.herstel(opname); }
    int64_t zetTekst(const std::string& tekst) override { return echt_.zetTekst(tekst); }
    int64_t leesbeurten() const override { return echt_.leesbeurten(); }

  private:
    PlakKlembord& echt_;
    KlembordInhoud opname_;
};

constexpr int stappen(double seconden) {
    return static_cast<int>(seconden / KlembordPlakker::leesStap + 0.5);
}

} // namespace

void KlembordPlakker::voerUit(Opdracht opdracht) {
    if (!opdracht.selectieGevraagd) {
        opdracht.selectieGevraagd = true;
        opdracht.viaSelectie = klembord_.heeftSelectie() && toegang_.plaktUitSelectie();
        if (opdracht.viaSelectie && opdracht.herstel) {
            auto wacht = std::make_shared<Opdracht>(std::move(opdracht));
            klembord_.neemSelectieOp(
                [zelf = std::weak_ptr<KlembordPlakker*>(zelf_), wacht](std::optional<KlembordInhoud> opname) {
                    if (auto z = zelf.lock()) {
                        wacht->selectieOpname = std::move(opname);
                        (*z)->voerUit(std::move(*wacht));
                    }
                });
            return;
        }
    }
    // While the clipboard still holds our own earlier text, the saved contents are the user's already.
    const bool nogOnzeTekst = transacties_.origineel() && transacties_.onzeVersie() &&
                              *transacties_.onzeVersie() == klembord_.wijzigingsteller();
    if (!opdracht.herstel || nogOnzeTekst) {
        plakNu(std::move(opdracht), false, std::nullopt);
        return;
    }
    // An owner that answers slowly or not at all must not hold up the main thread.
    auto wacht = std::make_shared<Opdracht>(std::move(opdracht));
    klembord_.neemMomentopname(
        [zelf = std::weak_ptr<KlembordPlakker*>(zelf_), wacht](std::optional<KlembordInhoud> opname) {
            if (auto z = zelf.lock()) (*z)->plakNu(std::move(*wacht), true, std::move(opname));
        });
}

void KlembordPlakker::plakNu(Opdracht opdracht, bool metMomentopname, std::optional<KlembordInhoud> opname) {
    // The focus may have moved while earlier pastes ran; a keystroke now could land anywhere.
    if (opdracht.doelKlopt && !opdracht.doelKlopt()) {
        klembord_.zetTekst(opdracht.tekst);
        if (opdracht.klaar) opdracht.klaar(Uitkomst::doelGewijzigd);
        volgende();
        return;
    }

    auto lopend = std::make_shared<Lopend>();
    lopend->klaar = std::move(opdracht.klaar);
    // Contents that did not arrive in time cannot come back; the text then simply stays.
    if (opdracht.herstel && (!metMomentopname || opname)) {
        if (opname) {
            VasteMomentopname vast(klembord_, std::move(*opname));
            lopend->transactie = transacties_.begin(opdracht.tekst, vast);
        } else {
            lopend->transactie = transacties_.begin(opdracht.tekst, klembord_);
        }
        lopend->onzeVersie = transacties_.onzeVersie().value_or(klembord_.wijzigingsteller());
    } else {
        lopend->onzeVersie = klembord_.zetTekst(opdracht.tekst);
    }
    if (opdracht.viaSelectie) {
        lopend->selectieVersie = klembord_.zetSelectie(opdracht.tekst);
        if (lopend->transactie) lopend->selectieOpname = std::move(opdracht.selectieOpname);
    }
    lopend->leesbeurten = klembord_.leesbeurten();
    toegang_.stuurPlaktoets();
    if (!klembord_.teltLeesbeurten()) meld(*lopend, Uitkomst::verstuurd);
    wekker_ = planner_.eenmalig(leesStap, [this, lopend] { controleer(lopend, 1); });
}

void KlembordPlakker::leesPlakDoel(std::function<void(std::optional<DesktopPlakDoel>)> klaar) {
    std::optional<DesktopPlakDoel> doel = toegang_.huidigPlakDoel();
    if (!doel || !doel->veld || doel->procesId <= 0) {
        klaar(std::move(doel));
        return;
    }
    toegang_.leesVeld(doel->procesId,
                      [doel, klaar = std::move(klaar)](std::optional<FocusVeld> veld) mutable {
                          // A read that failed keeps the window alone.
                          if (veld) {
                              doel->veld->bus = std::move(veld->bus);
                              doel->veld->pad = std::move(veld->pad);
                          }
                          klaar(std::move(doel));
                      });
}

void KlembordPlakker::meld(Lopend& lopend, Uitkomst uitkomst) {
    if (lopend.gemeld) return;
    lopend.gemeld = true;
    if (lopend.klaar) lopend.klaar(uitkomst);
}

void KlembordPlakker::controleer(std::shared_ptr<Lopend> lopend, int stap) {
    const bool telt = klembord_.teltLeesbeurten();
    const bool gelezen = !telt || klembord_.leesbeurten() != lopend->leesbeurten;
    const bool nogOnzeTekst = klembord_.wijzigingsteller() == lopend->onzeVersie;
    // Someone else's copy hides whether the target fetched ours; the keystroke went out all the same.
    if (gelezen || !nogOnzeTekst) meld(*lopend, Uitkomst::verstuurd);

    const bool nogWachten =
        stap < stappen(wachttijd) || (!gelezen && nogOnzeTekst && stap < stappen(maximaleLeeswacht));
    if (nogWachten) {
        wekker_ = planner_.eenmalig(leesStap, [this, lopend, stap] { controleer(lopend, stap + 1); });
        return;
    }
    if (!gelezen && nogOnzeTekst) {
        // Nobody took the text (a terminal that pastes with another chord, say): putting the old
        // contents back would lose it, so it stays for the user to paste by hand.
        meld(*lopend, Uitkomst::nietOpgehaald);
    } else if (lopend->transactie) {
        transacties_.rondAf(*lopend->transactie, klembord_);
        // The selection comes back with the clipboard, unless someone selected something since.
        if (lopend->selectieOpname && klembord_.selectieteller() == lopend->selectieVersie)
            klembord_.herstelSelectie(*lopend->selectieOpname);
    }
    volgende();
}

} // namespace zegwerk::app
