// The controller's outside world: one small interface per effect. The application wires the Linux
// implementations (Zegwerk/platform), the tests the in-memory ones (Zegwerk/fakes).
#pragma once

#include "Basis/Tijd.h"
#include "Regelaar/FocusVeld.h"
#include "Regelaar/Kern.h"
#include "Regelaar/Toestemmingen.h"
#include "Verwerking/AudioMeting.h"
#include "Verwerking/Opname.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk::app {

class Regelaar;

// A timer handed out by the scheduler. Stopping it (or dropping it) means its task never runs again.
class Wekker {
  public:
    virtual ~Wekker() = default;
    virtual void stop() = 0;
    virtual bool actief() const = 0;
};

// The main thread's timers, hand-overs and clock. Everything it runs, runs on the main thread.
class Planner {
  public:
    virtual ~Planner() = default;
    virtual std::unique_ptr<Wekker> herhaal(double seconden, std::function<void()> taak) = 0;
    virtual std::unique_ptr<Wekker> eenmalig(double seconden, std::function<void()> taak) = 0;
    // Runs the task on the main thread after the current work; may be called from any thread.
    virtual void opHoofdlus(std::function<void()> taak) = 0;
    virtual Datum nu() const = 0;
    // Seconds on a clock that only moves forward and keeps counting while the machine sleeps; for
    // durations, which a change of the wall clock must not bend.
    virtual double doorlopend() const = 0;
};

// The system log (subsystem "design.korbelin.zegwerk.mac", category "dictaat"). `info` may be called from
// any thread: the log book's writer reports its failed writes here.
class SysteemLog {
  public:
    virtual ~SysteemLog() = default;
    virtual bool infoAan() const = 0;
    virtual void info(std::string_view regel) = 0;
};

// Reads the three permissions as they are now.
class ToestemmingenBron {
  public:
    virtual ~ToestemmingenBron() = default;
    virtual Toestemmingen huidig() const = 0;
    // Asks the user for the microphone where the system asks; blocks until answered. True when granted.
    virtual bool vraagMicrofoon() { return huidig().microfoon == Toestemmingen::Stand::toegestaan; }
};

// The hold-key and toggle-shortcut monitor. The callbacks are set by the controller at start-up and
// called on the main thread; an unset callback drops what it would have delivered.
class SneltoetsMonitor {
  public:
    // `portaal`: the desktop's global shortcuts (Wayland), which report the hold key's press and release.
    enum class Mechanisme { geen, evdev, x11, portaal };
    // Where the current route sees the hold key, when that is not simply wherever the focus is.
    enum class Bereik {
        overal,
        alleenX11Vensters, // the X server's keys in a Wayland session: only while an X11 window has the focus
        wachtOpBureaublad, // the desktop's shortcuts are asked for and the desktop has not answered yet
        geenToets, // the desktop gave the hold key's shortcut no key (yet); the user chooses one there
    };

    virtual ~SneltoetsMonitor() = default;
    // Chooses the hold-key route for the permissions given.
    virtual void pasAan(bool invoermonitoring, bool toegankelijkheid) = 0;
    virtual void zetHoudtoets(HoudToets toets) = 0;
    // Replaces the registered toggle hot key; false when the system refused it.
    virtual bool registreerWissel(const std::optional<Toetscombinatie>& combinatie) = 0;
    virtual void verwijderWissel() = 0;
    // Ends all listening of the hold key; the toggle hot key stays.
    virtual void stop() = 0;
    virtual Mechanisme mechanisme() const = 0;
    // On the desktop's shortcuts route, the key the desktop bound for the hold key, as it names it; empty
    // elsewhere or while unknown.
    virtual std::string bureaubladToets() const { return {}; }
    virtual Bereik bereik() const { return Bereik::overal; }

    std::function<void(HoudActie)> opHoudActie;
    // Just before an `annuleer` that no key caused: the route that carried the held press went away, so
    // its release will not come. `reden` is in the words of a log line.
    std::function<void(const std::string& reden)> opRouteWeg;
    std::function<void()> opWissel;
    std::function<void(const std::string&)> opLog;
    // The route or its key changed on its own (a desktop answered late, bound another key, or withdrew
    // its shortcuts).
    std::function<void()> opMechanismeGewijzigd;
};

// The microphone recorder of one dictation, as the controller drives it. Everything runs on the main
// thread except what the recorder does on its own audio thread.
// What Opnemer::begin throws when a part of the installation that recording needs is missing or cannot
// run: trying again does not help.
class OnvolledigeInstallatie : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Opnemer {
  public:
    struct Afronding {
        Opname opname;
        std::exception_ptr fout; // the first write error, if any
    };

    virtual ~Opnemer() = default;

    // Noise suppression as the settings ask for it, and whether it was skipped for a Bluetooth input.
    virtual void zetGevraagdeRuisonderdrukking(bool gevraagd, bool overgeslagenBluetooth) = 0;
    virtual bool invoerIsBluetooth() = 0;
    // Starts the microphone; throws on failure (what() describes it).
    virtual void start(bool ruisonderdrukking) = 0;
    // After a failed start: the engine stopped and its tap removed, ready for one more try.
    virtual void stopEngine() = 0;
    virtual bool ruisonderdrukkingActief() const = 0;
    // Opens the recording file, or only measures without a format; throws on failure
    // (OnvolledigeInstallatie when a program it needs is missing).
    virtual void begin(std::optional<AudioFormaat> formaat) = 0;
    // Completes the file and hands it over; the microphone runs on until annuleer().
    virtual Afronding rondAf() = 0;
    // Stops the microphone and deletes a file that was not handed over.
    virtual void annuleer() = 0;
    // Whether the audio engine still runs (after a configuration change it may have stopped).
    virtual bool engineLoopt() = 0;
    // Seconds recorded so far, read under the recorder's lock; 0 before the meter exists.
    virtual double opgenomenDuur() = 0;
    // After a configuration change that stopped the engine: starts again into the same file; throws
    // when the microphone cannot start at all.
    virtual FormaatBesluit herstartNaWijziging() = 0;
    // Level of the last buffer in dB, for the level sources of the views.
    virtual double niveau() = 0;
    // Runs on the main thread after each change of the audio configuration, while this recorder exists.
    virtual void zetOpConfiguratieWijziging(std::function<void()> blok) = 0;
    // Runs on the main thread once the recording file cannot be written any further (what is recorded
    // from then on is lost), while this recorder exists.
    virtual void zetOpSchrijfFout(std::function<void()> blok) = 0;
};

// The microphone recorder's side that lives beyond one dictation, and the maker of each dictation's own.
class Opnemers {
  public:
    virtual ~Opnemers() = default;
    // Deletes recording files left by an earlier run (one per dictation that never finished); answers
    // when each was last written.
    virtual std::vector<Datum> ruimOudeOpnamesOp() = 0;
    virtual std::unique_ptr<Opnemer> maak() = 0;
};

// Pastes a dictated text into the application that has focus.
class Plakker {
  public:
    // `nietOpgehaald`: the keystroke went out but the target never fetched the text (a program that
    // pastes with another chord, or not at all); the text stays on the clipboard.
    enum class Uitkomst { verstuurd, opKlembord, doelGewijzigd, nietOpgehaald };
    virtual ~Plakker() = default;
    // Pastes after every earlier paste; `doelKlopt` is asked right before the keystroke. `klaar` gets
    // the outcome once, on the main thread: `verstuurd` as soon as the target fetched the text.
    virtual void plak(std::string tekst, bool herstelKlembord, std::function<bool()> doelKlopt,
                      std::function<void(Uitkomst)> klaar) = 0;
    // Where a paste would land now: the focused application and, with accessibility, its window. Quick
    // enough for the main thread; the field inside the window is left unread.
    virtual std::optional<DesktopPlakDoel> huidigPlakDoel() = 0;
    // The same with the focused field read as well, which may take the target a while: `klaar` gets it
    // later, on the main thread.
    virtual void leesPlakDoel(std::function<void(std::optional<DesktopPlakDoel>)> klaar) {
        klaar(huidigPlakDoel());
    }
    // Replaces the clipboard by the text as plain text that stays (no marker, nothing restored later).
    virtual void zetOpKlembord(const std::string& tekst) = 0;
    // Tries again, without waiting, the routes that could not be made at start (a desktop portal may come
    // up seconds after the application); one made now carries the pastes from then on.
    virtual void probeerRoutesOpnieuw() {}
};

// Modal dialogs of the controller; each brings the application to the front first. One of a title at a
// time: asked for while it is open, the open one comes to the front and the call answers at once as its
// second button would.
class Dialogen {
  public:
    virtual ~Dialogen() = default;
    // True when the first (default) button was chosen.
    virtual bool vraag(const std::string& titel, const std::string& tekst, const std::string& ja,
                       const std::string& nee) = 0;
    // The typed text, or none when the second button was chosen.
    virtual std::optional<std::string> vraagTekst(const std::string& titel, const std::string& tekst,
                                                  const std::string& plaatshouder, const std::string& ja,
                                                  const std::string& nee) = 0;
};

// User notifications; failures are swallowed.
class Notificaties {
  public:
    virtual ~Notificaties() = default;
    virtual void toon(const std::string& titel, const std::string& tekst) = 0;
    // Whether the desktop took a notice of this run; false where that cannot be known.
    virtual bool aangekomen() const { return false; }
    // Hears, on the main thread, when the desktop took the first notice of this run.
    std::function<void()> opAangekomen;
};

// Starting at login. A desktop may make the user approve it first.
class Inlogitem {
  public:
    virtual ~Inlogitem() = default;
    virtual InlogStand stand() const = 0;
    // The hint under the switch: only while the system waits for approval.
    virtual std::optional<std::string> melding() const = 0;
    // Switches it as wanted; the text to show under the switch, or none.
    virtual std::optional<std::string> zetStartBijInloggen(bool gewenst) = 0;
};

// The recording indicator.
class OpnameIndicator {
  public:
    virtual ~OpnameIndicator() = default;
    // Shows the panel (made on first use) or hides it, by the controller's state.
    virtual void toonOfVerberg(const Regelaar& regelaar) = 0;
    // Hides the panel at once when it exists.
    virtual void verbergPaneel() = 0;
};

// The floating bar's manager.
class BalkBeheer {
  public:
    virtual ~BalkBeheer() = default;
    virtual void start(Regelaar& regelaar) = 0;
    virtual void stop() = 0;
};

// The owner of the one settings window.
class InstellingenVenster {
  public:
    virtual ~InstellingenVenster() = default;
    // Makes the window on first use and brings it to the front on the controller's chosen page.
    virtual void toon(Regelaar& regelaar) = 0;
};

// Whether the desktop's own appearance is dark.
class Uiterlijk {
  public:
    virtual ~Uiterlijk() = default;
    virtual bool systeemIsDonker() const = 0;
};

// The sync of the word list and styles.
class Sync {
  public:
    virtual ~Sync() = default;
    // One pass with the local record; the record to adopt, or none.
    virtual std::optional<ZegwerkInstellingen> gelijkTrekken(const ZegwerkInstellingen& lokaal) = 0;
    // Runs the handler on the main thread for each change from outside.
    virtual void luister(std::function<void()> handler) = 0;
};

// The software-update component.
class Updates {
  public:
    virtual ~Updates() = default;
    virtual bool automatischZoeken() const = 0;
    virtual void zetAutomatischZoeken(bool aan) = 0;
    // Whether a check can start now.
    virtual bool kanZoeken() const = 0;
    // A check the user asked for; whatever it shows is the component's own.
    virtual void controleerNu() = 0;
};

} // namespace zegwerk::app
