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
#include <optional>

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

    // Makes the session and binds both shortcuts with the keys we would like; `klaar` gets the outcome.
    // A second start while one is on its way or done does nothing but report the state.
    void start(zegwerk::HoudToets houdToets, std::optional<zegwerk::Toetscombinatie> wissel,
               std::function<void(Stand)> klaar = {});
    // A new wish for one of the keys: a running session is made anew, so the desktop sees the new wish.
    void zetHoudtoets(zegwerk::HoudToets houdToets);
    void zetWissel(std::optional<zegwerk::Toetscombinatie> wissel);
    void stop();
    Stand stand() const { return stand_; }
    // The hold key as last given to start() or zetHoudtoets().
    zegwerk::HoudToets houdToets() const { return houdToets_; }
    // The key the desktop shows for a shortcut after binding ("Alt_R", "Ctrl+Alt+D"), for the
    // permissions page and the tray; empty when unknown.
    QString toetsVan(const QString& id) const { return toetsen_.value(id).toString(); }

    // The hold key's press (true) and release (false), and the toggle shortcut's press; on the main
    // thread.
    std::function<void(bool omlaag)> opHoudtoets;
    std::function<void()> opWissel;
    std::function<void(const std::string&)> opLog;

    // The trigger we ask for: a hold key's own key name, or a combination in the shortcuts notation
    // ("CTRL+ALT+d"). Empty when there is nothing to wish for.
    static QString gewensteToets(zegwerk::HoudToets houdToets);
    static QString gewensteToets(const zegwerk::Toetscombinatie& combinatie);

  private slots:
    void geactiveerd(const QDBusMessage& bericht);
    void gedeactiveerd(const QDBusMessage& bericht);
    void gesloten();

  private:
    // The shortcut's id when the signal is about our session.
    std::optional<QString> eigenSneltoets(const QDBusMessage& bericht) const;
    void maakSessie();
    void bind();
    void herbind();
    void zet(Stand nieuw);
    void log(const std::string& regel);

    QDBusConnection bus_;
    Stand stand_ = Stand::uit;
    QString sessie_;
    zegwerk::HoudToets houdToets_ = zegwerk::HoudToets::uit;
    std::optional<zegwerk::Toetscombinatie> wissel_;
    std::function<void(Stand)> klaar_;
    QVariantMap toetsen_;
    // Answers of an older session (one closed for a rebind) must not touch this one.
    unsigned generatie_ = 0;
};

// The hold key's route through the portal, as the monitor's listener: the bound shortcut's press and
// release arrive as the hold key going down and up. Other keys cannot be seen, so a key pressed while
// the hold key is held does not cancel on this route.
class PortaalHoudtoetsLuisteraar final : public Toetsluisteraar {
  public:
    // `houdToets` tells which key the monitor listens for now; its events carry that key. Without it,
    // the portal's own (kept up to date through PortaalSneltoetsen::zetHoudtoets).
    PortaalHoudtoetsLuisteraar(PortaalSneltoetsen& portaal,
                               std::function<zegwerk::HoudToets()> houdToets = {});
    ~PortaalHoudtoetsLuisteraar() override;

    // False unless the portal's shortcuts are bound.
    bool start(Ontvanger ontvanger) override;
    void stop() override;
    bool aan() const override;
    void zetAan() override {}
    ToetsVlaggen huidigeVlaggen() const override;

  private:
    zegwerk::HoudToets huidigeHoudtoets() const { return houdToets_ ? houdToets_() : portaal_.houdToets(); }

    PortaalSneltoetsen& portaal_;
    std::function<zegwerk::HoudToets()> houdToets_;
    std::optional<Ontvanger> ontvanger_;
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

} // namespace zegwerk::app
