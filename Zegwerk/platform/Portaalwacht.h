// The desktop portal's remote desktop for pasting, made once the portal says it offers a keyboard. A
// portal may come up seconds after the application: one that the application's own question started
// took over 4 s on KWin and GNOME. So a "no" at start is not final: whoever still needs the portal asks
// again, without waiting, when its bus name gets a new owner (`verschenen`) or at a later moment. The
// session is only made when a route asks for it: starting it may show the user a dialog.
#pragma once

#include "platform/PortaalBediening.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QDBusServiceWatcher;

namespace zegwerk::app {

class Portaalwacht : public QObject {
    Q_OBJECT
  public:
    // The one wait at start, while the routes are first chosen.
    static constexpr int startTijdslimietMs = 500;
    // A later question that starts the portal waits as long as the bus lets it start.
    static constexpr int vraagTijdslimietMs = 30'000;

    explicit Portaalwacht(PortaalBediening::Onderdelen onderdelen);
    ~Portaalwacht() override;

    // The session when the portal offers one (started when made). The first call asks and waits at most
    // `startTijdslimietMs`, as the routes are chosen at start; later calls never wait: null until a later
    // question got a yes.
    PortaalBediening* bediening();
    // The session when it was made already; never asks.
    PortaalBediening* gemaakt() const { return bediening_.get(); }
    // Asks without waiting; nothing when the session exists or a question is on its way.
    void vraagOpnieuw();
    // A new connection to the bus after the old one was lost: the session is started again on `bus`, and
    // `verschenen` tells whoever still misses the portal to ask again.
    void zetBus(QDBusConnection bus);

    std::function<void(const std::string&)> opLog;

  signals:
    // The portal's bus name got a new owner: a portal that came up late, or anew.
    void verschenen();
    // The session was made after a later question.
    void beschikbaar();

  private:
    void volgPortaal();
    void maak();

    PortaalBediening::Onderdelen onderdelen_;
    QDBusServiceWatcher* wachter_ = nullptr;
    std::unique_ptr<PortaalBediening> bediening_;
    bool gevraagd_ = false;
    bool vraagLoopt_ = false;
    unsigned vraagGeneratie_ = 0;
};

} // namespace zegwerk::app
