// The recording indicator and its edge glow: which content shows, the level, the glow's smoothing,
// timer, outline and masks. The QML (Indicator.qml) only draws what these hand it.
#pragma once

#include "Regelaar/Regelaar.h"
#include "gezicht/Balk.h"
#include "gezicht/Golf.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

namespace zegwerk::app {

class Planner;
class Wekker;

inline constexpr QSize indicatorPaneel{380, 72};

enum class IndicatorInhoud { melding, niets, status };
// Whether a call to show the indicator hides it instead: the bar is on and there is no message.
bool indicatorVerbergt(bool toonBalk, bool heeftMelding);
IndicatorInhoud indicatorInhoud(bool toonBalk, bool heeftMelding, Regelaar::Toestand toestand);
std::string indicatorStatusTekst(Regelaar::Toestand toestand, Stijl stijl);
// Centred on a screen's visible area, 24 pixels above its bottom edge.
QRect indicatorRechthoek(const QRect& zichtbaar);
// The recorder's level mapped to 0…1; 0 without a recording.
float opnameNiveau(const Regelaar& regelaar);

// The glow's outline on a capsule of w × h: the stroke's rectangle, its corner radius, and the share
// of the width over which the line fades out from each end.
struct GloedOmtrek {
    QRectF rechthoek;
    double straal = 0;
    double eindFractie = 0;
};
GloedOmtrek gloedOmtrek(double w, double h);
// The two pictures of the glow for one size, painted once: the line and the soft rings, each with its
// colours and masks; the opacities come on top per tick. Null for a size without pixels.
QImage tekenGloedLijn(double w, double h, double schaal);
QImage tekenGloedRingen(double w, double h, double schaal);

// The glow's state: on or off, the smoothed level and the 30-Hz timer that exists only while the glow
// is on, motion is allowed and a level source is set.
class ZijGloed : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool aan READ aan NOTIFY aanGewijzigd)
    Q_PROPERTY(double lijnDekking READ lijnDekking NOTIFY dekkingGewijzigd)
    Q_PROPERTY(double gloedDekking READ gloedDekking NOTIFY dekkingGewijzigd)
    Q_PROPERTY(QString lijnBron READ lijnBron NOTIFY maatGewijzigd)
    Q_PROPERTY(QString ringBron READ ringBron NOTIFY maatGewijzigd)

  public:
    explicit ZijGloed(Planner& planner, QObject* ouder = nullptr);
    ~ZijGloed() override;

    void zetNiveauBron(std::function<float()> bron);
    void zetSterkte(float sterkte);
    void zetBewegingBeperkt(bool beperkt);
    void zetAan(bool aan);
    // The view's size and pixel ratio; the pictures' addresses change only with the size.
    Q_INVOKABLE void legUit(double w, double h, double schaal);
    void tik();

    bool aan() const { return aan_; }
    float getoondNiveau() const { return getoondNiveau_; }
    bool timerLoopt() const { return ademTimer_ != nullptr; }
    double lijnDekking() const { return 0.6 + 0.4 * getoondNiveau_; }
    double gloedDekking() const { return (0.35 + 0.65 * getoondNiveau_) * sterkte_; }
    QString lijnBron() const { return bron("lijn"); }
    QString ringBron() const { return bron("ringen"); }
    int maatWissels() const { return maatWissels_; }

  signals:
    void aanGewijzigd();
    void dekkingGewijzigd();
    void maatGewijzigd();

  private:
    void werkAdemTimerBij();
    QString bron(const char* soort) const;

    Planner& planner_;
    bool aan_ = false;
    double maskerW_ = 0, maskerH_ = 0, schaal_ = 2;
    int maatWissels_ = 0;
    std::unique_ptr<Wekker> ademTimer_;
    float getoondNiveau_ = 0;
    std::function<float()> niveauBron_;
    float sterkte_ = 0.7f;
    bool bewegingBeperkt_ = false;
};

// "image://zegwerkgloed/<lijn|ringen>/<w>x<h>@<schaal>"
class GloedLeverancier : public QQuickImageProvider {
  public:
    GloedLeverancier() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* grootte, const QSize& gevraagd) override;
};

// What the indicator's QML shows, read from the controller whenever it changes.
class IndicatorModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString inhoud READ inhoud NOTIFY gewijzigd)
    Q_PROPERTY(QString meldingTekst READ meldingTekst NOTIFY gewijzigd)
    Q_PROPERTY(bool meldingFout READ meldingFout NOTIFY gewijzigd)
    Q_PROPERTY(QString statusTekst READ statusTekst NOTIFY gewijzigd)
    Q_PROPERTY(QColor achtergrond READ achtergrond NOTIFY gewijzigd)
    Q_PROPERTY(QColor hint READ hint NOTIFY gewijzigd)
    Q_PROPERTY(QColor toetsTekst READ toetsTekst NOTIFY gewijzigd)
    Q_PROPERTY(QObject* golf READ golfObject CONSTANT)
    Q_PROPERTY(QObject* gloed READ gloedObject CONSTANT)

  public:
    IndicatorModel(const Regelaar& regelaar, Planner& planner, std::function<bool()> minderBeweging = {},
                   QObject* ouder = nullptr);
    ~IndicatorModel() override;

    // Whether the panel is on screen; the glow and the waveform stop while it is not.
    void zetZichtbaar(bool zichtbaar);
    void werkBij();

    // By name, so the view never depends on the order of the cases.
    QString inhoud() const {
        switch (inhoud_) {
        case IndicatorInhoud::melding:
            return QStringLiteral("melding");
        case IndicatorInhoud::niets:
            return QStringLiteral("niets");
        case IndicatorInhoud::status:
            return QStringLiteral("status");
        }
        return {};
    }
    IndicatorInhoud inhoudSoort() const { return inhoud_; }
    QString meldingTekst() const;
    bool meldingFout() const;
    QString statusTekst() const;
    QColor achtergrond() const { return thema().achtergrond.qkleur(); }
    QColor hint() const { return thema().hint.qkleur(); }
    QColor toetsTekst() const { return thema().toetsTekst.qkleur(); }
    GolfModel& golf() { return *golf_; }
    ZijGloed& gloed() { return *gloed_; }
    QObject* golfObject() { return golf_.get(); }
    QObject* gloedObject() { return gloed_.get(); }

  signals:
    void gewijzigd();

  private:
    const ZegwerkThema& thema() const { return ZegwerkThema::voor(regelaar_.isDonker()); }

    const Regelaar& regelaar_;
    std::function<bool()> minderBeweging_;
    std::unique_ptr<GolfModel> golf_;
    std::unique_ptr<ZijGloed> gloed_;
    IndicatorInhoud inhoud_ = IndicatorInhoud::status;
    bool zichtbaar_ = false;
};

// The indicator's platform side: screens, pointer and the one panel.
class IndicatorOmgeving {
  public:
    virtual ~IndicatorOmgeving() = default;
    virtual std::vector<BalkScherm> schermen() = 0;
    virtual std::optional<QString> hoofdscherm() = 0;
    virtual QPoint muis() = 0;
    virtual bool heeftPaneel() const = 0;
    virtual void maakPaneel(const Regelaar& regelaar) = 0;
    virtual void zetPaneelFrame(const QRect& frame) = 0;
    virtual void toonPaneel() = 0;
    virtual void verbergPaneel() = 0;
};

class Opnameindicator : public OpnameIndicator {
  public:
    explicit Opnameindicator(std::unique_ptr<IndicatorOmgeving> omgeving);
    void toonOfVerberg(const Regelaar& regelaar) override;
    void verbergPaneel() override;
    IndicatorOmgeving& omgeving() { return *omgeving_; }

  private:
    void plaatsBijMuis();
    std::unique_ptr<IndicatorOmgeving> omgeving_;
};

} // namespace zegwerk::app
