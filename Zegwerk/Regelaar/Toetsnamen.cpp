#include "Regelaar/Toetsnamen.h"

#include "Regelaar/Teksten.h"

#include <string_view>
#include <utility>

namespace zegwerk::app {

namespace {

// Keys that type nothing, by virtual key code, with the name their cap carries.
constexpr std::pair<uint32_t, std::string_view> vasteNamen[] = {
    {36, "Enter"},        {48, "Tab"},        {49, "Spatie"},      {51, "Backspace"},    {53, "Esc"},
    {76, "Enter"},        {114, "Insert"},    {115, "Home"},       {116, "Page Up"},     {117, "Delete"},
    {119, "End"},         {121, "Page Down"}, {123, "Pijl links"}, {124, "Pijl rechts"}, {125, "Pijl omlaag"},
    {126, "Pijl omhoog"}, {122, "F1"},        {120, "F2"},         {99, "F3"},           {118, "F4"},
    {96, "F5"},           {97, "F6"},         {98, "F7"},          {100, "F8"},          {101, "F9"},
    {109, "F10"},         {103, "F11"},       {111, "F12"},        {105, "F13"},         {107, "F14"},
    {113, "F15"},         {106, "F16"},       {64, "F17"},         {71, "Num Lock"},
};

} // namespace

std::string houdtoetsNaam(HoudToets t) {
    switch (t) {
    case HoudToets::fn:
        return appTekst("Fn");
    case HoudToets::rechterOption:
        return appTekst("Rechter Alt (AltGr)");
    case HoudToets::rechterCommand:
        return appTekst("Rechter Super");
    case HoudToets::uit:
        return appTekst("Uit");
    }
    return {};
}

std::optional<std::string> toetsNaam(uint32_t toetscode, const std::string& label) {
    for (auto [code, naam] : vasteNamen)
        if (code == toetscode) return appTekst(naam);
    // The stored label is the character the key types; "#<code>" means it typed none.
    if (label.empty() || label.front() == '#') return std::nullopt;
    return label;
}

std::string sneltoetsNaam(const Toetscombinatie& c) {
    using M = Toetscombinatie::Modificaties;
    std::string s;
    if (c.modificaties.heeft(M::control)) s += "Ctrl+";
    if (c.modificaties.heeft(M::option)) s += "Alt+";
    if (c.modificaties.heeft(M::shift)) s += "Shift+";
    if (c.modificaties.heeft(M::command)) s += "Super+";
    // A stored combination from elsewhere may name a key this table lacks: its label still says something.
    return s + toetsNaam(c.toetscode, c.label).value_or(c.label);
}

} // namespace zegwerk::app
