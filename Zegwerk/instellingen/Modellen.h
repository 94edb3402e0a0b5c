// The settings window's view-models: every decision of the frame, the general page and the shortcut
// recorder lives here, so a headless test drives it; the QML only draws what these say.
#pragma once

#ifndef Q_MOC_RUN
#include "Regelaar/Regelaar.h"
#endif

#include "Regelaar/PaginaModel.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

namespace zegwerk::app {

class Inlogitem;
class Updatebediening;

// One page of the window. Adding a page: its QML file beside the others and its file name here.
struct PaginaOnderdelen;

// One row a page: adding a page takes its QML, its view-model and a row here (PaginaOnderdelen.cpp).
struct PaginaInfo {
    Regelaar::InstellingenTab tab;
    const char* symbool;
    const char* bestand; // under qrc:/zegwerk/instellingen/
    bool scrollt;        // inside the scrolling page container
    // What the page's QML asks paginaFabriek.maak() for, and how its view-model is made; none for a page
    // whose model the window itself holds.
    const char* soort = nullptr;
    QObject* (*maakModel)(Regelaar&, const PaginaOnderdelen&, QObject* ouder) = nullptr;
};
const std::vector<PaginaInfo>& paginas();

// Where a scrolling page goes so that a part of it (from `boven` to `onder`, in content coordinates)
// shows with `marge` around it: unchanged when it already shows, else just far enough, never past
// either end.
double scrollVoorZicht(double scrollY, double hoogte, double inhoudHoogte, double boven, double onder,
                       double marge);

// The kit's own words, for its components that no page model reaches (as the singleton "Kit").
class KitTeksten : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;
    // What a screen reader calls a row's info button: after the row, since a page has many.
    Q_INVOKABLE QString uitlegBij(const QString& rijTitel) const;
};

// The edge where a scrolled page goes under the fixed title: a band this high over which the page fades
// out, with a hairline on top, so a line of text is never cut off half-visible under the title.
inline constexpr double schuifrandHoogte = 14;
// How strongly the band shows at a scroll position: not at the top, in full once a band's height of
// the page has gone under it.
double schuifrandDekking(double scrollY);

// The frame: the sidebar's rows and the chosen page.
class VensterModel : public PaginaModel {
    Q_OBJECT
    Q_PROPERTY(QStringList titels READ titels CONSTANT)
    Q_PROPERTY(QStringList symbolen READ symbolen CONSTANT)
    Q_PROPERTY(int gekozen READ gekozen NOTIFY gekozenGewijzigd)
    Q_PROPERTY(QString titel READ titel NOTIFY gekozenGewijzigd)
    Q_PROPERTY(QString paginaBestand READ paginaBestand NOTIFY gekozenGewijzigd)
    Q_PROPERTY(bool paginaScrollt READ paginaScrollt NOTIFY gekozenGewijzigd)
    Q_PROPERTY(QString lijstNaam READ lijstNaam CONSTANT)
    Q_PROPERTY(qreal schuifrandHoogte READ randHoogte CONSTANT)

  public:
    explicit VensterModel(Regelaar& regelaar, QObject* ouder = nullptr);
    // What a screen reader calls the sidebar.
    QString lijstNaam() const;
    QStringList titels() const;
    QStringList symbolen() const;
    int gekozen() const;
    QString titel() const;
    QString paginaBestand() const;
    bool paginaScrollt() const;
    // A sidebar click: sets the controller's chosen page.
    Q_INVOKABLE void kies(int index);
    // An arrow key in the sidebar: the page `stap` rows further, stopping at the first and the last.
    Q_INVOKABLE void stap(int stap);
    // For the page column: the scroll position that shows a focused control (see scrollVoorZicht).
    Q_INVOKABLE qreal scrollVoor(qreal scrollY, qreal hoogte, qreal inhoudHoogte, qreal boven,
                                 qreal onder) const;
    Q_INVOKABLE qreal schuifrand(qreal scrollY) const { return schuifrandDekking(scrollY); }
    qreal randHoogte() const { return schuifrandHoogte; }

  signals:
    void gekozenGewijzigd();

  private:
    Regelaar& regelaar_;
};

// The general page. Writes go through the controller's settings operations; the page stores nothing.
class AlgemeenModel : public PaginaModel {
    Q_OBJECT
    Q_PROPERTY(QStringList houdToetsNamen READ houdToetsNamen NOTIFY gewijzigd)
    Q_PROPERTY(int houdToets READ houdToets NOTIFY gewijzigd)
    Q_PROPERTY(QString houdToetsHint READ houdToetsHint NOTIFY gewijzigd)
    Q_PROPERTY(bool opschonen READ opschonen NOTIFY gewijzigd)
    Q_PROPERTY(QStringList niveauNamen READ niveauNamen CONSTANT)
    Q_PROPERTY(int niveau READ niveau NOTIFY gewijzigd)
    Q_PROPERTY(bool niveauKiesbaar READ opschonen NOTIFY gewijzigd)
    Q_PROPERTY(bool spraakopdrachten READ spraakopdrachten NOTIFY gewijzigd)
    Q_PROPERTY(bool ruisonderdrukking READ ruisonderdrukking NOTIFY gewijzigd)
    Q_PROPERTY(QStringList weergaveNamen READ weergaveNamen CONSTANT)
    Q_PROPERTY(int weergave READ weergave NOTIFY gewijzigd)
    Q_PROPERTY(bool heeftToestemming READ heeftToestemming NOTIFY gewijzigd)
    Q_PROPERTY(QString toestemmingDatum READ toestemmingDatum NOTIFY gewijzigd)
    Q_PROPERTY(QString toestemmingNaam READ toestemmingNaam NOTIFY gewijzigd)
    Q_PROPERTY(QString voetnoot READ voetnoot NOTIFY gewijzigd)
    Q_PROPERTY(bool klembordHerstellen READ klembordHerstellen NOTIFY gewijzigd)
    Q_PROPERTY(bool inlogAan READ inlogAan NOTIFY gewijzigd)
    Q_PROPERTY(QString inlogMelding READ inlogMelding NOTIFY gewijzigd)
    Q_PROPERTY(QString versie READ versie NOTIFY gewijzigd)
    Q_PROPERTY(bool kanZoeken READ kanZoeken NOTIFY gewijzigd)
    Q_PROPERTY(bool automatischZoeken READ automatischZoeken NOTIFY gewijzigd)

  public:
    // `inlog` and `updates` may be absent: the rows then show off and cannot be used.
    AlgemeenModel(Regelaar& regelaar, Inlogitem* inlog, Updatebediening* updates, QObject* ouder = nullptr);

    // The hold keys to offer: Fn only where the running route can see it (or while it is the stored key,
    // which then gets a hint).
    std::vector<HoudToets> houdToetsKeuzes() const;
    QStringList houdToetsNamen() const;
    int houdToets() const;
    QString houdToetsHint() const;
    bool opschonen() const { return regelaar_.instellingen().opschonen; }
    QStringList niveauNamen() const;
    int niveau() const;
    bool spraakopdrachten() const { return regelaar_.instellingen().spraakopdrachten; }
    bool ruisonderdrukking() const { return regelaar_.instellingen().ruisonderdrukking; }
    QStringList weergaveNamen() const;
    int weergave() const;
    bool heeftToestemming() const { return regelaar_.cloudToestemming().has_value(); }
    QString toestemmingDatum() const;
    // The consent as a screen reader says it, since the row shows only a date.
    QString toestemmingNaam() const;
    QString voetnoot() const;
    bool klembordHerstellen() const { return regelaar_.klembordHerstellen(); }
    bool inlogAan() const;
    QString inlogMelding() const { return QString::fromStdString(inlogMelding_.value_or("")); }
    QString versie() const;
    bool kanZoeken() const { return kanZoeken_; }
    bool automatischZoeken() const;

    Q_INVOKABLE void kiesHoudToets(int index);
    Q_INVOKABLE void zetOpschonen(bool aan);
    Q_INVOKABLE void kiesNiveau(int index);
    Q_INVOKABLE void zetSpraakopdrachten(bool aan);
    Q_INVOKABLE void zetRuisonderdrukking(bool aan);
    Q_INVOKABLE void kiesWeergave(int index);
    Q_INVOKABLE void trekToestemmingIn();
    Q_INVOKABLE void geefToestemming();
    Q_INVOKABLE void zetKlembordHerstellen(bool aan);
    Q_INVOKABLE void zetInloggen(bool aan);
    Q_INVOKABLE void zoekNu();
    Q_INVOKABLE void zetAutomatischZoeken(bool aan);
    // The update handle is made after start-up; a window opened before it gets it later.
    void zetUpdates(Updatebediening* updates);
    Updatebediening* updates() const { return updates_; }
    // The page came on screen: the login state and the check button are read afresh.
    Q_INVOKABLE void geopend();

  signals:
    void gewijzigd();

  private:
    template <class F> void pas(F wijziging);

    Regelaar& regelaar_;
    Inlogitem* inlog_;
    Updatebediening* updates_ = nullptr;
    InlogStand inlogStand_ = InlogStand::uit;
    std::optional<std::string> inlogMelding_;
    bool kanZoeken_ = false;
};

// The consent footnote: where audio and text go for the relay's upstream service.
std::string voetnootTekst(Aanbieder aanbieder);

// The toggle-shortcut row. While it records, the settings window's key presses come here (Esc stops)
// and the registered toggle shortcut is away, so pressing it records it instead of dictating.
class SneltoetsOpnemerModel : public PaginaModel {
    Q_OBJECT
    Q_PROPERTY(bool neemtOp READ neemtOp NOTIFY gewijzigd)
    Q_PROPERTY(QString hint READ hint NOTIFY gewijzigd)
    Q_PROPERTY(QString toets READ toets NOTIFY gewijzigd)
    Q_PROPERTY(QString kapNaam READ kapNaam NOTIFY gewijzigd)
    Q_PROPERTY(bool heeftCombinatie READ heeftCombinatie NOTIFY gewijzigd)

  public:
    static constexpr uint32_t escape = 53;
    static constexpr const char* hintTekst = "Gebruik ook Ctrl, Alt of Super.";
    // A key that has no name and types nothing (or that the key table does not know) cannot be shown
    // or registered later.
    static constexpr const char* onbekendeToetsTekst =
        "Deze toets kan Zegwerk niet gebruiken. Kies een andere.";

    explicit SneltoetsOpnemerModel(Regelaar& regelaar, QObject* ouder = nullptr);
    ~SneltoetsOpnemerModel() override;

    bool neemtOp() const { return neemtOp_; }
    QString hint() const { return QString::fromStdString(hint_.value_or("")); }
    QString toets() const;
    // The key cap as a screen reader says it: which shortcut, and the stored combination.
    QString kapNaam() const;
    bool heeftCombinatie() const { return regelaar_.bureaubladInstellingen().wisselSneltoets.has_value(); }

    Q_INVOKABLE void wissel();
    Q_INVOKABLE void begin();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void wis();
    // The row went away (another page, the window closed): recording ends and the row starts afresh.
    void verlaten();
    // One key press while recording, in the core's terms: virtual key code, modifier bits of a
    // combination, the characters the key types without modifiers.
    void verwerk(uint32_t toetscode, int64_t modificaties, const std::optional<std::string>& tekens);

    // While recording, takes every key press of the watched window.
    void volgVenster(QObject* venster) { venster_ = venster; }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  signals:
    void gewijzigd();

  private:
    Regelaar& regelaar_;
    bool neemtOp_ = false;
    std::optional<std::string> hint_;
    QObject* venster_ = nullptr;
    bool filterGeplaatst_ = false;
};

} // namespace zegwerk::app
