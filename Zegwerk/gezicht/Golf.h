// The waveform's decisions and maths: the level it follows, the smoothing, when it draws and when it
// pauses itself. The view (GolfView.qml) only draws what this model hands it, on the GPU through a
// shader compiled with the build, or as a painted capsule where the GPU path is not available.
#pragma once

// moc reads only the classes here; the core's C++20 headers are beyond its parser.
#ifndef Q_MOC_RUN
#include "Regelaar/Poorten.h"
#endif
#include "gezicht/Thema.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QVector4D>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zegwerk::app {

class Planner;
class Wekker;

enum class GolfStand { rust, luistert, verwerkt };

// The colour of one pixel as the shader computes it (premultiplied RGBA, 0…1), for checking pictures.
// (px, py) from the top-left corner, (w, h) the drawing size, all in pixels.
std::array<float, 4> golfKleur(float px, float py, float w, float h, float T, float A, bool licht,
                               const std::array<std::array<float, 4>, 4>& C);

class GolfModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(float tijd READ tijd NOTIFY beeldGewijzigd)
    Q_PROPERTY(float niveau READ niveau NOTIFY beeldGewijzigd)
    Q_PROPERTY(float lijn READ lijn NOTIFY beeldGewijzigd)
    Q_PROPERTY(float licht READ licht NOTIFY themaGewijzigd)
    Q_PROPERTY(QVector4D c0 READ c0 NOTIFY themaGewijzigd)
    Q_PROPERTY(QVector4D c1 READ c1 NOTIFY themaGewijzigd)
    Q_PROPERTY(QVector4D c2 READ c2 NOTIFY themaGewijzigd)
    Q_PROPERTY(QVector4D c3 READ c3 NOTIFY themaGewijzigd)
    Q_PROPERTY(bool terugval READ terugval NOTIFY terugvalGewijzigd)
    Q_PROPERTY(float terugvalNiveau READ terugvalNiveau NOTIFY terugvalBeeldGewijzigd)
    Q_PROPERTY(float terugvalDekking READ terugvalDekking NOTIFY terugvalBeeldGewijzigd)
    Q_PROPERTY(QColor terugvalKleur0 READ terugvalKleur0 NOTIFY themaGewijzigd)
    Q_PROPERTY(QColor terugvalKleur1 READ terugvalKleur1 NOTIFY themaGewijzigd)
    Q_PROPERTY(QColor terugvalKleur2 READ terugvalKleur2 NOTIFY themaGewijzigd)
    Q_PROPERTY(QColor terugvalKleur3 READ terugvalKleur3 NOTIFY themaGewijzigd)

  public:
    explicit GolfModel(Planner& planner, QObject* ouder = nullptr);
    ~GolfModel() override;

    // Host side.
    void zetStand(GolfStand stand);
    void zetRustLijn(float lijn);
    void zetThema(const ZegwerkThema& thema);
    void zetNiveauBron(std::function<float()> bron) { niveauBron_ = std::move(bron); }
    void zetBewegingBeperkt(bool aan) { bewegingBeperkt_ = aan; }
    void zetGepauzeerd(bool gepauzeerd);

    // View side: the shader is ready (true) or failed or cannot run here (false); whether the view is
    // on screen.
    Q_INVOKABLE void pijplijnKlaar(bool gelukt);
    Q_INVOKABLE void zetInVenster(bool inVenster);

    // One step of the smoothed level at animation time t with step dt (seconds).
    float volgendNiveau(double t, double dt);
    // One GPU frame and one step of the painted fallback; the timers call them.
    void beeld();
    void terugvalStap();

    GolfStand stand() const { return stand_; }
    float getoondNiveau() const { return getoondNiveau_; }
    float getoondeLijn() const { return getoondeLijn_; }
    bool rustStil() const { return rustStil_; }
    bool tekent() const { return wekker_ != nullptr; }
    double laatsteStap() const { return laatsteStap_; }

    float tijd() const { return tijd_; }
    float niveau() const { return getoondNiveau_; }
    float lijn() const { return getoondeLijn_; }
    float licht() const { return thema_.isDonker ? 0.0f : 1.0f; }
    QVector4D c0() const { return kleur(0); }
    QVector4D c1() const { return kleur(1); }
    QVector4D c2() const { return kleur(2); }
    QVector4D c3() const { return kleur(3); }
    bool terugval() const { return terugval_; }
    float terugvalNiveau() const { return terugvalNiveau_; }
    float terugvalDekking() const { return stand_ == GolfStand::rust ? rustLijn_ : 1.0f; }
    QColor terugvalKleur0() const { return qkleur(0); }
    QColor terugvalKleur1() const { return qkleur(1); }
    QColor terugvalKleur2() const { return qkleur(2); }
    QColor terugvalKleur3() const { return qkleur(3); }

  signals:
    // A GPU frame: what the shader reads.
    void beeldGewijzigd();
    // A step of the painted capsule that changes what it shows.
    void terugvalBeeldGewijzigd();
    void themaGewijzigd();
    void terugvalGewijzigd();

  private:
    void werkPauzeBij();
    double seconden() const;
    QVector4D kleur(int i) const;
    QColor qkleur(int i) const;

    Planner& planner_;
    GolfStand stand_ = GolfStand::rust;
    float rustLijn_ = 1.0f;
    ZegwerkThema thema_ = ZegwerkThema::donker();
    std::function<float()> niveauBron_;
    bool bewegingBeperkt_ = false;
    float getoondNiveau_ = 0;
    float getoondeLijn_ = 1.0f;
    std::optional<double> vorigBeeld_;
    bool externGepauzeerd_ = false;
    bool rustStil_ = false;
    double begin_;
    bool pijplijn_ = false;
    bool terugval_ = false;
    bool inVenster_ = false;
    float tijd_ = 0;
    float terugvalNiveau_ = 0;
    // What the painted capsule last showed; a step that changes nothing visible draws nothing.
    float getekendeDekking_ = -1;
    bool getekend_ = false;
    double laatsteStap_ = 0;
    // The one timer that runs while the view draws: 25 per second on the GPU, 20 on the fallback.
    std::unique_ptr<Wekker> wekker_;
    bool wekkerVoorTerugval_ = false;
};

// The painted capsule for a level on a view of `maat` at `schaal` device pixels per view pixel: 90 % of
// the width, centred, half its height as corner radius, the four colours in a horizontal gradient that
// is clear at both ends. It has the shape Qt Quick's software renderer gives a rounded rectangle: whole
// view pixels of size (rounded up), a whole radius (rounded down), no soft edge; so it moves in whole
// pixels, and levels that give the same shape give the same picture.
struct TerugvalVorm {
    int rij = 0;     // the first row of device pixels it covers
    int rijen = 0;   // how many rows
    int breedte = 0; // view pixels
    int hoogte = 0;
    int straal = 0;
    double x = 0, y = 0; // its top-left corner, view pixels
    // The same pixels: the same rows, size and radius (the rows leave `y` no say in which are covered).
    bool zelfde(const TerugvalVorm& o) const {
        return rij == o.rij && rijen == o.rijen && breedte == o.breedte && hoogte == o.hoogte &&
               straal == o.straal && x == o.x;
    }
};
TerugvalVorm terugvalVorm(QSizeF maat, double schaal, float niveau);

// The picture of one shape: only the rows and columns it covers, in device pixels; `vak` says where it
// goes in the view.
struct TerugvalBeeld {
    QImage beeld;
    QRectF vak;
};
TerugvalBeeld tekenTerugval(const TerugvalVorm& vorm, double schaal, const std::array<QColor, 4>& kleuren);

// The painted capsule where the shader cannot run (the software renderer). It is drawn again only when
// its shape changes, from a picture made once per shape: a step of the level that leaves the whole
// pixels as they were costs nothing, and one that changes them a copy of a small picture, where a
// rectangle item painted its rounded gradient (and made its corner pictures) at every step.
class GolfTerugval : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QObject* golfModel READ golfModelObject WRITE zetGolfModel NOTIFY golfModelGewijzigd)

  public:
    explicit GolfTerugval(QQuickItem* ouder = nullptr);
    ~GolfTerugval() override;

    QObject* golfModelObject() const { return model_; }
    void zetGolfModel(QObject* model);
    // The shape shown now (for tests).
    const std::optional<TerugvalVorm>& vorm() const { return vorm_; }
    // How many pictures were painted (for tests).
    int geschilderd() const { return geschilderd_; }

  signals:
    void golfModelGewijzigd();

  protected:
    QSGNode* updatePaintNode(QSGNode* oud, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& nieuw, const QRectF& oud) override;
    void itemChange(ItemChange wijziging, const ItemChangeData& data) override;

  private:
    void volg();
    void vergeet();

    QPointer<GolfModel> model_;
    std::vector<QMetaObject::Connection> verbindingen_;
    std::optional<TerugvalVorm> vorm_;
    double schaal_ = 1;
    std::array<QColor, 4> kleuren_;
    // Bumped whenever the pictures made so far no longer fit (size, scale or colours changed).
    int generatie_ = 0;
    int geschilderd_ = 0;
};

} // namespace zegwerk::app
