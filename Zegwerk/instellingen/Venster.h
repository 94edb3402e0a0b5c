// The one settings window: made on first use and kept, hidden when closed, centred only the first
// time, 720 by 640 where the screen has room (smaller, with its pages scrolling, where it has not) and
// not resizable. While it is on screen the application has a taskbar entry.
#pragma once

#include "instellingen/Modellen.h"

#include <QObject>
#include <QQuickView>

#include <functional>
#include <memory>

namespace zegwerk::app {

class QtInstellingenVenster : public QObject, public InstellingenVenster {
  public:
    static constexpr int breedte = 720;
    static constexpr int hoogte = 640;

    // `inlog` and `updates` are asked for when the window is made (the update handle comes after
    // start-up); either may be absent.
    QtInstellingenVenster(std::function<Inlogitem*()> inlog, std::function<Updatebediening*()> updates);
    ~QtInstellingenVenster() override;

    void toon(Regelaar& regelaar) override;

    QQuickView* venster() const { return venster_.get(); }
    AlgemeenModel* algemeen() const { return algemeen_; }
    SneltoetsOpnemerModel* opnemer() const { return opnemer_; }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void maak(Regelaar& regelaar);
    // Fits the window to the screen it is on, with its decoration as far as it is known yet.
    void pasIn();

    std::function<Inlogitem*()> inlog_;
    std::function<Updatebediening*()> updates_;
    std::unique_ptr<QQuickView> venster_;
    VensterModel* vensterModel_ = nullptr;
    AlgemeenModel* algemeen_ = nullptr;
    SneltoetsOpnemerModel* opnemer_ = nullptr;
    bool pasGecontroleerd_ = false;
};

// Where the window goes on a screen's available area, given the decoration around it (`rand`): its size
// where that fits with the decoration, else as large as the area allows; moved so the whole frame, title
// bar first, lies inside the area.
QRect pasVensterIn(const QRect& gewenst, const QRect& beschikbaar, const QMargins& rand);

// Registers the settings types with the shared engine, once.
void registreerInstellingenTypen();

} // namespace zegwerk::app
