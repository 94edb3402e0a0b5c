// Stand-ins for the desktop pieces that later work replaces: the shortcut monitor, the permission
// reading, the indicator and the floating bar.
// Each does the least that keeps the application honest: nothing is claimed that did not happen.
#pragma once

#include "Regelaar/MacRegelaar.h"

namespace zegwerk::app::voorlopig {

// Listens to nothing: the route stays `geen` and no hot key is registered.
class GeenMonitor : public SneltoetsMonitor {
public:
    void pasAan(bool, bool) override {}
    void zetHoudtoets(HoudToets) override {}
    bool registreerWissel(const std::optional<Toetscombinatie>&) override { return true; }
    void verwijderWissel() override {}
    void stop() override {}
    Mechanisme mechanisme() const override { return Mechanisme::geen; }
};

// Nothing can be read yet, so nothing counts as granted.
class OnbekendeToestemmingen : public ToestemmingenBron {
public:
    Toestemmingen huidig() const override { return {}; }
};

class GeenIndicator : public OpnameIndicator {
public:
    void toonOfVerberg(const MacRegelaar&) override {}
    void verbergPaneel() override {}
};

class GeenBalk : public BalkBeheer {
public:
    void start(MacRegelaar&) override {}
    void stop() override {}
};

} // namespace zegwerk::app::voorlopig
