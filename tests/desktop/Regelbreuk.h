// Where Qt breaks a shown text into lines, for the views' tests: a line that ends in "(code" with "500)."
// on the next, or in "/" with "dev/input", reads wrong.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextLayout>

namespace proef {

// The lines of `tekst` as a wrapping text of this font and width lays them out.
inline QStringList regelsVan(const QString& tekst, const QFont& font, qreal breedte,
                             QTextOption::WrapMode wijze = QTextOption::WrapAtWordBoundaryOrAnywhere) {
    QTextLayout opmaak(tekst, font);
    QTextOption optie;
    optie.setWrapMode(wijze);
    opmaak.setTextOption(optie);
    opmaak.beginLayout();
    QStringList uit;
    for (QTextLine regel = opmaak.createLine(); regel.isValid(); regel = opmaak.createLine()) {
        regel.setLineWidth(breedte);
        uit << tekst.mid(regel.textStart(), regel.textLength());
    }
    opmaak.endLayout();
    return uit;
}

// The breaks between those lines that part a number from the word beside it or (with `paden`) cut a
// path, written as the two lines with "|" between them.
inline QStringList slechteBreuken(const QStringList& regels, bool paden = true) {
    QStringList uit;
    for (int i = 1; i < regels.size(); ++i) {
        QString eind = regels[i - 1];
        const QString& volgende = regels[i];
        while (!eind.isEmpty() && (eind.back().isSpace() || eind.back() == QChar(0x2060)))
            eind.chop(1);
        if (eind.isEmpty() || volgende.isEmpty()) continue;
        const bool bijSpatie = regels[i - 1].back().isSpace();
        if ((bijSpatie && (eind.back().isDigit() || volgende.front().isDigit())) ||
            (paden && eind.back() == '/'))
            uit << regels[i - 1] + "|" + volgende;
    }
    return uit;
}

} // namespace proef
