// The controller's modal dialogs as Qt dialogs that come to the front above other programs' windows,
// since a tray program has no window of its own to raise them from.
#pragma once

#include "Regelaar/Poorten.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <string>

namespace zegwerk::app {

class QtDialogen : public Dialogen {
  public:
    bool vraag(const std::string& titel, const std::string& tekst, const std::string& ja,
               const std::string& nee) override;
    std::optional<std::string> vraagTekst(const std::string& titel, const std::string& tekst,
                                          const std::string& plaatshouder, const std::string& ja,
                                          const std::string& nee) override;
    // A message with one button; one of a title at a time as well.
    void meld(const std::string& titel, const std::string& tekst);

  private:
    class Open;
    // Brings the open dialog of this title to the front; false when none is open.
    bool haalNaarVoren(const std::string& titel);

    // The dialogs now open, by title. Each waits in an event loop of its own, inside which the next
    // request comes: a second one of a title would nest another loop, and a burst of them without end.
    std::map<std::string, QPointer<QWidget>> open_;
};

} // namespace zegwerk::app
