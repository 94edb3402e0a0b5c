// The controller's modal dialogs as Qt dialogs that come to the front above other programs' windows,
// since a tray program has no window of its own to raise them from.
#pragma once

#include "Regelaar/Poorten.h"

namespace zegwerk::app {

class QtDialogen : public Dialogen {
  public:
    bool vraag(const std::string& titel, const std::string& tekst, const std::string& ja,
               const std::string& nee) override;
    std::optional<std::string> vraagTekst(const std::string& titel, const std::string& tekst,
                                          const std::string& plaatshouder, const std::string& ja,
                                          const std::string& nee) override;
    // A message with one button.
    void meld(const std::string& titel, const std::string& tekst);
};

} // namespace zegwerk::app
