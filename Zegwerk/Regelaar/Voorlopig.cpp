#include "Regelaar/Voorlopig.h"

#include "Basis/JsonHulp.h"
#include "Basis/Lokalisatie.h"

namespace zegwerk::app::voorlopig {

namespace {

std::string_view rauw(HoudToets t) {
    switch (t) {
    case HoudToets::fn: return "fn";
    case HoudToets::rechterOption: return "rechterOption";
    case HoudToets::rechterCommand: return "rechterCommand";
    case HoudToets::uit: return "uit";
    }
    return {};
}

std::optional<HoudToets> houdToetsUit(std::string_view r) {
    for (HoudToets t : {HoudToets::fn, HoudToets::rechterOption, HoudToets::rechterCommand, HoudToets::uit})
        if (rauw(t) == r) return t;
    return std::nullopt;
}

std::optional<Toetscombinatie> combinatieUit(const Json& j) {
    const Json* code = json::veld(j, "toetscode");
    const Json* mod = json::veld(j, "modificaties");
    const Json* label = json::veld(j, "label");
    if (!code || !mod || !label) return std::nullopt;
    auto c = json::leesGeheel(*code);
    auto m = json::leesGeheel(*mod);
    auto l = json::leesTekst(*label);
    if (!c || !m || !l || *c < 0 || *c > UINT32_MAX || *m < 0 || *m > UINT32_MAX) return std::nullopt;
    return Toetscombinatie{static_cast<uint32_t>(*c), static_cast<uint32_t>(*m), *l};
}

} // namespace

std::string omschrijving(HoudToets t) {
    switch (t) {
    case HoudToets::fn: return gelokaliseerd("Fn (wereldbol)");
    case HoudToets::rechterOption: return gelokaliseerd("Rechter Option (⌥)");
    case HoudToets::rechterCommand: return gelokaliseerd("Rechter Command (⌘)");
    case HoudToets::uit: return gelokaliseerd("Uit");
    }
    return {};
}

bool Toetscombinatie::isGeldig() const { return (modificaties & (1u | 2u | 8u)) != 0 && !label.empty(); }

std::string Toetscombinatie::weergave() const {
    std::string s;
    if (modificaties & 1u) s += "⌃";
    if (modificaties & 2u) s += "⌥";
    if (modificaties & 4u) s += "⇧";
    if (modificaties & 8u) s += "⌘";
    return s + label;
}

std::optional<MacInstellingen> MacInstellingen::uitJson(const Json& j) {
    const Json* houd = json::veld(j, "houdToets");
    if (!houd) return std::nullopt;
    auto r = json::leesTekst(*houd);
    if (!r) return std::nullopt;
    auto toets = houdToetsUit(*r);
    if (!toets) return std::nullopt;
    MacInstellingen m;
    m.houdToets = *toets;
    if (const Json* w = json::veld(j, "wisselSneltoets")) {
        auto c = combinatieUit(*w);
        if (!c) return std::nullopt;
        m.wisselSneltoets = std::move(*c);
    }
    return m;
}

Json MacInstellingen::naarJson() const {
    Json j = Json::object();
    j["houdToets"] = std::string(rauw(houdToets));
    if (wisselSneltoets) {
        Json w = Json::object();
        w["toetscode"] = wisselSneltoets->toetscode;
        w["modificaties"] = wisselSneltoets->modificaties;
        w["label"] = wisselSneltoets->label;
        j["wisselSneltoets"] = std::move(w);
    }
    return j;
}

std::string FeedbackTekst::titel() { return gelokaliseerd("Feedback"); }

} // namespace zegwerk::app::voorlopig
