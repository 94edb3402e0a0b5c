// What a dictation costs the whole application, seen from outside: the real program against a stand-in
// relay on 127.0.0.1, the sound server's virtual microphone fed with a tone in 10 ms blocks, the hold key
// pressed on the X server's own keyboard device and the text pasted into a second program's field. It
// reads the CPU time and wake-ups of the process and its children (the encoder) from /proc/<pid>/stat
// and task/*/status while a recording runs with the bar shown, and its memory (smaps_rollup) at rest, after
// the first and after the last dictation, once with the renderer the program picks itself and once each with
// the software and the GL scene graph forced. The program's own choice runs twice: with a stand-in tray host
// on the session bus, as a user with a tray starts it (nothing open), and without, when it opens its settings
// window.
//
// Needs a display, a keyring and a sound server: scripts/met-diensten build/release/bench/bench_geheel
// [dictations, default 100] [seconds of recording for the CPU figure, default 10]; ZEGWERK_BANK_APP names
// another build of the program to measure, ZEGWERK_BANK_PADEN the runs to make (default all),
// ZEGWERK_BANK_RUST the seconds from the start to the figure at rest (default 40, after the first update
// check), ZEGWERK_BANK_KAART a folder for the whole smaps of each moment.
#include "Opslag/GedeeldeOpslag.h"
#include "Opslag/StandaardOpslag.h"
#include "Opslag/Toestemming.h"
#include "geheel/Dictaatantwoord.h"
#include "linux/SecretServiceSleutelkluis.h"
#include "netwerk/StandInServer.h"
#include "plakker/Doelveld.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "Toetsenbord.h"

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zegwerk;
using namespace zegwerk::app;
using namespace zegwerk::app::test;
using zegwerk::test::StandInServer;

namespace {

const std::string token = "bank-toegang-7c2e";

struct Geheugen {
    long rssKb = 0, pssKb = 0;
    long priveKb = 0; // pages no other process maps: what the program alone costs
};

Geheugen geheugen(qint64 pid) {
    Geheugen g;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string sleutel;
    long waarde = 0;
    std::string eenheid;
    while (in >> sleutel) {
        if (sleutel == "Rss:" && in >> waarde >> eenheid)
            g.rssKb = waarde;
        else if (sleutel == "Pss:" && in >> waarde >> eenheid)
            g.pssKb = waarde;
        else if ((sleutel == "Private_Clean:" || sleutel == "Private_Dirty:") && in >> waarde >> eenheid)
            g.priveKb += waarde;
        else
            in.ignore(1 << 12, '\n');
    }
    return g;
}

// Resident kB per mapped file (anonymous memory under its kind), to see what a dictation loads.
std::map<std::string, long> perBestand(qint64 pid) {
    std::map<std::string, long> uit;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::string regel, huidig = "[anoniem]";
    while (std::getline(in, regel)) {
        if (regel.rfind("Rss:", 0) == 0) {
            uit[huidig] += std::stol(regel.substr(4));
            continue;
        }
        // A mapping's first line: address range, permissions, offset, device, inode, path.
        const auto streep = regel.find('-');
        if (streep == std::string::npos || streep > 16 || regel.find(':') < streep) continue;
        std::istringstream delen(regel);
        std::string bereik, rechten, verschuiving, apparaat, inode, pad;
        delen >> bereik >> rechten >> verschuiving >> apparaat >> inode;
        std::getline(delen >> std::ws, pad);
        huidig = pad.empty() ? "[anoniem]" : pad;
    }
    return uit;
}

std::string groei(const std::map<std::string, long>& voor, const std::map<std::string, long>& na) {
    std::vector<std::pair<long, std::string>> rij;
    for (const auto& [pad, kb] : na) {
        const long d = kb - (voor.contains(pad) ? voor.at(pad) : 0);
        if (d > 0) rij.emplace_back(d, pad.substr(pad.rfind('/') + 1));
    }
    std::sort(rij.rbegin(), rij.rend());
    std::string uit;
    for (std::size_t i = 0; i < std::min<std::size_t>(rij.size(), 8); ++i)
        uit += rij[i].second + " +" + std::to_string(rij[i].first / 1024) + "." +
               std::to_string(rij[i].first % 1024 * 10 / 1024) + " MB; ";
    return uit;
}

// The process and its children (the encoder runs in one while a recording is written): their cost is
// the program's.
std::vector<qint64> metKinderen(qint64 pid) {
    std::vector<qint64> uit{pid};
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(t.path() / "children");
        qint64 kind = 0;
        while (in >> kind)
            uit.push_back(kind);
    }
    return uit;
}

// User plus system time of one process, in seconds.
double eigenCpuTijd(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string regel;
    std::getline(in, regel);
    const auto haak = regel.rfind(')');
    if (haak == std::string::npos) return 0;
    std::istringstream rest(regel.substr(haak + 2));
    std::string veld;
    // After the name: state (3) … utime (14), stime (15).
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> veld; ++i) {
        if (i == 14) utime = std::stoul(veld);
        if (i == 15) stime = std::stoul(veld);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// User plus system time of the process and its children, in seconds.
double cpuTijd(qint64 pid) {
    double t = 0;
    for (qint64 p : metKinderen(pid))
        t += eigenCpuTijd(p);
    return t;
}

// Voluntary context switches of every thread: each one is a wait that ended, a wake-up.
long wissels(qint64 pid) {
    long n = 0;
    std::error_code ec;
    for (qint64 p : metKinderen(pid))
        for (const auto& t :
             std::filesystem::directory_iterator("/proc/" + std::to_string(p) + "/task", ec)) {
            std::ifstream in(t.path() / "status");
            std::string sleutel;
            long waarde = 0;
            while (in >> sleutel)
                if (sleutel == "voluntary_ctxt_switches:" && in >> waarde) n += waarde;
        }
    return n;
}

// Per thread (by name): context switches and CPU ticks, to see where the process spends them.
std::map<std::string, std::pair<long, long>> perDraad(qint64 pid) {
    std::map<std::string, std::pair<long, long>> uit;
    std::error_code ec;
    for (qint64 p : metKinderen(pid))
        for (const auto& t :
             std::filesystem::directory_iterator("/proc/" + std::to_string(p) + "/task", ec)) {
            std::ifstream status(t.path() / "status");
            std::string sleutel, naam;
            long waarde = 0, n = 0;
            while (status >> sleutel) {
                if (sleutel == "Name:")
                    status >> naam;
                else if (sleutel == "voluntary_ctxt_switches:" && status >> waarde)
                    n += waarde;
            }
            std::ifstream stat(t.path() / "stat");
            std::string regel;
            std::getline(stat, regel);
            long ticks = 0;
            if (const auto haak = regel.rfind(')'); haak != std::string::npos) {
                std::istringstream rest(regel.substr(haak + 2));
                std::string veld;
                for (int i = 3; i <= 15 && rest >> veld; ++i)
                    if (i == 14 || i == 15) ticks += std::stol(veld);
            }
            auto& d = uit[naam];
            d.first += n;
            d.second += ticks;
        }
    return uit;
}

// The largest resident mappings, to see what rest costs.
std::string grootste(const std::map<std::string, long>& kaart, std::size_t n) {
    std::vector<std::pair<long, std::string>> rij;
    for (const auto& [pad, kb] : kaart)
        rij.emplace_back(kb, pad.substr(pad.rfind('/') + 1));
    std::sort(rij.rbegin(), rij.rend());
    std::string uit;
    for (std::size_t i = 0; i < std::min(rij.size(), n); ++i)
        uit += rij[i].second + " " + std::to_string(rij[i].first / 1024) + "." +
               std::to_string(rij[i].first % 1024 * 10 / 1024) + "; ";
    return uit;
}

// A tray host as a desktop panel offers one: the watcher's name on the session bus, taking the items
// that register. Qt's tray icon asks only whether the name is owned.
class StandInSysteemvak : public QDBusVirtualObject {
  public:
    static constexpr const char* dienst = "org.kde.StatusNotifierWatcher";

    bool aan() {
        auto bus = QDBusConnection::sessionBus();
        if (!geregistreerd_ && !(geregistreerd_ = bus.registerVirtualObject("/StatusNotifierWatcher", this)))
            return false;
        return bus.registerService(dienst);
    }
    void uit() { QDBusConnection::sessionBus().unregisterService(dienst); }

    QString introspect(const QString&) const override {
        return "<interface name=\"org.kde.StatusNotifierWatcher\">"
               "<method name=\"RegisterStatusNotifierItem\"><arg type=\"s\" direction=\"in\"/></method>"
               "<method name=\"RegisterStatusNotifierHost\"><arg type=\"s\" direction=\"in\"/></method>"
               "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
               "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
               "</interface>";
    }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        if (m.member() == "RegisterStatusNotifierItem" || m.member() == "RegisterStatusNotifierHost") {
            bus.send(m.createReply());
            return true;
        }
        if (m.interface() == "org.freedesktop.DBus.Properties" && m.member() == "Get" &&
            m.arguments().size() == 2) {
            const QString naam = m.arguments().at(1).toString();
            const QVariant waarde = naam == "IsStatusNotifierHostRegistered" ? QVariant(true)
                                    : naam == "ProtocolVersion"              ? QVariant(0)
                                                                             : QVariant();
            bus.send(waarde.isValid() ? m.createReply(QVariant::fromValue(QDBusVariant(waarde)))
                                      : m.createErrorReply(QDBusError::UnknownProperty, naam));
            return true;
        }
        return false;
    }

  private:
    bool geregistreerd_ = false;
};

// The whole smaps of a moment, kept in ZEGWERK_BANK_KAART when set, to read by hand.
void bewaarKaart(qint64 pid, const std::string& naam) {
    if (qEnvironmentVariableIsEmpty("ZEGWERK_BANK_KAART")) return;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::ofstream uit(qEnvironmentVariable("ZEGWERK_BANK_KAART").toStdString() + "/" + naam + ".smaps");
    uit << in.rdbuf();
}

// Asks every shown top-level window titled `titel` to close, as a window manager's close button does.
int sluitVenster(Display* dpy, const char* titel) {
    Window wortel = 0, ouder = 0, *kinderen = nullptr;
    unsigned n = 0;
    int gesloten = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &wortel, &ouder, &kinderen, &n)) return 0;
    const Atom protocollen = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom sluit = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        char* naam = nullptr;
        if (!XGetWindowAttributes(dpy, kinderen[i], &a) || a.map_state != IsViewable) continue;
        if (XFetchName(dpy, kinderen[i], &naam) && naam) {
            if (std::string(naam) == titel) {
                XEvent e{};
                e.xclient.type = ClientMessage;
                e.xclient.window = kinderen[i];
                e.xclient.message_type = protocollen;
                e.xclient.format = 32;
                e.xclient.data.l[0] = long(sluit);
                e.xclient.data.l[1] = CurrentTime;
                XSendEvent(dpy, kinderen[i], False, NoEventMask, &e);
                ++gesloten;
            }
            XFree(naam);
        }
    }
    if (kinderen) XFree(kinderen);
    XSync(dpy, False);
    return gesloten;
}

double seconden() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Uitslag {
    std::string pad;
    std::string renderer;
    Geheugen rust, naEerste, naLaatste;
    std::optional<Geheugen> naSluiten; // at rest once the settings window that was open is closed
    int dictaten = 0;
    double cpuOpname = -1, cpuRust = -1;
    double wekkenOpname = -1;
    std::vector<double> latenties; // key release to the first request at the relay, ms
    std::string draden;            // the busiest threads while recording
    std::string eersteDictaat;     // what grew most from rest to after the first dictation
    std::string inRust;            // the largest resident mappings at rest
    bool gelukt = false;
};

class Bank {
  public:
    explicit Bank(QString doelveld) : doelveldPad_(std::move(doelveld)) {}

    bool bereidVoor() {
        if (QGuiApplication::platformName() != "xcb")
            return meld("geen X-display (draai onder scripts/met-diensten)");
        if (!QDBusConnection::sessionBus().isConnected() || !SecretServiceSleutelkluis::beschikbaar())
            return meld("geen Secret Service (draai onder scripts/met-diensten)");
        if (QProcess::execute("pactl", {"info"}) != 0) return meld("geen geluidsserver");
        bord_.emplace();
        if (!bord_->open()) return meld("X11 zonder XTest of XInput");
        SecretServiceSleutelkluis().bewaarToegang(token);
        relay_.emplace();
        antwoordDictaat(*relay_);
        // A tone of ten minutes, fed into the sink the virtual microphone hears, in 10 ms blocks. It must
        // not end: an idle sink sleeps up to two seconds, and the microphone hears nothing meanwhile.
        toon_ = map_.path() + "/toon.wav";
        return QProcess::execute("sox", {"-n", "-r", "16000", "-c", "1", "-b", "16", toon_, "synth", "600",
                                         "sine", "440", "vol", "0.2"}) == 0 ||
               meld("sox kon geen toon maken");
    }

    // `pad`: the renderer ("eigen": the program's choice); `systeemvak`: with a tray host, so the
    // program opens no window at start.
    Uitslag meet(const std::string& pad, bool systeemvak, int dictaten, int opnameSeconden) {
        Uitslag u;
        u.pad = pad + (systeemvak ? "+vak" : "");
        if (systeemvak ? !systeemvak_.aan() : (systeemvak_.uit(), false)) {
            meld("geen stand-in systeemvak op de sessiebus");
            return u;
        }
        QTemporaryDir thuis;
        const auto bestand = std::filesystem::path(thuis.path().toStdString()) / "config" / "zegwerk" /
                             "design.korbelin.zegwerk.json";
        std::filesystem::create_directories(bestand.parent_path());
        auto standaard = std::make_shared<BestandStandaardOpslag>(bestand);
        standaard->zet("mac.instellingen", Gegevens{R"({"houdToets":"rechterOption"})"});
        GedeeldeOpslag opslag(standaard);
        opslag.schrijfCloudToestemming(
            CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, Datum::nu()));
        auto heeftRegel = [&](const std::string& begin) {
            for (const auto& r : GedeeldeOpslag(std::make_shared<BestandStandaardOpslag>(bestand)).logboek())
                if (r.tekst.rfind(begin, 0) == 0) return true;
            return false;
        };

        QProcess app;
        auto omgeving = QProcessEnvironment::systemEnvironment();
        omgeving.insert("ZEGWERK_SERVER", QString::fromStdString(relay_->adres()));
        omgeving.insert("XDG_CONFIG_HOME", thuis.path() + "/config");
        omgeving.insert("QT_QPA_PLATFORM", "xcb");
        omgeving.remove("QT_QUICK_BACKEND");
        omgeving.remove("QSG_RHI_BACKEND");
        if (pad == "software") omgeving.insert("QT_QUICK_BACKEND", "software");
        if (pad == "GL") omgeving.insert("QSG_RHI_BACKEND", "opengl");
        omgeving.insert("QSG_INFO", "1");
        app.setProcessEnvironment(omgeving);
        // The scene graph's report of the renderer it uses goes to a file: a pipe nobody reads fills up.
        const QString foutBestand = thuis.path() + "/stderr.txt";
        app.setStandardOutputFile(QProcess::nullDevice());
        app.setStandardErrorFile(foutBestand);
        // Another build of the program (an older one, to compare) through ZEGWERK_BANK_APP.
        const QString programma = qEnvironmentVariableIsEmpty("ZEGWERK_BANK_APP")
                                      ? QString(ZEGWERK_APP)
                                      : qEnvironmentVariable("ZEGWERK_BANK_APP");
        const double gestart = seconden();
        app.start(programma, {});
        if (!app.waitForStarted(10000)) return u;
        const qint64 pid = app.processId();
        auto stop = [&] {
            app.terminate();
            if (!wachtOp([&] { return app.state() == QProcess::NotRunning; }, 10000)) {
                app.kill();
                app.waitForFinished(2000);
            }
        };
        if (!wachtOp([&] { return heeftRegel("Houdtoets actief via "); }, 20000)) {
            meld("de toepassing luistert niet naar de houdtoets");
            stop();
            return u;
        }
        std::optional<Doelveld> doel;
        doel.emplace();
        if (!doel->start()) {
            meld("het tweede programma start niet");
            stop();
            return u;
        }
        // Rest once the start-up work is done: the first update check, half a minute after the start,
        // brings in the transport and TLS, which every dictation needs anyway.
        // ZEGWERK_BANK_RUST: seconds from the start to rest, 40 unless given.
        const int rustNa = qEnvironmentVariableIsEmpty("ZEGWERK_BANK_RUST")
                               ? 40
                               : qEnvironmentVariableIntValue("ZEGWERK_BANK_RUST");
        wacht(std::max(4000, int(1000 * (rustNa - (seconden() - gestart)))));
        u.rust = geheugen(pid);
        const auto rustKaart = perBestand(pid);
        u.inRust = grootste(rustKaart, 10);
        bewaarKaart(pid, u.pad + "-rust");
        if (!systeemvak) {
            if (sluitVenster(bord_->dpy(), "Zegwerk") == 1) {
                wacht(3000);
                u.naSluiten = geheugen(pid);
                bewaarKaart(pid, u.pad + "-gesloten");
            } else {
                meld("geen instellingenvenster om te sluiten");
            }
        }
        {
            const double c0 = cpuTijd(pid), t0 = seconden();
            wacht(5000);
            u.cpuRust = 100 * (cpuTijd(pid) - c0) / (seconden() - t0);
        }

        QProcess voeder;
        voeder.setStandardOutputFile(QProcess::nullDevice());
        voeder.setStandardErrorFile(QProcess::nullDevice());
        voeder.start("paplay", {"--latency-msec=10", "-d", "stil", toon_});
        voeder.waitForStarted(5000);

        // The first dictation, long, with the CPU measured once the bar is open and the microphone runs.
        const std::size_t voor = relay_->aantal();
        bord_->druk(XK_Alt_R);
        wacht(1500);
        {
            const double c0 = cpuTijd(pid), t0 = seconden();
            const long w0 = wissels(pid);
            const auto d0 = perDraad(pid);
            wacht(opnameSeconden * 1000);
            const double dt = seconden() - t0;
            u.cpuOpname = 100 * (cpuTijd(pid) - c0) / dt;
            u.wekkenOpname = double(wissels(pid) - w0) / dt;
            std::vector<std::tuple<double, double, std::string>> rij;
            for (const auto& [naam, d] : perDraad(pid)) {
                const auto oud = d0.contains(naam) ? d0.at(naam) : std::pair<long, long>{0, 0};
                rij.emplace_back(100.0 * double(d.second - oud.second) / double(sysconf(_SC_CLK_TCK)) / dt,
                                 double(d.first - oud.first) / dt, naam);
            }
            std::sort(rij.rbegin(), rij.rend());
            char regel[160];
            for (std::size_t i = 0; i < std::min<std::size_t>(rij.size(), 5); ++i) {
                std::snprintf(regel, sizeof regel, "%s %.1f %% %.0f/s; ", std::get<2>(rij[i]).c_str(),
                              std::get<0>(rij[i]), std::get<1>(rij[i]));
                u.draden += regel;
            }
        }
        los(u, voor);
        if (!wachtOp([&] { return relay_->aantal() >= voor + 2; }, 20000)) {
            meld("het eerste dictaat kwam niet aan");
            stop();
            return u;
        }
        wacht(2500);
        u.naEerste = geheugen(pid);
        u.eersteDictaat = groei(rustKaart, perBestand(pid));
        bewaarKaart(pid, u.pad + "-eerste");
        u.dictaten = 1;

        for (int i = 1; i < dictaten; ++i) {
            // Should the tone have ended all the same.
            if (voeder.state() == QProcess::NotRunning) {
                voeder.start("paplay", {"--latency-msec=10", "-d", "stil", toon_});
                voeder.waitForStarted(5000);
            }
            const std::size_t n = relay_->aantal();
            bord_->druk(XK_Alt_R);
            wacht(1200);
            los(u, n);
            if (!wachtOp([&] { return relay_->aantal() >= n + 2; }, 20000)) {
                meld("dictaat " + std::to_string(i + 1) + " kwam niet aan; het logboek eindigt met:");
                // The log holds no dictated text.
                const auto regels =
                    GedeeldeOpslag(std::make_shared<BestandStandaardOpslag>(bestand)).logboek();
                for (std::size_t r = regels.size() > 6 ? regels.size() - 6 : 0; r < regels.size(); ++r)
                    meld("  " + regels[r].tekst);
                break;
            }
            // The paste and the clipboard's return.
            wacht(900);
            u.dictaten = i + 1;
        }
        wacht(2000);
        u.naLaatste = geheugen(pid);
        bewaarKaart(pid, u.pad + "-laatste");
        voeder.kill();
        voeder.waitForFinished(2000);
        stop();
        std::ifstream fouten(foutBestand.toStdString());
        for (std::string r; std::getline(fouten, r);)
            if (r.find("RENDERER") != std::string::npos || r.find("Using sg") != std::string::npos ||
                r.find("software") != std::string::npos)
                u.renderer += r + "; ";
        u.gelukt = true;
        return u;
    }

  private:
    // Releases the hold key and waits, spinning, for the first request at the relay.
    void los(Uitslag& u, std::size_t voor) {
        bord_->los(XK_Alt_R);
        const double t0 = seconden();
        while (relay_->aantal() <= voor && seconden() - t0 < 5)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (relay_->aantal() > voor) u.latenties.push_back(1000 * (seconden() - t0));
    }

    bool meld(const std::string& tekst) {
        std::fprintf(stderr, "bench_geheel: %s\n", tekst.c_str());
        return false;
    }

    QString doelveldPad_;
    QTemporaryDir map_;
    QString toon_;
    std::optional<Toetsenbord> bord_;
    std::optional<StandInServer> relay_;
    StandInSysteemvak systeemvak_;
};

double mediaan(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void toon(const Uitslag& u) {
    auto mb = [](long kb) { return double(kb) / 1024; };
    std::printf("%-9s | %5.1f %% | %5.1f %% | %6.0f | %5.1f / %5.1f | %5.1f / %5.1f | %5.1f / %5.1f | %3d | "
                "%5.1f ms\n",
                u.pad.c_str(), u.cpuOpname, u.cpuRust, u.wekkenOpname, mb(u.rust.rssKb), mb(u.rust.pssKb),
                mb(u.naEerste.rssKb), mb(u.naEerste.pssKb), mb(u.naLaatste.rssKb), mb(u.naLaatste.pssKb),
                u.dictaten, mediaan(u.latenties));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int dictaten = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int opname = argc > 2 ? std::max(2, std::atoi(argv[2])) : 10;
    Bank bank(ZEGWERK_DOELVELD);
    if (!bank.bereidVoor()) return 1;
    // ZEGWERK_BANK_PADEN: only the runs named, e.g. "eigen+vak eigen".
    const QStringList paden = qEnvironmentVariable("ZEGWERK_BANK_PADEN").split(' ', Qt::SkipEmptyParts);
    auto kies = [&](const char* naam) { return paden.isEmpty() || paden.contains(naam); };
    std::vector<Uitslag> uitslagen;
    if (kies("eigen+vak")) uitslagen.push_back(bank.meet("eigen", true, dictaten, opname));
    if (kies("eigen")) uitslagen.push_back(bank.meet("eigen", false, dictaten, opname));
    if (kies("software")) uitslagen.push_back(bank.meet("software", false, std::min(dictaten, 10), opname));
    if (kies("GL")) uitslagen.push_back(bank.meet("GL", false, std::min(dictaten, 10), opname));
    SecretServiceSleutelkluis().wisToegang();

    std::printf(
        "\npath      | CPU rec | CPU rest | wakes/s | RSS / PSS rest MB | after 1st MB  | after last MB "
        "| n   | release->relay\n");
    int fouten = 0;
    for (const auto& u : uitslagen) {
        if (!u.gelukt) ++fouten;
        toon(u);
    }
    for (const auto& u : uitslagen)
        std::printf("%s threads while recording (CPU, wake-ups): %s\n", u.pad.c_str(), u.draden.c_str());
    for (const auto& u : uitslagen)
        std::printf(
            "%s private (no other process maps them) MB: rest %.1f, after 1st %.1f, after last %.1f\n",
            u.pad.c_str(), double(u.rust.priveKb) / 1024, double(u.naEerste.priveKb) / 1024,
            double(u.naLaatste.priveKb) / 1024);
    for (const auto& u : uitslagen)
        if (u.naSluiten)
            std::printf("%s at rest after closing the settings window: RSS / PSS %.1f / %.1f MB\n",
                        u.pad.c_str(), double(u.naSluiten->rssKb) / 1024, double(u.naSluiten->pssKb) / 1024);
    for (const auto& u : uitslagen)
        std::printf("%s largest at rest (MB): %s\n", u.pad.c_str(), u.inRust.c_str());
    for (const auto& u : uitslagen)
        std::printf("%s grew at the first dictation: %s\n", u.pad.c_str(), u.eersteDictaat.c_str());
    for (const auto& u : uitslagen)
        if (!u.renderer.empty()) std::printf("%s: %s\n", u.pad.c_str(), u.renderer.substr(0, 300).c_str());
    return fouten ? 1 : 0;
}
