// The dictation cycle of the controller: start, stop, cancel and the limit, audio changes during a
// recording, and the processing and delivery of a finished recording. The chain runs on a worker thread;
// every step it asks of the controller (the consent check before sending) hops to the main thread, and
// the main thread never waits for the chain.
#include "Basis/Fout.h"
#include "Basis/Geheugen.h"
#include "Regelaar/Regelaar.h"

#include "Regelaar/PlakAkkoord.h"
#include "Regelaar/Teksten.h"
#include "Regelaar/Vensterklassen.h"
#include "Verwerking/KetenBouwer.h"

#include <QPointer>

#include <charconv>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace zegwerk::app {

namespace {

constexpr double maximumDuur = 600.0;

std::string_view rauw(Regelaar::Bron bron) {
    switch (bron) {
    case Regelaar::Bron::houdtoets:
        return "houdtoets";
    case Regelaar::Bron::wisselsneltoets:
        return "wisselsneltoets";
    case Regelaar::Bron::menu:
        return "menu";
    }
    return {};
}

// A number with a fixed count of decimals and the Dutch decimal comma, as the core's timings have it,
// whatever the process locale says.
std::string decimalen(double waarde, int aantal) {
    char buf[64];
    auto [eind, fout] = std::to_chars(buf, buf + sizeof buf, waarde, std::chars_format::fixed, aantal);
    if (fout != std::errc()) return "?";
    std::string s(buf, eind);
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

// The paste decision at delivery. Where the desktop names no focused window at either moment (no
// compositor that tells, an application that AT-SPI does not know) there is nothing to compare, so the
// text goes where the focus is, as when no field was read at the start. Named at one moment only, it
// may have moved: the core's decision keeps the text on the clipboard then.
PlakBeslissing beslisLevering(const std::optional<DesktopPlakDoel>& start,
                              const std::optional<DesktopPlakDoel>& nu) {
    if (!start && !nu) return PlakBeslissing::plakken();
    return DesktopPlakDoel::beslis(start, nu);
}

// The log line of a text that went to the clipboard instead of being pasted.
std::string nietGeplaktRegel(PlakReden reden, bool bijDeStartGezien) {
    switch (reden) {
    case PlakReden::onbekendDoel:
        return std::string("Niet geplakt: Zegwerk zag ") +
               (bijDeStartGezien ? "bij het plakken" : "bij de start") +
               " niet welk veld de focus had, dus staat de tekst op het klembord";
    case PlakReden::andereApp:
        return "Niet geplakt: de focus lag op een andere app dan bij de start, dus staat de tekst op het "
               "klembord";
    case PlakReden::anderVeld:
        return "Niet geplakt: de focus lag op een ander veld dan bij de start, dus staat de tekst op het "
               "klembord";
    }
    return {};
}

} // namespace

// The check just before audio leaves the machine, on the chain's thread: the consent as it is now.
void Regelaar::controleerGedeeld(GedeeldeToestemming& gedeeld, std::optional<ToestemmingsDoel> doel,
                                 const std::stop_token& stop) {
    controleerAnnulering(stop);
    std::lock_guard vast(gedeeld.slot);
    if (gedeeld.weg) throw Geannuleerd();
    CloudToestemming::controleer(gedeeld.toestemming, doel);
}

// Start, stop and cancel.

void Regelaar::startDictaat(Bron bron) {
    if (toestand_ != Toestand::klaar) return;
    verversToestemmingen();

    switch (toestemmingen_.microfoon) {
    case Toestemmingen::Stand::onbekend:
        vraagMicrofoon();
        toonMelding(appTekst("Sta de microfoon toe en probeer het opnieuw."), true);
        return;
    case Toestemmingen::Stand::geweigerd:
        toonMelding(appTekst("Microfoon staat uit. Zie Instellingen > Toestemmingen."), true);
        return;
    case Toestemmingen::Stand::toegestaan:
        break;
    }

    if (CloudToestemming::nodig(cloudToestemming_, gekozenDoel(instellingen_))) {
        // A press while the dialog is open brings it forward; the press that opened it tells the outcome.
        const std::optional<bool> akkoord = vraagToestemmingEenmaal();
        if (!akkoord) return;
        if (*akkoord)
            toonMelding(appTekst("Toestemming gegeven. Druk opnieuw om te dicteren."), false);
        else
            toonMelding(appTekst("Zonder toestemming kan Zegwerk niet dicteren."), true);
        return;
    }

    dictaatInstellingen_ = instellingen_;
    // A paste route that was missing at start may be there by the time this dictation is delivered.
    if (plakker_) plakker_->probeerRoutesOpnieuw();
    std::optional<DesktopPlakDoel> doel = plakker_ ? plakker_->huidigPlakDoel() : std::nullopt;
    zetDictaatStijl(stijlVoorVenster(doel ? doel->bundleId : std::nullopt, dictaatInstellingen_));
    const std::optional<AudioFormaat> formaat = motor::audioFormaat(dictaatInstellingen_.motor);

    std::unique_ptr<Opnemer> opnemer = opnemers_.maak();
    const bool gevraagd = dictaatInstellingen_.ruisonderdrukking;
    const bool bluetooth = opnemer->invoerIsBluetooth();
    opnemer->zetGevraagdeRuisonderdrukking(gevraagd, gevraagd && bluetooth);
    // Voice processing over Bluetooth drops a headset to its call profile.
    const bool metRuis = gevraagd && !bluetooth;

    std::exception_ptr startFout;
    try {
        opnemer->start(metRuis);
    } catch (...) {
        startFout = std::current_exception();
    }
    if (startFout && metRuis) {
        opnemer->stopEngine();
        startFout = nullptr;
        try {
            opnemer->start(false);
        } catch (...) {
            startFout = std::current_exception();
        }
    }
    if (startFout) {
        opnemer->annuleer();
        toonMelding(appTekst("Opname starten mislukt. Is er een microfoon?"), true);
        log("Opname starten mislukt: " + beschrijving(startFout));
        return;
    }

    try {
        opnemer->begin(formaat);
    } catch (...) {
        auto fout = std::current_exception();
        bool installatie = false;
        try {
            std::rethrow_exception(fout);
        } catch (const OnvolledigeInstallatie&) {
            installatie = true;
        } catch (...) {
        }
        opnemer->annuleer();
        // Another try would fail the same way; only installing again mends a missing part.
        toonMelding(installatie
                        ? appTekst("Zegwerk mist een deel om op te nemen. Installeer Zegwerk opnieuw.")
                        : appTekst("Opnemen lukte niet. Probeer het opnieuw."),
                    true);
        log("Audiobestand maken mislukt, dictaat niet gestart: " + beschrijving(fout));
        return;
    }

    QPointer<Regelaar> zwak(this);
    Opnemer* deze = opnemer.get();
    // The recorder runs these only while it exists, so `deze` is alive whenever they run.
    opnemer->zetOpConfiguratieWijziging([zwak, deze] {
        if (zwak) zwak->audioGewijzigd(*deze);
    });
    opnemer->zetOpSchrijfFout([zwak, deze] {
        if (zwak) zwak->schrijvenMislukt(*deze);
    });

    laatOpnemerGaan();
    opnemer_ = std::move(opnemer);
    plakDoel_ = std::move(doel);
    bron_ = bron;
    zetToestand(Toestand::neemtOp);

    // The microphone runs; the field inside the target window is read now, off the main thread, since
    // the target may take its time to answer.
    const uint64_t nummer = ++dictaatNummer_;
    if (plakker_ && plakDoel_ && plakDoel_->veld) {
        plakker_->leesPlakDoel([zwak, nummer](std::optional<DesktopPlakDoel> gelezen) {
            if (!zwak || zwak->dictaatNummer_ != nummer || zwak->toestand_ != Toestand::neemtOp) return;
            auto& start = zwak->plakDoel_;
            if (!start || !start->veld || !gelezen || !gelezen->veld) return;
            if (gelezen->procesId != start->procesId || gelezen->veld->venster != start->veld->venster)
                return;
            start->veld = std::move(gelezen->veld);
        });
    }

    if (meldingTaak_) meldingTaak_->stop();
    zetMelding(std::nullopt);
    indicator_->toonOfVerberg(*this);

    if (maximumTimer_) maximumTimer_->stop();
    maximumTimer_ = planner_.eenmalig(maximumDuur, [zwak] {
        if (zwak) zwak->maximumBereikt();
    });

    // The chain's secret is read now, while the user speaks; the key-up then goes straight to the request.
    // Nothing leaves the machine here, and a cancelled dictation drops what was read. A read that sticks
    // in the store holds up its own dictation no longer than the bound, and no later one: each dictation
    // reads for itself.
    auto voorgelezen = std::make_shared<KetenBouwer::VoorgelezenKluis>(
        kluis_, dictaatInstellingen_.motor,
        voorleesWacht_.value_or(KetenBouwer::VoorgelezenKluis::langsteWacht));
    voorgelezenKluis_ = voorgelezen;
    achtergrond_->start<bool>(
        [voorgelezen](std::stop_token) {
            voorgelezen->leesVooruit();
            return true;
        },
        [](Uitkomst<bool>) {});

    std::string ruis = opnemer_->ruisonderdrukkingActief() ? "actief" : gevraagd ? "lukte niet" : "uit";
    std::string regel = "Dictaat gestart (" + motor::omschrijving(dictaatInstellingen_.motor);
    if (formaat) regel += ", " + std::string(audioFormaat::bestandsextensie(*formaat));
    regel += ", " + std::string(rauw(bron)) + ", stijl " + stijl::naam(dictaatStijl_) +
             ", ruisonderdrukking " + ruis + ")";
    log(regel);
}

void Regelaar::stopDictaat() {
    if (toestand_ != Toestand::neemtOp || !opnemer_) return;
    const double start = planner_.doorlopend();
    Opnemer::Afronding afronding = opnemer_->rondAf();
    opnemer_->annuleer(); // the file was handed over, so nothing is deleted
    laatOpnemerGaan();
    bron_.reset();
    stopMaximum();

    if (afronding.fout) {
        log("Schrijven audio mislukt, dictaat gaat niet door: " + beschrijving(afronding.fout));
        // The chain refuses a half-written file.
        afronding.opname.onvolledig = true;
    }
    zetToestand(Toestand::verwerken);
    std::optional<DesktopPlakDoel> doel = std::move(plakDoel_);
    plakDoel_.reset();
    verwerkDictaat(std::move(afronding.opname), dictaatInstellingen_, dictaatStijl_, std::move(doel), start);
}

void Regelaar::annuleerDictaat(bool kortOfCombinatie, const std::optional<std::string>& reden) {
    if (toestand_ != Toestand::neemtOp || !opnemer_) return;
    Opnemer::Afronding afronding = opnemer_->rondAf();
    opnemer_->annuleer();
    verwijderAudio(afronding.opname);
    laatOpnemerGaan();
    bron_.reset();
    plakDoel_.reset();
    voorgelezenKluis_.reset();
    stopMaximum();
    zetToestand(Toestand::klaar);
    indicator_->verbergPaneel();
    if (reden)
        log(*reden);
    else
        log(kortOfCombinatie ? "Opname geannuleerd (korte tik of toetscombinatie)" : "Opname geannuleerd");
}

void Regelaar::laatOpnemerGaan() {
    if (!opnemer_) return;
    // The recorder may be reporting a change right now (this very call may come from its callback), so
    // it goes only after the current work of the main thread.
    std::shared_ptr<Opnemer> oud(std::move(opnemer_));
    planner_.opHoofdlus([oud] {});
}

void Regelaar::stopMaximum() {
    if (maximumTimer_) maximumTimer_->stop();
    maximumTimer_.reset();
}

void Regelaar::verwerkHoudActie(HoudActie actie) {
    switch (actie) {
    case HoudActie::begin:
        startDictaat(Bron::houdtoets);
        break;
    case HoudActie::einde:
        // A dictation started by the toggle shortcut, the bar or the menu outlives the hold key.
        if (bron_ == Bron::houdtoets) stopDictaat();
        break;
    case HoudActie::annuleer:
        if (bron_ == Bron::houdtoets && toestand_ == Toestand::neemtOp) annuleerDictaat(true, std::nullopt);
        break;
    }
}

void Regelaar::houdtoetsRouteWeg(const std::string& reden) {
    if (bron_ != Bron::houdtoets || toestand_ != Toestand::neemtOp) return;
    // No release will end it, and half a sentence is no dictation: cancelled, and the user hears why.
    annuleerDictaat(false, "Opname geannuleerd, niets verstuurd: " + reden);
    toonMelding(appTekst("Opname geannuleerd: Zegwerk zag de houdtoets niet meer. Niets verstuurd."), true);
}

void Regelaar::wisselDictaat() {
    switch (toestand_) {
    case Toestand::klaar:
        startDictaat(Bron::wisselsneltoets);
        break;
    case Toestand::neemtOp:
        stopDictaat();
        break;
    case Toestand::verwerken:
        break;
    }
}

void Regelaar::vraagMicrofoon() {
    QPointer<Regelaar> zwak(this);
    ToestemmingenBron* bron = &toestemmingenBron_;
    achtergrond_->start<bool>([bron](std::stop_token) { return bron->vraagMicrofoon(); },
                              [zwak](Uitkomst<bool> uitkomst) {
                                  if (!zwak) return;
                                  bool toegestaan = false;
                                  try {
                                      toegestaan = uitkomst.neem();
                                  } catch (...) {
                                  }
                                  zwak->verversToestemmingen();
                                  zwak->log(std::string("Microfoontoestemming: ") +
                                            (toegestaan ? "toegestaan" : "geweigerd"));
                              });
}

void Regelaar::maximumBereikt() {
    log("Opname gestopt na " + std::to_string(10) + " minuten");
    stopDictaat();
}

void Regelaar::schrijvenMislukt(Opnemer& opnemer) {
    // Nothing more reaches the file: the recording ends now rather than at the release of the key,
    // possibly minutes later, and the user hears at once that it failed.
    if (toestand_ != Toestand::neemtOp || opnemer_.get() != &opnemer) return;
    log("Opname gestopt: het audiobestand kon niet verder worden geschreven");
    stopDictaat();
}

void Regelaar::audioGewijzigd(Opnemer& opnemer) {
    if (toestand_ != Toestand::neemtOp || opnemer_.get() != &opnemer) return;
    if (opnemer.engineLoopt()) {
        log("Audio-instellingen veranderd, opname loopt door");
        return;
    }
    const bool kort = MicrofoonStart::isOpstartwissel(opnemer.opgenomenDuur());

    FormaatBesluit besluit{};
    try {
        besluit = opnemer.herstartNaWijziging();
    } catch (...) {
        const std::string fout = beschrijving(std::current_exception());
        if (kort) {
            annuleerDictaat(false,
                            "Microfoon opnieuw starten vlak na de start mislukt, niets verstuurd: " + fout);
            toonMelding(appTekst("Opname starten mislukt. Is er een microfoon?"), true);
        } else {
            log("Microfoon opnieuw starten mislukt, dictaat afgerond met de audio tot nu toe: " + fout);
            stopDictaat();
        }
        return;
    }

    switch (besluit) {
    case FormaatBesluit::geenDictaat:
    case FormaatBesluit::ongewijzigd:
        log("Audio-instellingen veranderd, microfoon opnieuw gestart");
        break;
    case FormaatBesluit::omzetterVernieuwen:
        log(kort
                ? "Microfoon schakelde vlak na de start om (bijvoorbeeld Bluetooth), opnieuw gestart met het "
                  "nieuwe formaat"
                : "Audio-instellingen veranderd, andere microfoonformaat: opname loopt door in hetzelfde "
                  "bestand");
        break;
    case FormaatBesluit::afrondenMetDeelopname:
        if (kort) {
            annuleerDictaat(false,
                            "Opname onderbroken: de microfoon was vlak na de start niet bruikbaar, niets "
                            "verstuurd");
        } else {
            log("Audio-instellingen veranderd, microfoon niet meer bruikbaar: dictaat afgerond met de audio "
                "tot "
                "nu toe");
            stopDictaat();
        }
        break;
    }
}

// Processing and delivery.

void Regelaar::verwerkDictaat(Opname opname, ZegwerkInstellingen instellingen, Stijl stijl,
                              std::optional<DesktopPlakDoel> doel, double start) {
    std::shared_ptr<Sleutelkluis> voorgelezen = std::move(voorgelezenKluis_);
    voorgelezenKluis_.reset();
    if (opname.bestand) {
        std::error_code fout;
        const auto grootte = std::filesystem::file_size(*opname.bestand, fout);
        if (!fout)
            log("Opname " + decimalen(opname.meting.duur(), 1) + " s, " + std::to_string(grootte / 1024) +
                " kB");
    }

    const std::optional<ToestemmingsDoel> bestemming = gekozenDoel(instellingen);
    // The consent may have been withdrawn while recording; then nothing is sent at all.
    try {
        CloudToestemming::controleer(cloudToestemming_, bestemming);
    } catch (const HerkenningsFout& f) {
        mislukt(f, opname, start);
        return;
    }

    QPointer<Regelaar> zwak(this);
    auto maak = maakKeten_;
    std::shared_ptr<Sleutelkluis> kluis = voorgelezen ? std::move(voorgelezen) : kluis_;
    achtergrond_->start<KetenResultaat>(
        [maak, kluis, opname, instellingen, stijl, gedeeld = gedeeldeToestemming_,
         bestemming](std::stop_token stop) {
            ZegwerkKeten keten = maak(instellingen, *kluis);
            return keten.verwerk(
                opname, stijl, [&] { controleerGedeeld(*gedeeld, bestemming, stop); }, stop);
        },
        [zwak, opname, instellingen, stijl, doel, start](Uitkomst<KetenResultaat> uitkomst) {
            if (!zwak) {
                verwijderAudio(opname);
                return;
            }
            zwak->verwerkUitkomst(std::move(uitkomst), opname, instellingen, stijl, doel, start);
        });
}

void Regelaar::verwerkUitkomst(Uitkomst<KetenResultaat> uitkomst, const Opname& opname,
                               const ZegwerkInstellingen& instellingen, Stijl stijl,
                               const std::optional<DesktopPlakDoel>& doel, double start) {
    std::optional<KetenResultaat> resultaat;
    std::optional<HerkenningsFout> fout;
    try {
        resultaat = uitkomst.neem();
    } catch (const HerkenningsFout& f) {
        fout = f;
    } catch (...) {
        // Named after the service that really did the work: through the relay that is its own setting.
        Aanbieder aanbieder = Aanbieder::openAI;
        if (instellingen.motor == Motor::mistral) aanbieder = Aanbieder::mistral;
        if (instellingen.motor == Motor::zegwerk) aanbieder = instellingen.serverAanbieder;
        fout = HerkenningsFout::ongeldigAntwoord(aanbieder);
    }
    if (fout)
        mislukt(*fout, opname, start);
    else
        succes(std::move(*resultaat), opname, stijl, doel, start);
    geefGeheugenTerug();
}

void Regelaar::geefGeheugenTerug() {
    // Free heap left behind by a dictation goes back after each one, which keeps the resident size flat
    // over many dictations. Faulting a megabyte or two in again at the next one costs well under a
    // millisecond (measured: no change in key-release to request).
    achtergrond_->start<bool>(
        [](std::stop_token) {
            geheugen::geefTerugBoven(256u << 10);
            return true;
        },
        [](Uitkomst<bool>) {});
}

void Regelaar::succes(KetenResultaat r, const Opname& opname, Stijl stijl,
                      const std::optional<DesktopPlakDoel>& doel, double start) {
    opslag_->schrijfDiagnose(DictaatDiagnose::maak(std::nullopt, verwerkingstijd(start), planner_.nu()));
    if (r.opschoonProbleem) log("Opschonen overgeslagen: " + *r.opschoonProbleem);
    log(r.tijden.logregel());
    log("Resultaat klaar: " + std::to_string(tekst::aantalTekens(r.ruw)) + " tekens ruw, " +
        std::to_string(tekst::aantalTekens(r.tekst)) + " tekens klaar");
    zetLaatsteDictaat(LaatsteDictaat{r.ruw, r.tekst, stijl});
    auto voorstellen = suggesties_.verwerk(r.ruw, r.tekst, instellingen_.woorden());
    zetWoordVoorstellen(voorstellen);
    if (!voorstellen.empty()) log(std::to_string(voorstellen.size()) + " voorstel(len) voor de woordenlijst");

    // From here a new dictation may start while this one is delivered.
    zetToestand(Toestand::klaar);
    // The text is in memory now; the file goes before the paste, which may wait behind earlier ones.
    verwijderAudio(opname);
    if (!plakker_) return;
    plakker_->probeerRoutesOpnieuw();

    // The field that has the focus now is read off the main thread; the decision follows its answer.
    QPointer<Regelaar> zwak(this);
    plakker_->leesPlakDoel(
        [zwak, tekst = std::move(r.tekst), doel](std::optional<DesktopPlakDoel> nu) mutable {
            if (zwak) zwak->lever(std::move(tekst), doel, nu);
        });
}

void Regelaar::lever(std::string tekst, const std::optional<DesktopPlakDoel>& doel,
                     const std::optional<DesktopPlakDoel>& nu) {
    const PlakBeslissing besluit = beslisLevering(doel, nu);
    if (!besluit.isPlakken()) {
        const PlakReden reden = *besluit.reden();
        plakker_->zetOpKlembord(tekst);
        log(nietGeplaktRegel(reden, doel.has_value()));
        toonMelding(appTekst("Tekst staat op je klembord. Plak met Ctrl+V."), false);
        if (notificaties_)
            notificaties_->toon(
                appTekst("Tekst staat op je klembord"),
                reden == PlakReden::onbekendDoel
                    ? appTekst("Zegwerk kon niet zien welk veld de focus had. Plak met Ctrl+V waar je wilt.")
                    : appTekst("Je wisselde van app of veld tijdens het verwerken. Plak met Ctrl+V waar je "
                               "wilt."));
        return;
    }

    QPointer<Regelaar> zwak(this);
    plakker_->plak(
        std::move(tekst), klembordHerstellen_, [zwak, doel] { return zwak && zwak->doelKloptNog(doel); },
        [zwak, doel](Plakker::Uitkomst uitkomst) {
            if (!zwak) return;
            Regelaar& z = *zwak;
            switch (uitkomst) {
            case Plakker::Uitkomst::verstuurd: {
                const std::string akkoord(naam(plakAkkoordVoorKlasse(doel ? doel->bundleId : std::nullopt)));
                z.log(z.klembordHerstellen_ ? akkoord + " verstuurd"
                                            : akkoord + " verstuurd, tekst blijft op het klembord");
                z.indicator_->verbergPaneel();
                break;
            }
            case Plakker::Uitkomst::opKlembord:
                z.log("Geen X11-toegang om te plakken: tekst op het klembord gezet");
                z.toonMelding(appTekst("Tekst staat op het klembord. Plak met Ctrl+V."), false);
                if (z.notificaties_)
                    z.notificaties_->toon(appTekst("Tekst staat op het klembord"),
                                          appTekst("Plak met Ctrl+V. In een X11-sessie plakt Zegwerk zelf."));
                break;
            case Plakker::Uitkomst::doelGewijzigd:
                z.log("Niet geplakt (doel veranderd vlak voor plakken): tekst op het klembord gezet");
                z.toonMelding(appTekst("Tekst staat op je klembord. Plak met Ctrl+V."), false);
                break;
            case Plakker::Uitkomst::nietOpgehaald:
                z.log("Niet geplakt (doel haalde de tekst niet op): tekst blijft op het klembord");
                z.toonMelding(appTekst("Tekst staat op je klembord. Plak met Ctrl+V."), false);
                break;
            }
        });
}

void Regelaar::mislukt(const HerkenningsFout& fout, const Opname& opname, double start) {
    const std::string tekst = foutTekst(fout);
    const double tijd = verwerkingstijd(start);
    log("Fout: " + tekst + " (na " + decimalen(tijd, 2) + " s)");
    opslag_->schrijfDiagnose(DictaatDiagnose::maak(fout, tijd, planner_.nu()));
    zetToestand(Toestand::klaar);
    toonMelding(tekst, true);
    if (notificaties_) notificaties_->toon(appTekst("Zegwerk"), tekst);
    verwijderAudio(opname);
}

double Regelaar::verwerkingstijd(double start) const {
    return planner_.doorlopend() - start;
}

void Regelaar::controleerToestemming(std::optional<ToestemmingsDoel> doel) const {
    CloudToestemming::controleer(cloudToestemming_, doel);
}

bool Regelaar::doelKloptNog(const std::optional<DesktopPlakDoel>& start) {
    if (!plakker_) return false;
    return beslisLevering(start, plakker_->huidigPlakDoel()).isPlakken();
}

void Regelaar::verwijderAudio(const Opname& opname) {
    if (!opname.bestand) return;
    std::error_code genegeerd;
    std::filesystem::remove(*opname.bestand, genegeerd);
}

std::string Regelaar::foutTekst(const HerkenningsFout& fout) {
    return fout.melding();
}

} // namespace zegwerk::app
