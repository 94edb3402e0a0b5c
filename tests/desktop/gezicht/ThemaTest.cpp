// The house style: both palettes, the eight colours in both looks, the font and the symbols.
#include "gezicht/Thema.h"
#include "gezicht/Ikonen.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QResource>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using namespace zegwerk::app;

namespace {

void verwacht(const Rgba& kleur, int r, int g, int b, double a, const char* veld) {
    EXPECT_NEAR(kleur.r * 255, r, 1e-9) << veld;
    EXPECT_NEAR(kleur.g * 255, g, 1e-9) << veld;
    EXPECT_NEAR(kleur.b * 255, b, 1e-9) << veld;
    EXPECT_DOUBLE_EQ(kleur.a, a) << veld;
}

TEST(Thema, BeidePaletten) {
    struct Rij {
        const char* veld;
        Rgba ZegwerkThema::*lid;
        int dr, dg, db;
        double da;
        int lr, lg, lb;
        double la;
    };
    const Rij rijen[] = {
        {"achtergrond", &ZegwerkThema::achtergrond, 0, 0, 0, 1, 255, 255, 255, 1},
        {"toets", &ZegwerkThema::toets, 255, 255, 255, 0.16, 255, 255, 255, 0.9},
        {"toetsTekst", &ZegwerkThema::toetsTekst, 255, 255, 255, 1, 14, 15, 17, 1},
        {"toetsSpeciaal", &ZegwerkThema::toetsSpeciaal, 255, 255, 255, 0.08, 14, 15, 17, 0.09},
        {"toetsIngedrukt", &ZegwerkThema::toetsIngedrukt, 255, 255, 255, 0.34, 14, 15, 17, 0.18},
        {"accentBalk", &ZegwerkThema::accentBalk, 58, 59, 63, 1, 255, 255, 255, 1},
        {"knop", &ZegwerkThema::knop, 255, 255, 255, 1, 14, 15, 17, 1},
        {"knopIcoon", &ZegwerkThema::knopIcoon, 14, 15, 17, 1, 255, 255, 255, 1},
        {"woordmerk", &ZegwerkThema::woordmerk, 255, 255, 255, 1, 14, 15, 17, 1},
        {"punt", &ZegwerkThema::punt, 226, 49, 41, 1, 214, 34, 28, 1},
        {"chipAan", &ZegwerkThema::chipAan, 255, 255, 255, 1, 14, 15, 17, 1},
        {"chipAanTekst", &ZegwerkThema::chipAanTekst, 14, 15, 17, 1, 255, 255, 255, 1},
        {"chipUit", &ZegwerkThema::chipUit, 255, 255, 255, 0.12, 255, 255, 255, 0.75},
        {"chipUitTekst", &ZegwerkThema::chipUitTekst, 196, 198, 204, 1, 60, 63, 69, 1},
        {"hint", &ZegwerkThema::hint, 154, 157, 164, 1, 110, 113, 120, 1},
    };
    const ZegwerkThema& d = ZegwerkThema::donker();
    const ZegwerkThema& l = ZegwerkThema::licht();
    EXPECT_TRUE(d.isDonker);
    EXPECT_FALSE(l.isDonker);
    for (const Rij& r : rijen) {
        verwacht(d.*r.lid, r.dr, r.dg, r.db, r.da, r.veld);
        verwacht(l.*r.lid, r.lr, r.lg, r.lb, r.la, r.veld);
    }
    EXPECT_FLOAT_EQ(d.randSterkte, 0.7f);
    EXPECT_FLOAT_EQ(l.randSterkte, 0.8f);
    // Four waveform colours, then the edge: the four again and the first once more.
    const int golfD[4][3] = {{226, 49, 41}, {255, 122, 89}, {255, 179, 107}, {255, 143, 177}};
    const int golfL[4][3] = {{214, 34, 28}, {255, 99, 64}, {255, 159, 74}, {255, 111, 158}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(d.golf[i][k], golfD[i][k] / 255.0f);
            EXPECT_FLOAT_EQ(l.golf[i][k], golfL[i][k] / 255.0f);
        }
    for (const ZegwerkThema* t : {&d, &l}) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(t->golf[i][3], 1.0f);
            EXPECT_NEAR(t->rand[i].r, t->golf[i][0], 1e-6);
        }
        EXPECT_EQ(t->rand[4], t->rand[0]);
    }
    EXPECT_EQ(&ZegwerkThema::voor(true), &d);
    EXPECT_EQ(&ZegwerkThema::voor(false), &l);
}

TEST(Thema, HuiskleurenPerUiterlijk) {
    struct Rij {
        KitKleur kleur;
        int d[3], l[3];
    };
    const Rij rijen[] = {
        {KitKleur::tekst, {255, 255, 255}, {14, 15, 17}},
        {KitKleur::tekstZacht, {167, 170, 177}, {82, 85, 92}},
        {KitKleur::gedempt, {116, 119, 126}, {138, 141, 148}},
        {KitKleur::basis, {11, 12, 14}, {255, 255, 255}},
        {KitKleur::kaart, {23, 24, 27}, {245, 246, 248}},
        {KitKleur::scheiding, {42, 43, 47}, {231, 232, 235}},
        {KitKleur::rood, {226, 49, 41}, {214, 34, 28}},
        {KitKleur::groen, {50, 194, 90}, {31, 138, 63}},
    };
    for (const Rij& r : rijen) {
        verwacht(kitKleur(r.kleur, true), r.d[0], r.d[1], r.d[2], 1, "donker");
        verwacht(kitKleur(r.kleur, false), r.l[0], r.l[1], r.l[2], 1, "licht");
    }
}

TEST(Thema, LettertypeUitDeBron) {
    registreerMerkLettertype();
    registreerMerkLettertype(); // a second call registers nothing twice
    ASSERT_TRUE(merkLettertypeGeladen());
    EXPECT_EQ(QFontDatabase::applicationFontFamilies(0).value(0), QString(merkFamilie));
    // Stored uncompressed, so they are read where they lie and not copied onto the heap.
    const QDir map(":/zegwerk/gezicht/lettertype");
    const QStringList bestanden = map.entryList({"*.ttf"}, QDir::Files);
    EXPECT_EQ(bestanden.size(), 5);
    for (const QString& naam : bestanden)
        EXPECT_EQ(QResource(map.filePath(naam)).compressionAlgorithm(), QResource::NoCompression)
            << naam.toStdString();
    struct Rij {
        MerkGewicht gewicht;
        QFont::Weight qt;
    };
    for (Rij r : {Rij{MerkGewicht::regular, QFont::Normal}, Rij{MerkGewicht::medium, QFont::Medium},
                  Rij{MerkGewicht::semibold, QFont::DemiBold}, Rij{MerkGewicht::bold, QFont::Bold},
                  Rij{MerkGewicht::extraBold, QFont::ExtraBold}}) {
        QFont f = merkLettertype(TekstStijl::body, r.gewicht);
        QFontInfo info(f);
        EXPECT_EQ(info.family(), QString(merkFamilie));
        EXPECT_EQ(info.weight(), r.qt) << int(r.gewicht);
        EXPECT_EQ(f.pixelSize(), 17);
    }
    EXPECT_EQ(merkLettertype(TekstStijl::anders, MerkGewicht::regular).pixelSize(), 17);
    EXPECT_EQ(merkLettertype(TekstStijl::largeTitle, MerkGewicht::regular).pixelSize(), 34);
    EXPECT_EQ(merkLettertype(TekstStijl::caption2, MerkGewicht::regular).pixelSize(), 11);
    EXPECT_EQ(merkLettertype(13.0, MerkGewicht::bold).pixelSize(), 13);
}

TEST(Thema, GedeeldeAnimatieLooptUit) {
    EXPECT_EQ(gedeeldeAnimatie(0), 0);
    EXPECT_EQ(gedeeldeAnimatie(1), 1);
    EXPECT_EQ(gedeeldeAnimatie(-1), 0);
    // Ease-out: ahead of linear time, most of the way done by half time, and never moving back.
    EXPECT_GT(gedeeldeAnimatie(0.5), 0.65);
    EXPECT_LT(gedeeldeAnimatie(0.5), 0.75);
    double vorige = 0;
    for (int i = 1; i <= 20; ++i) {
        double w = gedeeldeAnimatie(i / 20.0);
        EXPECT_GE(w, vorige);
        vorige = w;
    }
}

const char* const alleSymbolen[] = {"mic",
                                    "mic.slash",
                                    "waveform.circle.fill",
                                    "ellipsis.circle",
                                    "exclamationmark.triangle.fill",
                                    "doc.on.clipboard",
                                    "info.circle",
                                    "minus.circle",
                                    "chevron.up.chevron.down",
                                    "checkmark",
                                    "checkmark.circle.fill",
                                    "slider.horizontal.3",
                                    "sparkles",
                                    "text.book.closed",
                                    "checkmark.shield",
                                    "list.bullet",
                                    "questionmark.bubble"};

TEST(Ikonen, ElkSymboolHeeftEenTekening) {
    // One sheet of every symbol, in the tray's text colour of both looks.
    QImage vel(17 * 40, 80, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&vel);
    p.fillRect(0, 0, vel.width(), 40, QColor(242, 242, 244));
    p.fillRect(0, 40, vel.width(), 40, QColor(30, 31, 34));
    int x = 0;
    for (const char* naam : alleSymbolen) {
        p.drawImage(x + 6, 6, ikoonBeeld(naam, QColor(14, 15, 17), 28));
        p.drawImage(x + 6, 46, ikoonBeeld(naam, QColor(255, 255, 255), 28));
        x += 40;
    }
    p.end();
    QDir().mkpath(ZEGWERK_SCHERMAFDRUKKEN);
    EXPECT_TRUE(vel.save(QString(ZEGWERK_SCHERMAFDRUKKEN) + "/symbolen.png"));

    for (const char* naam : alleSymbolen) {
        QImage beeld = ikoonBeeld(naam, QColor(200, 10, 10), 32);
        ASSERT_FALSE(beeld.isNull()) << naam;
        // Drawn in the colour asked for, nothing else.
        int getekend = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                QColor c = QColor::fromRgba(beeld.pixel(x, y));
                if (c.alpha() < 255) continue;
                ++getekend;
                EXPECT_EQ(c.rgb(), QColor(200, 10, 10).rgb()) << naam;
            }
        EXPECT_GT(getekend, 10) << naam;
    }
    EXPECT_FALSE(ikoonBestand("bestaat.niet"));
    EXPECT_TRUE(ikoonBeeld("bestaat.niet", Qt::black, 32).isNull());
}

namespace {

QImage teken(const QByteArray& svg, int px) {
    QSvgRenderer r(svg);
    QImage beeld(px, px, QImage::Format_ARGB32_Premultiplied);
    beeld.fill(Qt::transparent);
    QPainter p(&beeld);
    r.render(&p);
    return beeld;
}

// What a host that colours the icon draws: the edge left out, as GTK's including SVG leaves it out.
QByteArray zonderRand(QByteArray svg) {
    const qsizetype begin = svg.indexOf("<path class=\"ColorScheme-Background rand\"");
    if (begin >= 0) svg.remove(begin, svg.indexOf("/>", begin) + 2 - begin);
    return svg;
}

Rgba rgba(QRgb p) {
    return Rgba::van255(qRed(p), qGreen(p), qBlue(p));
}

// How many pixels of the picture over the panel stand out from it by at least 3:1.
int afstekend(const QImage& beeld, const QColor& paneel) {
    QImage op(beeld.size(), QImage::Format_RGB32);
    op.fill(paneel);
    QPainter p(&op);
    p.drawImage(0, 0, beeld);
    p.end();
    int aantal = 0;
    for (int y = 0; y < op.height(); ++y)
        for (int x = 0; x < op.width(); ++x)
            aantal += contrastVerhouding(rgba(op.pixel(x, y)), rgba(paneel.rgb())) >= 3.0;
    return aantal;
}

} // namespace

// The tray symbols as a host colours them: one filled shape in the text colour class, covering what the
// line drawing covers, once the edge is left out.
TEST(Ikonen, SymbolischGelijkAanDeLijntekening) {
    QImage vel(4 * 56, 3 * 56, QImage::Format_ARGB32_Premultiplied);
    vel.fill(QColor(30, 31, 34));
    QPainter p(&vel);
    int kolom = 0;
    for (const char* naam : {"mic", "mic.slash", "waveform.circle.fill", "ellipsis.circle"}) {
        SCOPED_TRACE(naam);
        const QByteArray svg = symbolischIkoon(naam, QColor(255, 0, 0));
        ASSERT_FALSE(svg.isEmpty());
        EXPECT_TRUE(svg.startsWith("<!-- @license lucide")) << "the licence goes along";
        EXPECT_TRUE(svg.contains("id=\"current-color-scheme\""));
        EXPECT_TRUE(svg.contains(".ColorScheme-Text { color:#ff0000; }"));
        EXPECT_TRUE(svg.contains("class=\"ColorScheme-Text\" fill=\"currentColor\""));
        // A host that fills every shape with its colour would fill a stroke's inside.
        EXPECT_FALSE(svg.contains("stroke"));

        const QImage lijn = ikoonBeeld(naam, QColor(255, 0, 0), 48);
        const QImage vorm = teken(zonderRand(svg), 48);
        // Edge pixels may differ by their anti-aliasing; the ink as a whole may not.
        long inkt = 0, verschil = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                inkt += qAlpha(lijn.pixel(x, y));
                verschil += std::abs(qAlpha(lijn.pixel(x, y)) - qAlpha(vorm.pixel(x, y)));
                if (qAlpha(vorm.pixel(x, y)) == 255)
                    EXPECT_EQ(QColor(vorm.pixel(x, y)).rgb(), QColor(255, 0, 0).rgb());
            }
        EXPECT_GT(inkt, 150 * 255);
        EXPECT_LT(verschil, inkt / 20) << verschil << " of " << inkt;

        // As the desktop's colour scheme recolours it: the symbol in the text colour, the edge in the
        // panel's own.
        QByteArray gekleurd = svg;
        gekleurd.replace("color:#ff0000", "color:#fcfcfc");
        gekleurd.replace(QByteArray("color:") + randKleur(QColor(255, 0, 0)).name().toLatin1(),
                         "color:#1e1f22");
        const QImage plasma = teken(gekleurd, 48);
        p.drawImage(kolom * 56 + 4, 4, lijn);
        p.drawImage(kolom * 56 + 4, 60, vorm);
        p.drawImage(kolom * 56 + 4, 116, plasma);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                if (qAlpha(vorm.pixel(x, y)) == 255)
                    EXPECT_EQ(QColor(plasma.pixel(x, y)).rgb(), QColor(252, 252, 252).rgb());
        ++kolom;
    }
    p.end();
    QDir().mkpath(ZEGWERK_SCHERMAFDRUKKEN);
    EXPECT_TRUE(
        vel.scaled(vel.size() * 2).save(QString(ZEGWERK_SCHERMAFDRUKKEN) + "/symbolen-symbolisch.png"));
    EXPECT_TRUE(symbolischIkoon("bestaat.niet", Qt::black).isEmpty());
}

// A host that draws the icon as it is (LXQt) chose nothing to suit its panel: the edge of the opposite
// colour stands out where the symbol does not. On any panel, dark, light or in between, in the sizes of
// a panel, most of what the bare symbol shows on a panel that suits it stands out (by 3:1).
TEST(Ikonen, SymbolischSteektAfOpElkPaneel) {
    const QColor licht = kitKleur(KitKleur::tekst, true).qkleur();
    const QColor donker = kitKleur(KitKleur::tekst, false).qkleur();
    EXPECT_EQ(randKleur(donker), licht);
    EXPECT_EQ(randKleur(licht), donker);
    const QColor panelen[] = {Qt::black,
                              Qt::white,
                              QColor(0x76, 0x76, 0x76),
                              QColor(0x2e, 0x34, 0x36),
                              QColor(0xc0, 0xc0, 0xc0),
                              QColor(0x3b, 0x59, 0x98)};
    QImage vel(int(std::size(panelen)) * 40, 4 * 40, QImage::Format_RGB32);
    QPainter p(&vel);
    int rij = 0;
    for (const QColor& symbool : {donker, licht}) {
        for (int px : {16, 22}) {
            SCOPED_TRACE(symbool.name().toStdString() + " " + std::to_string(px) + " px");
            const QImage kaal = ikoonBeeld("mic", symbool, px);
            const int passend = afstekend(kaal, randKleur(symbool));
            EXPECT_GT(passend, px);
            const QImage beeld = symbolischeBeelden("mic", symbool).pixmap(px, px).toImage();
            ASSERT_EQ(beeld.size(), QSize(px, px));
            for (std::size_t i = 0; i < std::size(panelen); ++i) {
                SCOPED_TRACE(panelen[i].name().toStdString());
                EXPECT_GE(afstekend(beeld, panelen[i]), passend * 3 / 4);
                p.fillRect(int(i) * 40, rij * 40, 40, 40, panelen[i]);
                p.drawImage(int(i) * 40 + (40 - px) / 2, rij * 40 + (40 - px) / 2, beeld);
            }
            ++rij;
        }
    }
    p.end();
    QDir().mkpath(ZEGWERK_SCHERMAFDRUKKEN);
    EXPECT_TRUE(vel.scaled(vel.size() * 3).save(QString(ZEGWERK_SCHERMAFDRUKKEN) + "/symbolen-met-rand.png"));
}

} // namespace
