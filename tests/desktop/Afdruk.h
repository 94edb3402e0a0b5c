// The pictures the view tests keep for a person to look at, in the light or the dark look.
#pragma once

#include "Wachten.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QString>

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

} // namespace proef
