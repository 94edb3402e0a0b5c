/*
 * Keeps an XDG autostart desktop entry in line with the wanted login setting. stand reads the
 * entry's [Desktop Entry] group, inlogStand::actie compares that with the wish, and
 * zetStartBijInloggen removes the file or writes a fresh one whose Exec line comes from
 * desktopExec.
 */
#include "platform/Inlogitem.h"

#include "Regelaar/Teksten.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace zegwerk::app {

QString AutostartInlogitem::standaardBestand() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is treated as unset.
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) config = QDir::homePath() + "/.config";
    return config + "/autostart/zegwerk.desktop";
}

AutostartInlogitem::AutostartInlogitem(QString bestand, QString programma)
    : bestand_(std::move(bestand)),
      programma_(programma.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(programma)) {}

InlogStand AutostartInlogitem::stand() const {
    QFile f(bestand_);
    // A missing or unreadable file means off.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return InlogStand::uit;
    QTextStream in(&f);
    bool inEntry = false;
    while (!in.atEnd()) {
        QString regel = in.readLine().trimmed();
        if (regel.startsWith('[')) {
            // Keys count only inside [Desktop Entry]; any other group header switches reading off
            // until that one comes again.
            inEntry = regel == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry) continue;
        qsizetype is = regel.indexOf('=');
        if (is < 0) continue;
        QString sleutel = regel.left(is).trimmed();
        QString waarde = regel.mid(is + 1).trimmed();
        if (sleutel == QLatin1String("Hidden") && waarde == QLatin1String("true")) return InlogStand::uit;
        if (sleutel == QLatin1String("X-GNOME-Autostart-enabled") && waarde == QLatin1String("false"))
            return InlogStand::uit;
    }
    // An entry with neither switch-off key, even an empty one, counts as on.
    return InlogStand::aan;
}

std::optional<std::string> AutostartInlogitem::melding() const {
    // An autostart entry needs nobody's approval, so there is never anything to wait for.
    return std::nullopt;
}

std::optional<std::string> AutostartInlogitem::zetStartBijInloggen(bool gewenst) {
    bool gelukt = true;
    switch (inlogStand::actie(stand(), gewenst)) {
    case inlogStand::Actie::niets:
        break;
    case inlogStand::Actie::afmelden:
        // A remove that fails because the file is already gone still counts as done.
        gelukt = QFile::remove(bestand_) || !QFileInfo::exists(bestand_);
        break;
    case inlogStand::Actie::registreer: {
        QSaveFile f(bestand_);
        // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
        // write leaves the old one.
        gelukt = QDir().mkpath(QFileInfo(bestand_).absolutePath()) && f.open(QIODevice::WriteOnly);
        if (gelukt) {
            QByteArray inhoud = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Zegwerk\n"
                                "Exec=" +
                                desktopExec(programma_).toUtf8() +
                                "\n"
                                "Terminal=false\n"
                                "X-GNOME-Autostart-enabled=true\n";
            gelukt = f.write(inhoud) == inhoud.size() && f.commit();
        }
        break;
    }
    }
    if (!gelukt) return appTekst("Instellen mislukt. Zegwerk kan niet schrijven in ~/.config/autostart.");
    // On success this is melding(), which is always empty.
    return melding();
}

QString desktopExec(const QString& programma) {
    static const QString gereserveerd = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString arg = programma;
    // A percent sign would start a field code in Exec, so it is doubled.
    arg.replace('%', QLatin1String("%%"));
    bool quoten = std::any_of(arg.begin(), arg.end(), [](QChar c) { return gereserveerd.contains(c); });
    if (quoten) {
        QString q = "\"";
        for (QChar c : arg) {
            // Inside double quotes these four characters need a backslash.
            if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
            q += c;
        }
        arg = q + "\"";
    }
    // Then the escapes of every string value of a desktop entry.
    QString uit;
    // Second layer: /a$b is quoted as "/a\$b", and this loop doubles its backslash into "/a\\$b".
    for (QChar c : arg) {
        if (c == '\\')
            uit += QLatin1String("\\\\");
        else if (c == '\n')
            uit += QLatin1String("\\n");
        else if (c == '\t')
            uit += QLatin1String("\\t");
        else if (c == '\r')
            uit += QLatin1String("\\r");
        else
            uit += c;
    }
    return uit;
}

} // namespace zegwerk::app
