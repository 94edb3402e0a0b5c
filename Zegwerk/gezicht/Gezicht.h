// The views' shared machinery: one QML engine with the house style, the symbols and the view-model
// types, so every panel and page imports the same things ("import Zegwerk.Gezicht", files under
// "qrc:/zegwerk/gezicht/").
#pragma once

#include "gezicht/Balk.h"
#include "gezicht/Bureaublad.h"
#include "gezicht/Indicator.h"
#include "gezicht/Laagpaneel.h"
#include "gezicht/Pilkleuren.h"
#include "gezicht/Thema.h"

#include <QEvent>
#include <QObject>
#include <QQmlEngine>
#include <QQuickView>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace zegwerk::app {

// The house colours and font for QML, for the look in effect; they change with the application palette.
class Huisstijl : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool donker READ donker NOTIFY gewijzigd)
    Q_PROPERTY(QColor tekst READ tekst NOTIFY gewijzigd)
    Q_PROPERTY(QColor tekstZacht READ tekstZacht NOTIFY gewijzigd)
    Q_PROPERTY(QColor gedempt READ gedempt NOTIFY gewijzigd)
    Q_PROPERTY(QColor basis READ basis NOTIFY gewijzigd)
    Q_PROPERTY(QColor kaart READ kaart NOTIFY gewijzigd)
    Q_PROPERTY(QColor scheiding READ scheiding NOTIFY gewijzigd)
    Q_PROPERTY(QColor rood READ rood NOTIFY gewijzigd)
    Q_PROPERTY(QColor groen READ groen NOTIFY gewijzigd)
    Q_PROPERTY(QColor focus READ focus NOTIFY gewijzigd)
    Q_PROPERTY(QString lettertype READ lettertype CONSTANT)
    Q_PROPERTY(int animatieDuur READ animatieDuur CONSTANT)

  public:
    explicit Huisstijl(QObject* ouder = nullptr);
    bool donker() const { return donker_; }
    QColor tekst() const { return kleur(KitKleur::tekst); }
    QColor tekstZacht() const { return kleur(KitKleur::tekstZacht); }
    QColor gedempt() const { return kleur(KitKleur::gedempt); }
    QColor basis() const { return kleur(KitKleur::basis); }
    QColor kaart() const { return kleur(KitKleur::kaart); }
    QColor scheiding() const { return kleur(KitKleur::scheiding); }
    QColor rood() const { return kleur(KitKleur::rood); }
    QColor groen() const { return kleur(KitKleur::groen); }
    // The keyboard focus ring: a blue that stands apart from the grey kit and from the filled pills
    // in either look.
    QColor focus() const { return donker_ ? QColor(0x5c, 0xa8, 0xff) : QColor(0x1a, 0x66, 0xe0); }
    QString lettertype() const { return QString::fromLatin1(merkFamilie); }
    int animatieDuur() const { return int(gedeeldeAnimatieDuur * 1000); }
    // A symbol's image address for an Image's source, in a colour.
    Q_INVOKABLE QString ikoon(const QString& symbool, const QColor& kleur) const;
    // The design's text sizes are pixels at 96 dpi; a QML font's pointSize takes points.
    Q_INVOKABLE qreal punten(qreal ontwerpPixels) const { return ontwerpPixels * 0.75; }
    // Gewicht 0…4: regular to extra bold, as a QML font weight.
    Q_INVOKABLE int gewicht(int merkGewicht) const;
    // A pill's colours for its state: vulling, tekst, rand and dekking (see pilKleuren). The look is
    // passed in, so that a binding that asks follows the look.
    Q_INVOKABLE QVariantMap pil(bool primair, bool actief, bool bezig, bool ingedrukt, bool donker) const;

  signals:
    void gewijzigd();

  private:
    QColor kleur(KitKleur k) const { return kitKleur(k, donker_).qkleur(); }
    void lees();
    bool donker_ = false;
};

// The engine every view shares; made on first use with the font registered.
QQmlEngine& gezichtEngine();

// Reduce motion as the desktop asks for it, read afresh on every call (see bureaubladMinderBeweging).
bool minderBeweging();

// A panel that never takes the keyboard focus and stays above other windows. With `doorklikbaar` every
// mouse event goes through it to the window below.
void maakPaneelVenster(QQuickView& venster, bool doorklikbaar);
// Before each showing: no taskbar button, no pager entry, and so no place in window cycling.
void houdBuitenTaakbalk(QWindow& venster);
// Whether the panels are X11 windows of XWayland: Qt on X11 in a Wayland session, as the application
// runs where XWayland does.
bool panelenDoorXWayland();

// Keeps a panel looking right without a compositing manager: the window shaped to its visible capsules
// (the QML items named in `capsules`) over the look's background, so no dark box shows around them.
// With a compositing manager the window stays unshaped and clear.
class PaneelVorm : public QObject {
  public:
    PaneelVorm(QQuickView& venster, QStringList capsules, std::function<QColor()> achtergrond);
    // Something that changes the capsules or the background happened.
    void werkBij();
    // The region last applied; empty while unshaped.
    const QRegion& vorm() const { return vorm_; }

  private:
    void volgItems();
    QQuickView& venster_;
    QStringList namen_;
    std::function<QColor()> achtergrond_;
    QRegion vorm_;
    bool gepland_ = false;
};

class Hulpvenster;

// The bar's platform side: Qt's screens and pointer, and a QML panel. Where panels are layer surfaces,
// the help text is one too, above the bar, since Qt's tooltip would become a window of its own there.
class QtBalkOmgeving : public QObject, public BalkOmgeving {
  public:
    explicit QtBalkOmgeving(Planner& planner);
    ~QtBalkOmgeving() override;

    std::vector<BalkScherm> schermen() override;
    std::optional<QString> hoofdscherm() override;
    QPoint muis() override;
    bool heeftPaneel() const override { return venster_ != nullptr; }
    void maakPaneel(Regelaar& regelaar) override;
    QRect paneelFrame() const override;
    void zetPaneelFrame(const QRect& frame) override;
    void toonPaneel() override;
    void verbergPaneel() override;
    void volgSchermen(std::function<void()> wijziging) override;

    QQuickView* venster() const { return venster_.get(); }
    BalkModel* model() const { return model_.get(); }
    PaneelVorm* vorm() const { return vorm_.get(); }
    // Null unless the panel is a layer surface.
    Laagpaneel* laag() const { return laag_.get(); }
    QWindow* hulpvenster() const;
    Laagpaneel* hulpLaag() const { return hulpLaag_.get(); }

  private:
    void koppelScherm(QScreen* scherm);
    void toonHulp(bool toon);
    void plaatsHulp();
    Planner& planner_;
    std::unique_ptr<BalkModel> model_;
    std::unique_ptr<QQuickView> venster_;
    std::unique_ptr<Laagpaneel> laag_;
    std::unique_ptr<Hulpvenster> hulp_;
    std::unique_ptr<Laagpaneel> hulpLaag_;
    bool hulpToont_ = false;
    std::unique_ptr<PaneelVorm> vorm_;
    std::function<void()> wijziging_;
    bool gekoppeld_ = false;
};

// The indicator's platform side: Qt's screens and pointer, and a QML panel that lets every click through.
class QtIndicatorOmgeving : public QObject, public IndicatorOmgeving {
  public:
    explicit QtIndicatorOmgeving(Planner& planner) : planner_(planner) {}
    ~QtIndicatorOmgeving() override;

    std::vector<BalkScherm> schermen() override;
    std::optional<QString> hoofdscherm() override;
    QPoint muis() override;
    bool heeftPaneel() const override { return venster_ != nullptr; }
    void maakPaneel(const Regelaar& regelaar) override;
    void zetPaneelFrame(const QRect& frame) override;
    void toonPaneel() override;
    void verbergPaneel() override;

    QQuickView* venster() const { return venster_.get(); }
    IndicatorModel* model() const { return model_.get(); }
    PaneelVorm* vorm() const { return vorm_.get(); }
    Laagpaneel* laag() const { return laag_.get(); }

  private:
    Planner& planner_;
    std::unique_ptr<IndicatorModel> model_;
    std::unique_ptr<QQuickView> venster_;
    std::unique_ptr<Laagpaneel> laag_;
    std::unique_ptr<PaneelVorm> vorm_;
};

} // namespace zegwerk::app
