// The pictures the view tests keep for a person to look at, in the light or the dark look.
#pragma once

#include "Wachten.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QString>

#include <algorithm>
#include <cmath>
#include <map>

namespace proef {

inline bool metX11() {
    return QGuiApplication::platformName() == "xcb";
}

// Where the picture `naam` goes; the folder is made when missing.
inline QString afdrukPad(const QString& naam) {
    QDir().mkpath(ZEGWERK_SCHERMAFDRUKKEN);
    return QString(ZEGWERK_SCHERMAFDRUKKEN) + "/" + naam + ".png";
}

// What lies behind a view in the look: the desktop's panel or window colour.
inline QColor achtergrond(bool donker) {
    return donker ? QColor(30, 31, 34) : QColor(242, 242, 244);
}

// The application's palette in the light or the dark look.
inline void zetLook(bool donker) {
    QPalette p;
    p.setColor(QPalette::Window, achtergrond(donker));
    p.setColor(QPalette::WindowText, donker ? Qt::white : Qt::black);
    QGuiApplication::setPalette(p);
    wacht(50);
}

// The colour most of a picture has: what it is drawn on.
inline QColor hoofdkleur(const QImage& beeld) {
    std::map<QRgb, int> tellingen;
    for (int y = 0; y < beeld.height(); ++y)
        for (int x = 0; x < beeld.width(); ++x)
            ++tellingen[beeld.pixel(x, y) | 0xff000000u];
    return QColor(std::max_element(tellingen.begin(), tellingen.end(), [](auto& a, auto& b) {
                      return a.second < b.second;
                  })->first);
}

// The contrast ratio of two colours (1 to 21), as the web's accessibility guidelines compute it.
inline double contrast(const QColor& a, const QColor& b) {
    auto lineair = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    auto l = [&](const QColor& c) {
        return 0.2126 * lineair(c.redF()) + 0.7152 * lineair(c.greenF()) + 0.0722 * lineair(c.blueF());
    };
    const double la = l(a), lb = l(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How far the strongest pixel of a picture stands out from a colour: its text or its strokes.
inline double sterksteContrast(const QImage& beeld, const QColor& achter) {
    double uit = 1;
    for (int y = 0; y < beeld.height(); ++y)
        for (int x = 0; x < beeld.width(); ++x)
            uit = std::max(uit, contrast(QColor(beeld.pixel(x, y)), achter));
    return uit;
}

} // namespace proef
