// The desktop portal's remote desktop for pasting, made once the portal says it offers a keyboard. A
// portal may come up seconds after the application: one that the application's own question started
// took over 4 s on KWin and GNOME. So a "no" at start is not final: the question is asked again,
// without waiting, when the portal's bus name gets a new owner and whenever `vraagOpnieuw` is called.
#pragma once

#include "platform/PortaalBediening.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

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

    // The session once the portal offered a keyboard (started at once); null before.
    PortaalBediening* bediening() const { return bediening_.get(); }
    // Asks and waits at most `tijdslimietMs`; true when the session was made.
    bool vraagNu(int tijdslimietMs = startTijdslimietMs);
    // Asks without waiting; nothing when the session exists or a question is on its way.
    void vraagOpnieuw();

    std::function<void(const std::string&)> opLog;

  signals:
    // The session was made after a later question.
    void beschikbaar();

  private:
    void maak();

    PortaalBediening::Onderdelen onderdelen_;
    std::unique_ptr<PortaalBediening> bediening_;
    bool vraagLoopt_ = false;
};

} // namespace zegwerk::app
