// The house style: the eight colours that follow the light or dark look, the brand font, the shared
// short ease-out, and the two fixed palettes of the waveform, the indicator and the edge glow.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include <array>
#include <string>

namespace zegwerk::app {

// sRGB, each channel 0…1.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
    static constexpr Rgba van255(int r, int g, int b, double a = 1) {
        return {r / 255.0, g / 255.0, b / 255.0, a};
    }
    QColor qkleur() const { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

enum class KitKleur { tekst, tekstZacht, gedempt, basis, kaart, scheiding, rood, groen };

// The colour under a look; every look other than dark takes the light value.
Rgba kitKleur(KitKleur kleur, bool donker);

// The contrast ratio of two opaque colours as the web's accessibility guidelines measure it: 1 to 21.
double contrastVerhouding(const Rgba& a, const Rgba& b);

// Qt's own widgets (the tray menu, the app picker, the dialogs) in the house colours of a look: the
// window in the base colour, fields and buttons in the card colour, a selection filled with the text
// colour as the sidebar does it; every role of every group set, so nothing of the desktop's palette
// shows through.
QPalette huisPalet(bool donker);

struct ZegwerkThema {
    bool isDonker = false;
    Rgba achtergrond, toets, toetsTekst, toetsSpeciaal, toetsIngedrukt, accentBalk, knop, knopIcoon,
        woordmerk, punt, chipAan, chipAanTekst, chipUit, chipUitTekst, hint;
    std::array<std::array<float, 4>, 4> golf{};
    std::array<Rgba, 5> rand{};
    float randSterkte = 0;

    static const ZegwerkThema& donker();
    static const ZegwerkThema& licht();
    static const ZegwerkThema& voor(bool donker) { return donker ? ZegwerkThema::donker() : licht(); }
};

enum class MerkGewicht { regular, medium, semibold, bold, extraBold };
enum class TekstStijl {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    subheadline,
    body,
    callout,
    footnote,
    caption,
    caption2,
    extraLargeTitle,
    extraLargeTitle2,
    anders
};

inline constexpr const char* merkFamilie = "Plus Jakarta Sans";
// The file of each weight carries the weight in its tables, so a face is asked for by family and weight.
QFont::Weight qtGewicht(MerkGewicht gewicht);
// Base size in points of a text style; larger than the desktop's own styles.
double basisGrootte(TekstStijl stijl);

// Registers the font files from the resources, once per process; a failure is silent.
void registreerMerkLettertype();
// Whether the brand family is known to the font database (after registration).
bool merkLettertypeGeladen();
QFont merkLettertype(TekstStijl stijl, MerkGewicht gewicht);
QFont merkLettertype(double grootte, MerkGewicht gewicht);

// The shared 0.2-second ease-out: progress 0…1 of time to progress of value.
inline constexpr double gedeeldeAnimatieDuur = 0.2;
double gedeeldeAnimatie(double voortgang);

} // namespace zegwerk::app
