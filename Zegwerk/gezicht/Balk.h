// The floating bar: its placement as a function of the screens and the pointer, its spring, the
// view-model the QML draws, and the manager that follows the controller.
#pragma once

#include "Regelaar/Regelaar.h"
// moc reads only the classes here; the core's C++20 headers are beyond its parser.
#ifndef Q_MOC_RUN
#include "Regelaar/Poorten.h"
#endif
#include "gezicht/Golf.h"

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zegwerk::app {

class Planner;
class Wekker;

inline constexpr QSize balkPaneelRust{64, 26};
inline constexpr QSize balkPaneelOpen{160, 46};
inline constexpr QSize balkCapsuleRust{44, 10};
inline constexpr QSize balkCapsuleOpen{140, 30};
// How long a finished dictation keeps the panel large while the capsule closes.
inline constexpr double balkKrimpVertraging = 0.7;

struct BalkScherm {
    QString naam;
    QRect frame;
    QRect zichtbaar; // without panels and docks
};

// The panel's rectangle on a screen's visible area: centred, 4 pixels above its bottom edge.
QRect balkRechthoek(const QRect& zichtbaar, QSize maat);
// The screen for the next placement: the chosen one while connected, else the main one, else the first.
std::optional<BalkScherm> plaatsingsScherm(const std::vector<BalkScherm>& schermen,
                                           const std::optional<QString>& gekozen,
                                           const std::optional<QString>& hoofd);
// The first screen whose frame holds the pointer; else the main one (which may be absent).
std::optional<QString> schermMetMuis(const std::vector<BalkScherm>& schermen, QPoint muis,
                                     const std::optional<QString>& hoofd);

// The microphone level as the views take it: (dB + 60) / 50 within 0…1; not a number counts as 0.
double niveauUitDb(double dB);

// A spring with a response of 0.45 s and a damping fraction of 0.74, stepped exactly.
struct Veer {
    double waarde = 0;
    double snelheid = 0;
};
Veer veerStap(Veer veer, double doel, double dt);
bool veerInRust(const Veer& veer, double doel);

// What the bar's QML shows.
class BalkModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double openheid READ openheid NOTIFY vormGewijzigd)
    Q_PROPERTY(double capsuleBreedte READ capsuleBreedte NOTIFY vormGewijzigd)
    Q_PROPERTY(double capsuleHoogte READ capsuleHoogte NOTIFY vormGewijzigd)
    Q_PROPERTY(double golfDekking READ golfDekking NOTIFY vormGewijzigd)
    Q_PROPERTY(QColor randKleur READ randKleur NOTIFY randGewijzigd)
    Q_PROPERTY(double helderheid READ helderheid NOTIFY randGewijzigd)
    Q_PROPERTY(QObject* golf READ golfObject CONSTANT)
    Q_PROPERTY(QString hulpTekst READ hulpTekst NOTIFY hulpGewijzigd)
    Q_PROPERTY(QString naam READ naam CONSTANT)

  public:
    BalkModel(Regelaar& regelaar, Planner& planner, std::function<bool()> minderBeweging = {},
              QObject* ouder = nullptr);
    ~BalkModel() override;

    // A click: starts a dictation at rest, stops a recording, does nothing while processing.
    Q_INVOKABLE void tik();
    Q_INVOKABLE void zetHover(bool hover);
    // Shows the help text by the pointer (global position).
    Q_INVOKABLE void toonHulp(int x, int y);
    // Where the help text shows instead of Qt's tooltip: called with true to show it (again, with the text
    // as it is now), with false when the pointer leaves or clicks, or after 10 seconds.
    void zetHulpweergave(std::function<void(bool)> weergave) { hulpweergave_ = std::move(weergave); }
    // Stops everything that ticks, for a bar that goes off screen.
    void verwijderd();

    // The level the waveform follows: the recorder's level mapped, times 0.3; 0 without a recording.
    double balkNiveau() const;

    double openheid() const { return veer_.waarde; }
    double capsuleBreedte() const;
    double capsuleHoogte() const;
    double golfDekking() const;
    QColor randKleur() const;
    double helderheid() const;
    bool hover() const { return hover_; }
    bool fout() const;
    bool animeert() const { return wekker_ != nullptr; }
    GolfModel& golf() { return *golf_; }
    QObject* golfObject() { return golf_.get(); }
    // What a click and the keys do now.
    QString hulpTekst() const { return hulp_; }
    QString naam() const;

  signals:
    void vormGewijzigd();
    void randGewijzigd();
    void hulpGewijzigd();

  private:
    void werkBij();
    void stap();
    QString bepaalHulp() const;
    void werkHulpBij();
    void verbergHulp();
    // Whether a press of the hold key reaches the controller, at least in some windows.
    bool houdtoetsGezien() const;

    Regelaar& regelaar_;
    Planner& planner_;
    std::function<bool()> minderBeweging_;
    std::unique_ptr<GolfModel> golf_;
    std::function<void(bool)> hulpweergave_;
    QString hulp_;
    QPoint hulpPlek_;
    // Runs while the help text shows through `hulpweergave_`.
    std::unique_ptr<Wekker> hulpTijd_;
    bool hover_ = false;
    double doel_ = 0;
    Veer veer_;
    // The ease-out used instead of the spring when motion is reduced.
    bool glijdt_ = false;
    double glijStart_ = 0, glijVan_ = 0;
    double vorigeStap_ = 0;
    std::unique_ptr<Wekker> wekker_;
};

// The platform side of the bar: screens, pointer and the one panel.
class BalkOmgeving {
  public:
    virtual ~BalkOmgeving() = default;
    virtual std::vector<BalkScherm> schermen() = 0;
    virtual std::optional<QString> hoofdscherm() = 0;
    virtual QPoint muis() = 0;
    virtual bool heeftPaneel() const = 0;
    virtual void maakPaneel(Regelaar& regelaar) = 0;
    virtual QRect paneelFrame() const = 0;
    virtual void zetPaneelFrame(const QRect& frame) = 0;
    virtual void toonPaneel() = 0;
    virtual void verbergPaneel() = 0;
    // Calls `wijziging` whenever screens are added, removed or rearranged; an empty one stops that.
    virtual void volgSchermen(std::function<void()> wijziging) = 0;
};

class Balkbeheerder : public QObject, public BalkBeheer {
  public:
    Balkbeheerder(Planner& planner, std::unique_ptr<BalkOmgeving> omgeving);
    ~Balkbeheerder() override;

    void start(Regelaar& regelaar) override;
    void stop() override;

    void werkBij();
    void plaats();
    BalkOmgeving& omgeving() { return *omgeving_; }
    const std::optional<QString>& scherm() const { return scherm_; }

  private:
    Planner& planner_;
    std::unique_ptr<BalkOmgeving> omgeving_;
    Regelaar* regelaar_ = nullptr;
    QMetaObject::Connection volger_;
    std::optional<QString> scherm_;
    std::unique_ptr<Wekker> krimpTaak_;
};

} // namespace zegwerk::app
