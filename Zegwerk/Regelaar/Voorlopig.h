// Stand-ins for core records that are still being built elsewhere. Each one carries only what the
// desktop controller reads today; Kern.h points the desktop at the core's own type as soon as it is on
// main, after which the stand-in goes. Nothing here is used outside zegwerk::app.
#pragma once

#include "Basis/Json.h"
#include "Basis/Tijd.h"
#include "Basis/Uuid.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace zegwerk::app::voorlopig {

// One log-book line (shared defaults store).
struct LogRegel {
    enum class Bron { app, toetsenbord };
    Uuid id;
    Datum tijd;
    Bron bron = Bron::app;
    std::string tekst;
    friend bool operator==(const LogRegel&, const LogRegel&) = default;
};

// The consent to send audio and text; the desktop controller only holds it for now.
enum class ToestemmingsDoel { openAIRechtstreeks, mistralRechtstreeks, openAIViaServer, mistralViaServer };
struct CloudToestemming {
    int64_t versie = 0;
    Datum datum;
    std::set<ToestemmingsDoel> doelen;
    friend bool operator==(const CloudToestemming&, const CloudToestemming&) = default;
};

// The hold key and its recogniser's actions.
enum class HoudToets { fn, rechterOption, rechterCommand, uit };
enum class HoudActie { begin, einde, annuleer };
std::string omschrijving(HoudToets t);

// The toggle shortcut: a virtual key code, modifier bits (1 control, 2 option, 4 shift, 8 command) and
// the key's label.
struct Toetscombinatie {
    uint32_t toetscode = 0;
    uint32_t modificaties = 0;
    std::string label;

    bool isGeldig() const;
    std::string weergave() const;
    friend bool operator==(const Toetscombinatie&, const Toetscombinatie&) = default;
};

// The desktop-only settings under "mac.instellingen".
struct MacInstellingen {
    HoudToets houdToets = HoudToets::fn;
    std::optional<Toetscombinatie> wisselSneltoets;

    static MacInstellingen standaard() { return {}; }
    // None when the document does not decode as a whole.
    static std::optional<MacInstellingen> uitJson(const Json& j);
    Json naarJson() const;
    friend bool operator==(const MacInstellingen&, const MacInstellingen&) = default;
};

// The feedback page's title (feedback client).
namespace FeedbackTekst {
std::string titel();
}

} // namespace zegwerk::app::voorlopig
