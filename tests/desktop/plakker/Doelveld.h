// The second program of the X11 tests (plak_doelveld), driven line by line, and waits that keep the Qt
// event loop running. Needs ZEGWERK_DOELVELD, the program's path.
#pragma once

#include "Regelaar/KlembordPlakker.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdint>
#include <optional>
#include <string>

namespace zegwerk::app::test {

template <class F> inline bool wachtOp(F voorwaarde, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!voorwaarde()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Keeps the event loop running, so the clipboard is served while time passes.
inline void wacht(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Whether the session has an accessibility bus, on which a program's fields can be read.
inline bool toegankelijkheidsbus() {
    const QDBusMessage adres = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
        QDBus::Block, 10000);
    return adres.type() == QDBusMessage::ReplyMessage && !adres.arguments().value(0).toString().isEmpty();
}

// The focused target with its field, read as the paster reads it (the field off the main thread).
inline std::optional<DesktopPlakDoel> leesDoel(PlakToegang& toegang) {
    std::optional<DesktopPlakDoel> doel = toegang.huidigPlakDoel();
    if (!doel || !doel->veld) return doel;
    bool klaar = false;
    toegang.leesVeld(doel->procesId, [&](std::optional<FocusVeld> veld) {
        if (veld) {
            doel->veld->bus = veld->bus;
            doel->veld->pad = veld->pad;
        }
        klaar = true;
    });
    wachtOp([&] { return klaar; }, 5000);
    return doel;
}

inline QByteArray b64(const std::string& s) {
    return QByteArray::fromStdString(s).toBase64();
}

// The second program, driven line by line.
class Doelveld {
  public:
    ~Doelveld() {
        if (proces_.state() == QProcess::NotRunning) return;
        proces_.closeWriteChannel();
        if (!wachtOp([&] { return proces_.state() == QProcess::NotRunning; }, 5000)) {
            proces_.kill();
            proces_.waitForFinished(2000);
        }
    }

    // `argumenten`: the program's options (--klasse, --plakken).
    bool start(const QStringList& argumenten = {}) {
        auto omgeving = QProcessEnvironment::systemEnvironment();
        omgeving.insert("QT_QPA_PLATFORM", "xcb");
        omgeving.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        omgeving.insert("ASAN_OPTIONS", "detect_leaks=0");
        proces_.setProcessEnvironment(omgeving);
        proces_.setProcessChannelMode(QProcess::SeparateChannels);
        proces_.setStandardErrorFile(QProcess::nullDevice());
        proces_.start(ZEGWERK_DOELVELD, argumenten);
        auto regel = leesRegel(20000);
        if (!regel || !regel->startsWith("klaar ")) return false;
        venster = regel->mid(6).toUInt();
        return venster != 0;
    }

    std::optional<QByteArray> vraag(const QByteArray& opdracht) {
        proces_.write(opdracht + "\n");
        return leesRegel(10000);
    }

    std::string veld(int nummer) {
        auto antwoord = vraag("veld");
        if (!antwoord) return "<geen antwoord>";
        const auto delen = antwoord->split(' ');
        if (delen.size() != 3) return "<onleesbaar>";
        return delen[nummer] == "-" ? std::string() : QByteArray::fromBase64(delen[nummer]).toStdString();
    }

    struct Klembord {
        std::optional<std::string> tekst;
        bool beeld = false;
        bool tijdelijk = false;
        bool hint = false;
    };
    Klembord klembord() { return leesKlembord("klembord"); }
    // The clipboard as it was when a field last took Control+V, once "let-op-plakken" was asked (for the
    // program without --plakken).
    Klembord klembordBijPlakken() { return leesKlembord("klembord-bij-plakken"); }

    // The primary selection's text, none when empty or unreadable.
    std::optional<std::string> selectie() {
        auto antwoord = vraag("selectie");
        if (!antwoord || !antwoord->startsWith("selectie ") || antwoord->mid(9) == "-") return std::nullopt;
        return QByteArray::fromBase64(antwoord->mid(9)).toStdString();
    }

    qint64 pid() const { return proces_.processId(); }
    uint32_t venster = 0;

  private:
    Klembord leesKlembord(const QByteArray& opdracht) {
        Klembord k;
        auto antwoord = vraag(opdracht);
        if (!antwoord) return k;
        const auto delen = antwoord->split(' ');
        if (delen.size() != 5) return k;
        if (delen[1] != "-") k.tekst = QByteArray::fromBase64(delen[1]).toStdString();
        k.beeld = delen[2] == "beeld=1";
        k.tijdelijk = delen[3] == "tijdelijk=1";
        k.hint = delen[4] == "hint=1";
        return k;
    }

    std::optional<QByteArray> leesRegel(int ms) {
        if (!wachtOp([&] { return proces_.canReadLine() || proces_.state() == QProcess::NotRunning; }, ms))
            return std::nullopt;
        if (!proces_.canReadLine()) return std::nullopt;
        return proces_.readLine().trimmed();
    }

    QProcess proces_;
};

} // namespace zegwerk::app::test
