// The dictation cycle and the settings operations of the controller. The recording half needs the
// recorder and the paster, and the settings half the core's word list and sync stamp; until those are
// in, the operations below that need them do nothing.
#include "Regelaar/MacRegelaar.h"

namespace zegwerk::app {

void MacRegelaar::startDictaat(Bron) {}

// Nothing records without a recorder, so there is nothing to finish or cancel yet.
void MacRegelaar::stopDictaat() {}
void MacRegelaar::annuleerDictaat(bool, const std::optional<std::string>&) {}

void MacRegelaar::verwerkHoudActie(HoudActie actie) {
    switch (actie) {
    case HoudActie::begin: startDictaat(Bron::houdtoets); break;
    case HoudActie::einde:
        // A dictation started by the toggle shortcut, the bar or the menu outlives the hold key.
        if (bron_ == Bron::houdtoets) stopDictaat();
        break;
    case HoudActie::annuleer:
        if (bron_ == Bron::houdtoets && toestand_ == Toestand::neemtOp) annuleerDictaat(true, std::nullopt);
        break;
    }
}

void MacRegelaar::wisselDictaat() {
    switch (toestand_) {
    case Toestand::klaar: startDictaat(Bron::wisselsneltoets); break;
    case Toestand::neemtOp: stopDictaat(); break;
    case Toestand::verwerken: break;
    }
}

void MacRegelaar::pasInstellingenToe(const ZegwerkInstellingen&) {}
void MacRegelaar::zetMacInstellingen(const MacInstellingen&) {}
void MacRegelaar::vraagWoordToe() {}
std::optional<std::string> MacRegelaar::voegWoordToe(const std::string&) { return std::nullopt; }

} // namespace zegwerk::app
