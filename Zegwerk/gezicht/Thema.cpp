/*
 * Holds the house colours as a table of light and dark pairs and builds everything else from them:
 * Qt's palette, the contrast measure and the two fixed themes, each made once on first use. The
 * brand font is registered from the resources once per process. That registration sets a flag,
 * which the font queries read afterwards. Sizes and weights map from the style enums to Qt's
 * values. The ease-out curve is evaluated by bisection on its Bézier form.
 */
#include "gezicht/Thema.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QResource>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zegwerk::app {

Rgba kitKleur(KitKleur kleur, bool donker) {
    struct Paar {
        Rgba licht, donker;
    };
    // The table is indexed by the enum's integer value, so the rows must follow KitKleur's
    // declaration order. A new colour needs its row at the same position.
    static const Paar waarden[] = {
        {Rgba::van255(14, 15, 17), Rgba::van255(255, 255, 255)},    // tekst
        {Rgba::van255(82, 85, 92), Rgba::van255(167, 170, 177)},    // tekstZacht
        {Rgba::van255(138, 141, 148), Rgba::van255(116, 119, 126)}, // gedempt
        {Rgba::van255(255, 255, 255), Rgba::van255(11, 12, 14)},    // basis
        {Rgba::van255(245, 246, 248), Rgba::van255(23, 24, 27)},    // kaart
        {Rgba::van255(231, 232, 235), Rgba::van255(42, 43, 47)},    // scheiding
        {Rgba::van255(214, 34, 28), Rgba::van255(226, 49, 41)},     // rood
        {Rgba::van255(31, 138, 63), Rgba::van255(50, 194, 90)},     // groen
    };
    const Paar& p = waarden[static_cast<int>(kleur)];
    return donker ? p.donker : p.licht;
}

// Alpha is ignored, so only opaque colours give the stated ratio. For black against white, the
// luminances are 0 and 1, which gives (1 + 0.05) / (0 + 0.05) = 21.
double contrastVerhouding(const Rgba& a, const Rgba& b) {
    auto luminantie = [](const Rgba& c) {
        // This turns a gamma-encoded channel into linear light. Small values scale linearly; for
        // example, 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214.
        auto lineair = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lineair(c.r) + 0.7152 * lineair(c.g) + 0.0722 * lineair(c.b);
    };
    const double la = luminantie(a), lb = luminantie(b);
    // The larger luminance goes on top, so the argument order does not matter and the result is
    // never below 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette huisPalet(bool donker) {
    auto k = [donker](KitKleur kleur) { return kitKleur(kleur, donker).qkleur(); };
    const QColor tekst = k(KitKleur::tekst), zacht = k(KitKleur::tekstZacht), gedempt = k(KitKleur::gedempt);
    const QColor basis = k(KitKleur::basis), kaart = k(KitKleur::kaart), scheiding = k(KitKleur::scheiding);
    // Links and the focus in the blue of the settings window's focus ring.
    const QColor link = donker ? QColor(0x5c, 0xa8, 0xff) : QColor(0x1a, 0x66, 0xe0);
    // A button stands apart from the window: on the dark base the card colour is too close to it.
    const QColor knop = donker ? scheiding : kaart;
    QPalette p;
    // All three groups get the same roles. Only the disabled group swaps in softer foreground,
    // placeholder and highlight colours.
    for (QPalette::ColorGroup groep : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool uit = groep == QPalette::Disabled;
        // Disabled entries in the tray menu carry the status and the hold key: readable, only softer.
        const QColor voorgrond = uit ? zacht : tekst;
        p.setColor(groep, QPalette::Window, basis);
        p.setColor(groep, QPalette::WindowText, voorgrond);
        p.setColor(groep, QPalette::Base, kaart);
        p.setColor(groep, QPalette::AlternateBase, scheiding);
        p.setColor(groep, QPalette::Text, voorgrond);
        p.setColor(groep, QPalette::PlaceholderText, uit ? gedempt : zacht);
        p.setColor(groep, QPalette::Button, knop);
        p.setColor(groep, QPalette::ButtonText, voorgrond);
        p.setColor(groep, QPalette::BrightText, basis);
        p.setColor(groep, QPalette::ToolTipBase, kaart);
        p.setColor(groep, QPalette::ToolTipText, tekst);
        p.setColor(groep, QPalette::Highlight, uit ? scheiding : tekst);
        p.setColor(groep, QPalette::HighlightedText, uit ? zacht : basis);
        p.setColor(groep, QPalette::Link, link);
        p.setColor(groep, QPalette::LinkVisited, link);
        // The bevel colours, from the window's towards the text's.
        p.setColor(groep, QPalette::Light, donker ? scheiding.lighter(130) : basis);
        p.setColor(groep, QPalette::Midlight, donker ? scheiding : kaart);
        p.setColor(groep, QPalette::Mid, donker ? scheiding : scheiding.darker(110));
        p.setColor(groep, QPalette::Dark, donker ? kaart : gedempt);
        p.setColor(groep, QPalette::Shadow, donker ? QColor(0, 0, 0) : zacht);
    }
    return p;
}

namespace {

// Builds one look's theme. w and z give white and the light look's text colour at a chosen
// opacity.
ZegwerkThema maak(bool donker) {
    ZegwerkThema t;
    t.isDonker = donker;
    auto w = [](double a) { return Rgba::van255(255, 255, 255, a); };
    auto z = [](double a) { return Rgba::van255(14, 15, 17, a); };
    std::array<Rgba, 4> golf;
    if (donker) {
        t.achtergrond = Rgba::van255(0, 0, 0);
        t.toets = w(0.16);
        t.toetsTekst = w(1);
        t.toetsSpeciaal = w(0.08);
        t.toetsIngedrukt = w(0.34);
        t.accentBalk = Rgba::van255(58, 59, 63);
        t.knop = w(1);
        t.knopIcoon = z(1);
        t.woordmerk = w(1);
        t.punt = Rgba::van255(226, 49, 41);
        t.chipAan = w(1);
        t.chipAanTekst = z(1);
        t.chipUit = w(0.12);
        t.chipUitTekst = Rgba::van255(196, 198, 204);
        t.hint = Rgba::van255(154, 157, 164);
        golf = {Rgba::van255(226, 49, 41), Rgba::van255(255, 122, 89), Rgba::van255(255, 179, 107),
                Rgba::van255(255, 143, 177)};
        t.randSterkte = 0.7f;
    } else {
        t.achtergrond = w(1);
        t.toets = w(0.9);
        t.toetsTekst = z(1);
        t.toetsSpeciaal = z(0.09);
        t.toetsIngedrukt = z(0.18);
        t.accentBalk = w(1);
        t.knop = z(1);
        t.knopIcoon = w(1);
        t.woordmerk = z(1);
        t.punt = Rgba::van255(214, 34, 28);
        t.chipAan = z(1);
        t.chipAanTekst = w(1);
        t.chipUit = w(0.75);
        t.chipUitTekst = Rgba::van255(60, 63, 69);
        t.hint = Rgba::van255(110, 113, 120);
        golf = {Rgba::van255(214, 34, 28), Rgba::van255(255, 99, 64), Rgba::van255(255, 159, 74),
                Rgba::van255(255, 111, 158)};
        t.randSterkte = 0.8f;
    }
    // The wave colours are stored as floats with alpha forced to 1.
    for (int i = 0; i < 4; ++i) {
        t.golf[i] = {float(golf[i].r), float(golf[i].g), float(golf[i].b), 1.0f};
        t.rand[i] = golf[i];
    }
    // The edge palette's fifth entry repeats the first, so its sequence starts and ends on the
    // same colour.
    t.rand[4] = golf[0];
    return t;
}

} // namespace

// The function-local static is built on the first call and then shared. The returned reference
// stays valid for the rest of the run.
const ZegwerkThema& ZegwerkThema::donker() {
    static const ZegwerkThema t = maak(true);
    return t;
}

const ZegwerkThema& ZegwerkThema::licht() {
    static const ZegwerkThema t = maak(false);
    return t;
}

QFont::Weight qtGewicht(MerkGewicht gewicht) {
    switch (gewicht) {
    case MerkGewicht::regular:
        return QFont::Normal;
    case MerkGewicht::medium:
        return QFont::Medium;
    case MerkGewicht::semibold:
        return QFont::DemiBold;
    case MerkGewicht::bold:
        return QFont::Bold;
    case MerkGewicht::extraBold:
        return QFont::ExtraBold;
    }
    // This is reached only for a value outside the named enumerators, such as one cast from an
    // integer.
    return QFont::Normal;
}

double basisGrootte(TekstStijl stijl) {
    switch (stijl) {
    case TekstStijl::largeTitle:
        return 34;
    case TekstStijl::title:
        return 28;
    case TekstStijl::title2:
        return 22;
    case TekstStijl::title3:
        return 20;
    case TekstStijl::headline:
        return 17;
    case TekstStijl::subheadline:
        return 15;
    case TekstStijl::body:
        return 17;
    case TekstStijl::callout:
        return 16;
    case TekstStijl::footnote:
        return 13;
    case TekstStijl::caption:
        return 12;
    case TekstStijl::caption2:
        return 11;
    case TekstStijl::extraLargeTitle:
    case TekstStijl::extraLargeTitle2:
        return 36;
    case TekstStijl::anders:
        return 17;
    }
    // As with the weights, this is reached only for a value outside the enumerators, which then
    // gets the body size.
    return 17;
}

namespace {
// geladen is written only inside the call_once body, so after registration it is only read.
std::once_flag registratie;
bool geladen = false;
} // namespace

void registreerMerkLettertype() {
    std::call_once(registratie, [] {
        const QDir map(":/zegwerk/gezicht/lettertype");
        // Only .ttf files in the resource folder are considered. An empty folder leaves geladen
        // false.
        for (const QString& naam : map.entryList({"*.ttf"}, QDir::Files)) {
            // The fonts are stored uncompressed in the program: the font database reads them where
            // they lie instead of keeping a copy on the heap for the whole run.
            const QResource bron(map.filePath(naam));
            QByteArray data;
            // fromRawData points into the resource's own bytes without copying. A compressed
            // resource is read instead through QFile, which returns the unpacked data.
            if (bron.isValid() && bron.compressionAlgorithm() == QResource::NoCompression)
                data = QByteArray::fromRawData(reinterpret_cast<const char*>(bron.data()),
                                               qsizetype(bron.size()));
            else if (QFile f(map.filePath(naam)); f.open(QIODevice::ReadOnly))
                data = f.readAll();
            // One file that registers is enough to set geladen. Files that fail to register are
            // skipped without notice.
            if (!data.isEmpty() && QFontDatabase::addApplicationFontFromData(data) >= 0) geladen = true;
        }
    });
}

bool merkLettertypeGeladen() {
    registreerMerkLettertype();
    // Both the flag and the family name must hold, because registered files need not carry the
    // expected family.
    return geladen && QFontDatabase::hasFamily(merkFamilie);
}

QFont merkLettertype(double grootte, MerkGewicht gewicht) {
    // Points here are the desktop's logical pixels, so sizes match the other platform's layout.
    QFont f(QString::fromLatin1(merkFamilie));
    // The size is rounded to the nearest pixel, with halves rounded away from zero, and is kept at
    // least 1. So 16.5 becomes 17, and 0.4 becomes 1.
    f.setPixelSize(std::max(1, int(std::lround(grootte))));
    f.setWeight(qtGewicht(gewicht));
    return f;
}

QFont merkLettertype(TekstStijl stijl, MerkGewicht gewicht) {
    registreerMerkLettertype();
    return merkLettertype(basisGrootte(stijl), gewicht);
}

double gedeeldeAnimatie(double p) {
    // The standard ease-out curve: a cubic Bézier with control points (0, 0) and (0.58, 1).
    if (p <= 0) return 0;
    if (p >= 1) return 1;
    auto bezier = [](double s, double c1, double c2) {
        double u = 1 - s;
        return 3 * u * u * s * c1 + 3 * u * s * s * c2 + s * s * s;
    };
    double laag = 0, hoog = 1;
    // Forty halvings narrow s to within 2^-40. This works because x rises monotonically from 0 to
    // 1 over s.
    for (int i = 0; i < 40; ++i) {
        double s = (laag + hoog) / 2;
        (bezier(s, 0, 0.58) < p ? laag : hoog) = s;
    }
    return bezier((laag + hoog) / 2, 0, 1);
}

} // namespace zegwerk::app
