// The hold key and the toggle shortcut through the desktop portal's global shortcuts, for Wayland
// desktops where no program may read the keyboard itself. One portal session binds two shortcuts: the
// hold key (its press and its release arrive as Activated and Deactivated, so holding works) and the
// toggle shortcut. The desktop decides which keys trigger them and may let the user change that; ours
// are only wishes. Nothing here waits: every portal call is asynchronous.
#pragma once

#include "Opslag/Sneltoets.h"
#include "platform/Sneltoetsen.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QDBusServiceWatcher;

namespace zegwerk::app {

class PortaalSneltoetsen : public QObject {
    Q_OBJECT
  public:
    enum class Stand {
        uit,           // not started, or closed
        bezig,         // session or binding on its way
        actief,        // both shortcuts are bound
        onbeschikbaar, // the desktop offers no global shortcuts portal, or refused
    };

    static constexpr const char* houdtoetsId = "houdtoets";
    static constexpr const char* wisselId = "wissel";
    // How long a portal call may take before it counts as failed; binding may show the user a dialog.
    static constexpr int tijdslimietMs = 120'000;

    explicit PortaalSneltoetsen(QDBusConnection bus = QDBusConnection::sessionBus());

    // Whether the desktop's portal has global shortcuts; asks and waits at most `tijdslimietMs` (for
    // the choice of routes at start).
    static bool beschikbaar(QDBusConnection bus, int tijdslimietMs = 500);
    ~PortaalSneltoetsen() override;

    // A new connection to the bus after the old one was lost. The session went with the old one: a hold
    // ends without a release, the state is `uit`, and then, unless the user refused, the shortcuts get a
    // new chance as when the portal's bus name gets an owner.
    void zetBus(QDBusConnection bus);

    // Makes the session and binds the shortcuts with the keys we would like; `klaar` gets the outcome.
    // The hold key's shortcut is bound only for a hold key other than `uit` (the toggle alone needs no
    // grab of a key the user types with). A second start while one is on its way or done does nothing
    // but report the state.
    void start(zegwerk::HoudToets houdToets, std::optional<zegwerk::Toetscombinatie> wissel,
               std::function<void(Stand)> klaar = {});
    // A new wish for one of the keys: a running session is made anew, so the desktop sees the new wish.
    void zetHoudtoets(zegwerk::HoudToets houdToets);
    void zetWissel(std::optional<zegwerk::Toetscombinatie> wissel);
    void stop();
    Stand stand() const { return stand_; }
    // The hold key as last given to start() or zetHoudtoets().
    zegwerk::HoudToets houdToets() const { return houdToets_; }
    const std::optional<zegwerk::Toetscombinatie>& wissel() const { return wissel_; }
    // The key the desktop shows for a shortcut after binding ("Alt_R", "Ctrl+Alt+D"), for the
    // permissions page and the tray; empty when unknown.
    QString toetsVan(const QString& id) const { return toetsen_.value(id).toString(); }
    // Counts the times the shortcuts became worth asking for again after the portal failed: its bus name
    // got a new owner (a portal that came up late, or anew). A refusal by the user is not asked again.
    unsigned kans() const { return kans_; }

    // The hold key's press (true) and release (false), and the toggle shortcut's press; on the main
    // thread.
    std::function<void(bool omlaag)> opHoudtoets;
    std::function<void()> opWissel;
    std::function<void(const std::string&)> opLog;

    // The trigger we ask for: a hold key's own key name, or a combination in the shortcuts notation
    // ("CTRL+ALT+d"). Empty when there is nothing to wish for.
    static QString gewensteToets(zegwerk::HoudToets houdToets);
    static QString gewensteToets(const zegwerk::Toetscombinatie& combinatie);

  signals:
    // Every change of the state but the owner's own stop(), and a key the desktop bound anew while the
    // shortcuts are on (the same state again).
    void standGewijzigd(zegwerk::app::PortaalSneltoetsen::Stand stand);
    // A new chance after a failure (see `kans`); the state is `uit` again.
    void opnieuwMogelijk();

  private slots:
    void geactiveerd(const QDBusMessage& bericht);
    void gedeactiveerd(const QDBusMessage& bericht);
    void sneltoetsenGewijzigd(const QDBusMessage& bericht);
    void gesloten();

  private:
    // The portal's signals and its bus name, followed on `bus_`.
    void volgBus();
    // The state `uit` again after a failure, with a new chance (see `kans`).
    void geefKans(const std::string& regel);
    // The shortcut's id when the signal is about our session.
    std::optional<QString> eigenSneltoets(const QDBusMessage& bericht) const;
    void maakSessie();
    void bind();
    void herbind();
    // The keys of a list of shortcuts as the portal hands it (a(sa{sv})).
    void neemToetsenOver(const QVariant& lijst);
    std::string houdtoetsVoorLog() const;
    void zet(Stand nieuw);
    void log(const std::string& regel);

    QDBusConnection bus_;
    QDBusServiceWatcher* wachter_ = nullptr;
    Stand stand_ = Stand::uit;
    QString sessie_;
    zegwerk::HoudToets houdToets_ = zegwerk::HoudToets::uit;
    std::optional<zegwerk::Toetscombinatie> wissel_;
    std::function<void(Stand)> klaar_;
    QVariantMap toetsen_;
    // Answers of an older session (one closed for a rebind) must not touch this one.
    unsigned generatie_ = 0;
    bool geweigerd_ = false; // the user said no
    unsigned kans_ = 0;
};

// The hold key's route through the portal, as the monitor's listener: the bound shortcut's press and
// release arrive as the hold key going down and up. Other keys cannot be seen, so a key pressed while
// the hold key is held does not cancel on this route. Starting it starts the portal's session (or asks
// the running one to bind the hold key too); the desktop's refusal arrives later as `Uitval::weg`.
class PortaalHoudtoetsLuisteraar final : public Toetsluisteraar {
  public:
    // `houdToets`: the key to bind; without it, the portal's own.
    explicit PortaalHoudtoetsLuisteraar(PortaalSneltoetsen& portaal,
                                        std::optional<zegwerk::HoudToets> houdToets = std::nullopt);
    ~PortaalHoudtoetsLuisteraar() override;

    // False when the desktop has already refused the portal's shortcuts.
    bool start(Ontvanger ontvanger) override;
    void stop() override;
    bool aan() const override;
    void zetAan() override {}
    ToetsVlaggen huidigeVlaggen() const override;
    void zetHoudtoets(zegwerk::HoudToets houdToets) override;
    std::string gebondenToets() const override;

  private:
    PortaalSneltoetsen& portaal_;
    zegwerk::HoudToets gewenst_;
    std::optional<Ontvanger> ontvanger_;
    QMetaObject::Connection standVerbinding_;
    bool omlaag_ = false;
};

// The toggle shortcut through the portal. The shortcut is bound with the session; registering only
// connects its presses (and asks for the new key when the combination changed).
class PortaalWissel final : public WisselRegistratie {
  public:
    explicit PortaalWissel(PortaalSneltoetsen& portaal) : portaal_(portaal) {}
    ~PortaalWissel() override;

    // False when the portal's shortcuts are not bound and not on their way.
    bool registreer(const zegwerk::Toetscombinatie& combinatie, std::function<void()> opIngedrukt) override;
    void verwijder() override;

  private:
    PortaalSneltoetsen& portaal_;
};

// The toggle shortcut in a Wayland session: the portal's where the desktop offers it (the session is
// started for it when none runs), otherwise, or once the desktop refuses, the other registration (the
// X11 key grab, which reaches only XWayland windows there).
class PortaalWisselMetTerugval final : public WisselRegistratie {
  public:
    PortaalWisselMetTerugval(PortaalSneltoetsen& portaal, std::unique_ptr<WisselRegistratie> terugval);
    ~PortaalWisselMetTerugval() override;

    bool registreer(const zegwerk::Toetscombinatie& combinatie, std::function<void()> opIngedrukt) override;
    void verwijder() override;

  private:
    PortaalSneltoetsen& portaal_;
    PortaalWissel viaPortaal_;
    std::unique_ptr<WisselRegistratie> terugval_;
    QMetaObject::Connection standVerbinding_;
    QMetaObject::Connection kansVerbinding_;
    bool terugvalGeregistreerd_ = false;
    // What is registered, for going back to the portal when it comes up after all.
    std::optional<zegwerk::Toetscombinatie> combinatie_;
    std::function<void()> opIngedrukt_;
};

} // namespace zegwerk::app
