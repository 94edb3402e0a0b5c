// The menu of the tray item as plain data, built afresh from the controller's state; the platform layer
// turns it into a real menu and hands chosen entries back to `voerUit`.
#pragma once

#include "Regelaar/Regelaar.h"

#include <string>
#include <vector>

namespace zegwerk::app {

enum class MenuActie {
    geen,
    toestemmingenRegelen,
    startDictaat,
    stopDictaat,
    annuleerOpname,
    woordToevoegen,
    voorstelToevoegen, // with `MenuRegel::woord`
    opschonen,
    toonBalk,
    feedback,
    instellingen,
    zoekUpdates, // the application's own
    stoppen,     // the application's own
};

struct MenuRegel {
    enum class Soort { tekst, scheiding, knop, schakelaar };
    enum class Sneltoets { geen, instellingen, stoppen }; // Control-comma, Control-Q

    Soort soort = Soort::tekst;
    std::string titel;
    MenuActie actie = MenuActie::geen;
    std::string woord;
    bool aangevinkt = false; // switches only
    Sneltoets sneltoets = Sneltoets::geen;

    friend bool operator==(const MenuRegel&, const MenuRegel&) = default;
};

std::vector<MenuRegel> menuInhoud(const Regelaar& regelaar);

// The last dictation as the menu shows it: on one line, at most 50 characters and an ellipsis.
std::string ingekort(const std::string& tekst);

// Carries out an entry's action on the controller. Answers false for the entries that belong to the
// application itself (updates, quit), which the caller handles.
bool voerUit(Regelaar& regelaar, const MenuRegel& regel);

} // namespace zegwerk::app
