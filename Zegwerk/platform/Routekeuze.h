// The standard candidates for each route of a session, and the paster's parts made from them. The X11
// session keeps its one set (XTest, the X11 clipboard, the active window); a Wayland session tries the
// Wayland routes first and falls back to the X11 ones, which reach only XWayland windows there.
#pragma once

#include "platform/Sessie.h"

#include <memory>

namespace zegwerk::app {

class PortaalSneltoetsen;

// In order of preference. To add a route, insert its entry here at its place. `sneltoetsen`: the
// desktop portal's global shortcuts for a Wayland session (outlives what is made from the candidates).
Routekandidaten standaardKandidaten(Sessiesoort sessie, const SessieOmgeving& omgeving,
                                    PortaalSneltoetsen* sneltoetsen = nullptr);

struct Plakonderdelen {
    Routekeuze keuze;
    std::unique_ptr<PlakKlembord> klembord; // never null
    std::unique_ptr<PlakToegang> toegang;   // never null; not trusted when no chord route was found
};

// Makes the paster's parts from the first candidate of each list that works here.
Plakonderdelen kiesPlakonderdelen(Sessiesoort sessie, const Routekandidaten& kandidaten);

} // namespace zegwerk::app
