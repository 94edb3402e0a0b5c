/*
 * Maps the hold key to its stored name, description, key code and flag bits, and runs the
 * recognizer that turns flag-change events, other key presses and safety polls into begin, end and
 * cancel. Its state is ingedruktSinds (set while a hold runs), genegeerd (a press skipped until
 * release) and losGezien. modificatie starts and ends holds, toetsOmlaag cancels them, and
 * controleer ends those whose release was missed. Also formats, checks and serializes the toggle
 * shortcut and desktop settings, and picks the login-item action.
 */
#include "Opslag/Sneltoets.h"

#include "Basis/JsonHulp.h"
#include "Basis/Lokalisatie.h"
#include "Basis/Tekst.h"

namespace zegwerk {

std::string_view rauw(HoudToets t) {
    switch (t) {
    case HoudToets::fn:
        return "fn";
    case HoudToets::rechterOption:
        return "rechterOption";
    case HoudToets::rechterCommand:
        return "rechterCommand";
    case HoudToets::uit:
        return "uit";
    }
    return {};
}

template <> std::optional<HoudToets> uitRauw<HoudToets>(std::string_view r) {
    return zoekRauw(alleHoudToetsen, r);
}

std::string houdToets::omschrijving(HoudToets t) {
    switch (t) {
    case HoudToets::fn:
        return gelokaliseerd("Fn (wereldbol)");
    case HoudToets::rechterOption:
        return gelokaliseerd("Rechter Option (⌥)");
    case HoudToets::rechterCommand:
        return gelokaliseerd("Rechter Command (⌘)");
    case HoudToets::uit:
        return gelokaliseerd("Uit");
    }
    return {};
}

std::optional<uint16_t> houdToets::toetscode(HoudToets t) {
    switch (t) {
    case HoudToets::fn:
        return 63;
    case HoudToets::rechterOption:
        return 61;
    case HoudToets::rechterCommand:
        return 54;
    case HoudToets::uit:
        return std::nullopt;
    }
    return std::nullopt;
}

bool houdToets::isIngedrukt(HoudToets t, ToetsVlaggen v) {
    switch (t) {
    case HoudToets::fn:
        return v.heeftEen(ToetsVlaggen::fn);
    case HoudToets::rechterOption:
        return v.heeftEen(ToetsVlaggen::rechterOption);
    case HoudToets::rechterCommand:
        return v.heeftEen(ToetsVlaggen::rechterCommand);
    case HoudToets::uit:
        return false;
    }
    return false;
}

bool houdToets::andereModificaties(HoudToets t, ToetsVlaggen v) {
    switch (t) {
    case HoudToets::rechterOption:
        // Option itself is set by the right key; only the left key's own bit tells the other side.
        return v.heeftEen(ToetsVlaggen::shift | ToetsVlaggen::control | ToetsVlaggen::command |
                          ToetsVlaggen::linkerOption);
    // Mirrors the Option case: any Option counts as another modifier, and only the left Command
    // bit shows a second Command key.
    case HoudToets::rechterCommand:
        return v.heeftEen(ToetsVlaggen::shift | ToetsVlaggen::control | ToetsVlaggen::option |
                          ToetsVlaggen::linkerCommand);
    case HoudToets::fn:
    case HoudToets::uit:
        // The fn bit lies outside the modificaties mask, so for fn any shift, control, option or
        // command counts as another modifier.
        return v.heeftEen(ToetsVlaggen::modificaties);
    }
    return false;
}

HoudToetsHerkenner::Actie HoudToetsHerkenner::uitkomst(double tijd) const {
    // Only called while a hold runs. Example: pressed at 10.0 and released at 10.2 gives 0.2 <
    // 0.3, a cancel; released at 10.5 gives an end.
    return tijd - *ingedruktSinds < minimaleDuur ? Actie::annuleer : Actie::einde;
}

// The poll looks at the side-independent flag: a left-hand key of the same kind keeps the hold going.
bool HoudToetsHerkenner::nogVast(ToetsVlaggen v) const {
    switch (toets) {
    case HoudToets::fn:
        return v.heeftEen(ToetsVlaggen::fn);
    case HoudToets::rechterOption:
        return v.heeftEen(ToetsVlaggen::option);
    case HoudToets::rechterCommand:
        return v.heeftEen(ToetsVlaggen::command);
    case HoudToets::uit:
        return false;
    }
    return false;
}

std::optional<HoudToetsHerkenner::Actie> HoudToetsHerkenner::modificatie(uint16_t code, ToetsVlaggen vlaggen,
                                                                         double tijd) {
    auto eigenCode = houdToets::toetscode(toets);
    // For uit there is no key to watch, so no event yields an action.
    if (!eigenCode) return std::nullopt;
    bool ingedrukt = houdToets::isIngedrukt(toets, vlaggen);

    if (code == *eigenCode) {
        // An event of the hold key itself while holding: a release ends or cancels by duration,
        // and a flag still down changes nothing.
        if (houdtVast()) {
            if (ingedrukt) return std::nullopt;
            Actie a = uitkomst(tijd);
            ingedruktSinds.reset();
            return a;
        }
        // A press marked ignored stays ignored until its release clears the mark.
        if (genegeerd) {
            if (!ingedrukt) genegeerd = false;
            return std::nullopt;
        }
        if (!ingedrukt) return std::nullopt;
        // Pressed together with another modifier: the press is marked ignored and no hold starts.
        if (houdToets::andereModificaties(toets, vlaggen)) {
            genegeerd = true;
            return std::nullopt;
        }
        ingedruktSinds = tijd;
        losGezien = 0;
        return Actie::begin;
    }

    // Another key's event while idle: if the hold key's flag is up, the ignore mark is cleared
    // too.
    if (!houdtVast()) {
        if (!ingedrukt) genegeerd = false;
        return std::nullopt;
    }
    // While holding, another modifier cancels; genegeerd is set when the hold key is still down,
    // so the same press cannot start a hold again.
    if (!houdToets::andereModificaties(toets, vlaggen)) return std::nullopt;
    ingedruktSinds.reset();
    genegeerd = ingedrukt;
    return Actie::annuleer;
}

std::optional<HoudToetsHerkenner::Actie> HoudToetsHerkenner::toetsOmlaag() {
    if (!houdtVast()) return std::nullopt;
    ingedruktSinds.reset();
    // Any other key during a hold cancels it, and the rest of this press is ignored.
    genegeerd = true;
    return Actie::annuleer;
}

std::optional<HoudToetsHerkenner::Actie> HoudToetsHerkenner::controleer(ToetsVlaggen huidigeVlaggen,
                                                                        double tijd) {
    if (!houdtVast()) return std::nullopt;
    if (nogVast(huidigeVlaggen)) {
        losGezien = 0;
        return std::nullopt;
    }
    // Two polls in a row must find the key up before the hold ends; one poll alone never ends it,
    // and a poll seeing it down resets the count.
    if (++losGezien < 2) return std::nullopt;
    losGezien = 0;
    Actie a = uitkomst(tijd);
    ingedruktSinds.reset();
    return a;
}

void HoudToetsHerkenner::herstel() {
    *this = HoudToetsHerkenner(toets);
}

bool Toetscombinatie::isGeldig() const {
    bool modificatie = modificaties.heeft(Modificaties::control) ||
                       modificaties.heeft(Modificaties::option) || modificaties.heeft(Modificaties::command);
    // Example: Shift with label "K" is invalid; Control+Shift with "K" is valid; an empty label is
    // always invalid.
    return modificatie && !label.empty();
}

std::string Toetscombinatie::weergave() const {
    std::string s;
    if (modificaties.heeft(Modificaties::control)) s += "⌃";
    if (modificaties.heeft(Modificaties::option)) s += "⌥";
    if (modificaties.heeft(Modificaties::shift)) s += "⇧";
    if (modificaties.heeft(Modificaties::command)) s += "⌘";
    // Example: command and shift with label "K" gives "⇧⌘K".
    return s + label;
}

uint32_t Toetscombinatie::carbonModificaties() const {
    uint32_t m = 0;
    if (modificaties.heeft(Modificaties::command)) m |= 0x100;
    if (modificaties.heeft(Modificaties::shift)) m |= 0x200;
    if (modificaties.heeft(Modificaties::option)) m |= 0x800;
    if (modificaties.heeft(Modificaties::control)) m |= 0x1000;
    return m;
}

std::string toetscombinatie::label(const std::optional<std::string>& tekens, uint32_t toetscode) {
    switch (toetscode) {
    case 36:
        return "↩";
    case 48:
        return "⇥";
    case 49:
        return gelokaliseerd("Spatie");
    case 53:
        return "Esc";
    default:
        break;
    }
    std::string s = tekst::hoofdletters(tekst::trimWitEnRegels(tekens.value_or("")));
    // Example: no characters and key code 122 gives "#122".
    if (s.empty()) return "#" + std::to_string(toetscode);
    return s;
}

Json Toetscombinatie::naarJson() const {
    Json j = Json::object();
    j["toetscode"] = toetscode;
    j["modificaties"] = modificaties.rauw;
    j["label"] = label;
    return j;
}

std::optional<Toetscombinatie> Toetscombinatie::uitJson(const Json& j) {
    const Json* c = json::veld(j, "toetscode");
    const Json* m = json::veld(j, "modificaties");
    const Json* l = json::veld(j, "label");
    if (!c || !m || !l) return std::nullopt;
    auto code = json::leesGeheel(*c);
    auto mod = json::leesGeheel(*m);
    auto tekst = json::leesTekst(*l);
    // Every key must be present and of the right type; a key code outside 0 to UINT32_MAX rejects
    // the shortcut instead of wrapping in the cast.
    if (!code || *code < 0 || *code > UINT32_MAX || !mod || !tekst) return std::nullopt;
    return Toetscombinatie{static_cast<uint32_t>(*code), Modificaties(*mod), std::move(*tekst)};
}

Json BureaubladInstellingen::naarJson() const {
    Json j = Json::object();
    j["houdToets"] = std::string(rauw(houdToets));
    if (wisselSneltoets) j["wisselSneltoets"] = wisselSneltoets->naarJson();
    return j;
}

std::optional<BureaubladInstellingen> BureaubladInstellingen::uitJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    BureaubladInstellingen m;
    // A missing, non-text or unknown name leaves the default fn.
    if (const Json* h = json::veld(j, "houdToets"))
        if (auto t = json::leesTekst(*h))
            if (auto toets = uitRauw<HoudToets>(*t)) m.houdToets = *toets;
    // A malformed shortcut becomes none without failing the whole document.
    if (const Json* w = json::veld(j, "wisselSneltoets")) m.wisselSneltoets = Toetscombinatie::uitJson(*w);
    return m;
}

bool inlogStand::schakelaarAan(InlogStand s) {
    return s == InlogStand::aan || s == InlogStand::wachtOpGoedkeuring;
}

inlogStand::Actie inlogStand::actie(InlogStand s, bool gewenst) {
    // Only a change of state acts: wanting it on registers only from uit, and wanting it off
    // unregisters from aan or wachtOpGoedkeuring.
    if (gewenst) return s == InlogStand::uit ? Actie::registreer : Actie::niets;
    return s == InlogStand::uit ? Actie::niets : Actie::afmelden;
}

} // namespace zegwerk
