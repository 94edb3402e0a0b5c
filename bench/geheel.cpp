// What a dictation costs the whole application, seen from outside: the real program against a stand-in
// relay on 127.0.0.1, the sound server's virtual microphone fed in 10 ms blocks, the hold key pressed on
// the X server's own keyboard device and the text pasted into a second program's field. It reads the CPU
// time and wake-ups of the process and of its child (the encoder) from /proc/<pid>/stat and
// task/*/status while a recording runs with the bar shown, and its memory (smaps_rollup) at rest, after
// the first and after the last dictation, once with the renderer the program picks itself and once each
// with the software and the GL scene graph forced. The program's own choice runs twice: with a stand-in
// tray host on the session bus, as a user with a tray starts it (nothing open), and without, when it
// opens its settings window.
//
// The microphone hears two things in turn: a steady 440 Hz tone, and spoken Dutch (a recording made with
// espeak-ng when the benchmark was built, looped with short pauses), which is what a user dictates: its
// level changes all the time, so the waveform moves. Each is recorded ZEGWERK_BANK_HERHAAL times (default
// 3); the tables give the median with the range, and the load average of the machine at the time, since
// other work on the machine shows up in every figure.
//
// Needs a display, a keyring and a sound server: scripts/met-diensten build/release/bench/bench_geheel
// [dictations, default 100] [seconds of each measured recording, default 10; 60 for long dictations];
// ZEGWERK_BANK_APP names another build of the program to measure, ZEGWERK_BANK_PADEN the runs to make
// (default all), ZEGWERK_BANK_GELUID the sounds ("toon spraak", default both), ZEGWERK_BANK_RUST the
// seconds from the start to the figure at rest (default 40, after the first update check),
// ZEGWERK_BANK_KAART a folder for the whole smaps of each moment.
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

// Each thread of one process by its id: its name, its voluntary context switches (each one a wait that
// ended: a wake-up) and its CPU ticks.
struct Draad {
    std::string naam;
    long wissels = 0;
    long ticks = 0;
};
std::map<qint64, Draad> draden(qint64 pid) {
    std::map<qint64, Draad> uit;
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        Draad d;
        std::ifstream status(t.path() / "status");
        std::string sleutel;
        long waarde = 0;
        while (status >> sleutel) {
            if (sleutel == "Name:")
                status >> d.naam;
            else if (sleutel == "voluntary_ctxt_switches:" && status >> waarde)
                d.wissels = waarde;
        }
        std::ifstream stat(t.path() / "stat");
        std::string regel;
        std::getline(stat, regel);
        if (const auto haak = regel.rfind(')'); haak != std::string::npos) {
            std::istringstream rest(regel.substr(haak + 2));
            std::string veld;
            for (int i = 3; i <= 15 && rest >> veld; ++i)
                if (i == 14 || i == 15) d.ticks += std::stol(veld);
        }
        uit[std::stoll(t.path().filename().string())] = d;
    }
    return uit;
}

// The machine's load average over the last minute.
double belasting() {
    std::ifstream in("/proc/loadavg");
    double een = -1;
    in >> een;
    return een;
}

// What the program and its encoder did at one moment, to take differences of.
struct Stand {
    double t = 0;
    std::map<qint64, std::map<qint64, Draad>> processen; // pid → its threads
};
Stand stand(qint64 pid) {
    Stand s;
    s.t = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    for (qint64 p : metKinderen(pid))
        s.processen[p] = draden(p);
    return s;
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

// One measured recording: the key held for the given seconds with a sound playing.
struct Opnamemeting {
    std::string geluid;
    double cpu = 0; // program and encoder, % of one core
    double cpuProgramma = 0;
    double cpuKind = 0;  // the encoder
    double cpuHoofd = 0; // the program's main thread
    double wekken = 0;   // wake-ups per second of the program and its encoder
    double wekkenProgramma = 0;
    double wekkenHoofd = 0;
    double latentie = -1;  // key release to the first request at the relay, ms
    double belasting = -1; // load average at the end of the recording
    std::string draden;    // the busiest threads
};

Opnamemeting verschil(qint64 pid, const Stand& a, const Stand& b) {
    Opnamemeting m;
    const double dt = b.t - a.t;
    const double tik = double(sysconf(_SC_CLK_TCK));
    std::vector<std::tuple<double, double, std::string>> rij;
    for (const auto& [p, threads] : b.processen) {
        const auto oud = a.processen.find(p);
        for (const auto& [tid, d] : threads) {
            Draad van;
            if (oud != a.processen.end())
                if (auto w = oud->second.find(tid); w != oud->second.end()) van = w->second;
            const double cpu = 100.0 * double(d.ticks - van.ticks) / tik / dt;
            const double wek = double(d.wissels - van.wissels) / dt;
            m.cpu += cpu;
            m.wekken += wek;
            if (p == pid) {
                m.cpuProgramma += cpu;
                m.wekkenProgramma += wek;
            } else {
                m.cpuKind += cpu;
            }
            if (tid == pid) {
                m.cpuHoofd = cpu;
                m.wekkenHoofd = wek;
            }
            rij.emplace_back(cpu, wek, (p == pid ? "" : "kind:") + d.naam);
        }
    }
    std::sort(rij.rbegin(), rij.rend());
    char regel[160];
    for (std::size_t i = 0; i < std::min<std::size_t>(rij.size(), 5); ++i) {
        std::snprintf(regel, sizeof regel, "%s %.2f %% %.0f/s; ", std::get<2>(rij[i]).c_str(),
                      std::get<0>(rij[i]), std::get<1>(rij[i]));
        m.draden += regel;
    }
    return m;
}

struct Uitslag {
    std::string pad;
    std::string renderer;
    Geheugen rust, naEerste, naLaatste;
    std::optional<Geheugen> naSluiten; // at rest once the settings window that was open is closed
    int dictaten = 0;
    double cpuRust = -1;
    std::vector<Opnamemeting> opnames; // the long, measured recordings
    std::vector<double> latenties;     // key release to the first request at the relay, ms, short ones
    std::string eersteDictaat;         // what grew most from rest to after the first dictation
    std::string inRust;                // the largest resident mappings at rest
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
        // Ten minutes of each sound, fed into the sink the virtual microphone hears, in 10 ms blocks. It
        // must not end: an idle sink sleeps up to two seconds, and the microphone hears nothing meanwhile.
        geluiden_["toon"] = map_.path() + "/toon.wav";
        if (QProcess::execute("sox", {"-n", "-r", "16000", "-c", "1", "-b", "16", geluiden_["toon"], "synth",
                                      "600", "sine", "440", "vol", "0.2"}) != 0)
            return meld("sox kon geen toon maken");
        // The spoken sentences with a pause after them, as someone dictating breathes, over and over.
        if (std::string(ZEGWERK_BANK_SPRAAK).empty()) return meld("gebouwd zonder espeak-ng: geen spraak");
        geluiden_["spraak"] = map_.path() + "/spraak.wav";
        if (QProcess::execute("sox", {ZEGWERK_BANK_SPRAAK, "-r", "16000", "-c", "1", "-b", "16",
                                      geluiden_["spraak"], "pad", "0", "0.8", "repeat", "40"}) != 0)
            return meld("sox kon de gesproken tekst niet herhalen");
        return true;
    }

    // Plays `geluid` into the microphone from now on, in place of what played before.
    void speel(const std::string& geluid) {
        if (voeder_.state() != QProcess::NotRunning && speelt_ == geluid) return;
        stopVoeder();
        voeder_.setStandardOutputFile(QProcess::nullDevice());
        voeder_.setStandardErrorFile(QProcess::nullDevice());
        voeder_.start("paplay", {"--latency-msec=10", "-d", "stil", geluiden_.at(geluid)});
        voeder_.waitForStarted(5000);
        speelt_ = geluid;
        // The sound server takes a moment before the first blocks reach the microphone.
        wacht(300);
    }
    void stopVoeder() {
        if (voeder_.state() == QProcess::NotRunning) return;
        voeder_.kill();
        voeder_.waitForFinished(2000);
    }

    // `pad`: the renderer ("eigen": the program's choice); `systeemvak`: with a tray host, so the
    // program opens no window at start.
    Uitslag meet(const std::string& pad, bool systeemvak, int dictaten, int opnameSeconden,
                 const std::vector<std::string>& geluiden, int herhaal) {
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

        // The long dictations, measured once the bar is open and the microphone runs: each sound in
        // turn, `herhaal` times. The first of them is the first dictation for the memory figures.
        bool eerste = true;
        for (int r = 0; r < herhaal; ++r)
            for (const std::string& geluid : geluiden) {
                speel(geluid);
                const std::size_t voor = relay_->aantal();
                bord_->druk(XK_Alt_R);
                wacht(1500);
                const Stand a = stand(pid);
                wacht(opnameSeconden * 1000);
                const Stand b = stand(pid);
                Opnamemeting m = verschil(pid, a, b);
                m.geluid = geluid;
                m.belasting = belasting();
                m.latentie = los(voor);
                u.opnames.push_back(m);
                if (!wachtOp([&] { return relay_->aantal() >= voor + 2; }, 20000)) {
                    meld("een lang dictaat kwam niet aan");
                    stopVoeder();
                    stop();
                    return u;
                }
                wacht(2500);
                if (eerste) {
                    u.naEerste = geheugen(pid);
                    u.eersteDictaat = groei(rustKaart, perBestand(pid));
                    bewaarKaart(pid, u.pad + "-eerste");
                    eerste = false;
                }
                ++u.dictaten;
            }

        // Short dictations of speech, for the memory after many and the release-to-request time.
        const int langeDictaten = u.dictaten;
        for (int i = langeDictaten; i < dictaten; ++i) {
            speel(geluiden.back());
            const std::size_t n = relay_->aantal();
            bord_->druk(XK_Alt_R);
            wacht(1200);
            if (const double ms = los(n); ms >= 0) u.latenties.push_back(ms);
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
        stopVoeder();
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
    // Releases the hold key and waits, spinning, for the first request at the relay: the milliseconds
    // that took, or -1 when none came within five seconds.
    double los(std::size_t voor) {
        bord_->los(XK_Alt_R);
        const double t0 = seconden();
        std::size_t gezien = voor;
        while (seconden() - t0 < 5) {
            const std::size_t n = relay_->aantal();
            if (n > gezien) {
                const double t = seconden();
                // Another request (the update check) does not count.
                const auto verzoeken = relay_->verzoeken();
                for (std::size_t i = gezien; i < n && i < verzoeken.size(); ++i)
                    if (verzoeken[i].pad == "/v1/audio/transcriptions") return 1000 * (t - t0);
                gezien = n;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return -1;
    }

    bool meld(const std::string& tekst) {
        std::fprintf(stderr, "bench_geheel: %s\n", tekst.c_str());
        return false;
    }

    QString doelveldPad_;
    QTemporaryDir map_;
    std::map<std::string, QString> geluiden_; // sound → its file
    QProcess voeder_;                         // plays into the microphone
    std::string speelt_;
    std::optional<Toetsenbord> bord_;
    std::optional<StandInServer> relay_;
    StandInSysteemvak systeemvak_;
};

double mediaan(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// "median (lowest–highest)" of one figure over the recordings of one sound.
std::string spreiding(const std::vector<Opnamemeting>& ms, double Opnamemeting::*veld, const char* formaat) {
    std::vector<double> v;
    for (const auto& m : ms)
        v.push_back(m.*veld);
    if (v.empty()) return "-";
    char buf[96];
    const auto [laag, hoog] = std::minmax_element(v.begin(), v.end());
    char a[24], b[24], c[24];
    std::snprintf(a, sizeof a, formaat, mediaan(v));
    std::snprintf(b, sizeof b, formaat, *laag);
    std::snprintf(c, sizeof c, formaat, *hoog);
    if (v.size() == 1)
        std::snprintf(buf, sizeof buf, "%s", a);
    else
        std::snprintf(buf, sizeof buf, "%s (%s-%s)", a, b, c);
    return buf;
}

void toonOpnames(const Uitslag& u, const std::vector<std::string>& geluiden) {
    for (const std::string& geluid : geluiden) {
        std::vector<Opnamemeting> ms;
        for (const auto& m : u.opnames)
            if (m.geluid == geluid) ms.push_back(m);
        if (ms.empty()) continue;
        std::printf("%-9s %-6s %2zu | %-17s | %-16s | %-16s | %-16s | %-13s | %-13s | %-19s | %s\n",
                    u.pad.c_str(), geluid.c_str(), ms.size(),
                    spreiding(ms, &Opnamemeting::cpu, "%.2f").c_str(),
                    spreiding(ms, &Opnamemeting::cpuProgramma, "%.2f").c_str(),
                    spreiding(ms, &Opnamemeting::cpuKind, "%.2f").c_str(),
                    spreiding(ms, &Opnamemeting::cpuHoofd, "%.2f").c_str(),
                    spreiding(ms, &Opnamemeting::wekkenProgramma, "%.0f").c_str(),
                    spreiding(ms, &Opnamemeting::wekkenHoofd, "%.0f").c_str(),
                    spreiding(ms, &Opnamemeting::latentie, "%.1f").c_str(),
                    spreiding(ms, &Opnamemeting::belasting, "%.1f").c_str());
    }
}

void toonGeheugen(const Uitslag& u) {
    auto mb = [](long kb) { return double(kb) / 1024; };
    std::printf("%-9s | %5.2f %% | %5.1f / %5.1f | %5.1f / %5.1f | %5.1f / %5.1f | %3d | %5.1f ms\n",
                u.pad.c_str(), u.cpuRust, mb(u.rust.rssKb), mb(u.rust.pssKb), mb(u.naEerste.rssKb),
                mb(u.naEerste.pssKb), mb(u.naLaatste.rssKb), mb(u.naLaatste.pssKb), u.dictaten,
                mediaan(u.latenties));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int dictaten = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int opname = argc > 2 ? std::max(2, std::atoi(argv[2])) : 10;
    const int herhaal = qEnvironmentVariableIsEmpty("ZEGWERK_BANK_HERHAAL")
                            ? 3
                            : std::max(1, qEnvironmentVariableIntValue("ZEGWERK_BANK_HERHAAL"));
    std::vector<std::string> geluiden;
    for (const QString& g :
         qEnvironmentVariable("ZEGWERK_BANK_GELUID", "toon spraak").split(' ', Qt::SkipEmptyParts))
        if (g == "toon" || g == "spraak") geluiden.push_back(g.toStdString());
    if (geluiden.empty()) geluiden = {"toon", "spraak"};
    Bank bank(ZEGWERK_DOELVELD);
    if (!bank.bereidVoor()) return 1;
    const double belastingBegin = belasting();
    // ZEGWERK_BANK_PADEN: only the runs named, e.g. "eigen+vak eigen".
    const QStringList paden = qEnvironmentVariable("ZEGWERK_BANK_PADEN").split(' ', Qt::SkipEmptyParts);
    auto kies = [&](const char* naam) { return paden.isEmpty() || paden.contains(naam); };
    std::vector<Uitslag> uitslagen;
    if (kies("eigen+vak")) uitslagen.push_back(bank.meet("eigen", true, dictaten, opname, geluiden, herhaal));
    if (kies("eigen")) uitslagen.push_back(bank.meet("eigen", false, dictaten, opname, geluiden, herhaal));
    if (kies("software"))
        uitslagen.push_back(bank.meet("software", false, std::min(dictaten, 10), opname, geluiden, 1));
    if (kies("GL")) uitslagen.push_back(bank.meet("GL", false, std::min(dictaten, 10), opname, geluiden, 1));
    SecretServiceSleutelkluis().wisToegang();

    std::printf("\n%ld cores; load average (1 min) %.1f at the start, %.1f at the end. Figures from a loaded "
                "machine are high: compare with the load column.\n",
                sysconf(_SC_NPROCESSORS_ONLN), belastingBegin, belasting());
    std::printf(
        "\nWhile recording: %d s of a held key with the bar shown, from 1.5 s after the key went down. CPU "
        "in %% "
        "of one core (goal: total at most 2 %% with speech); wake-ups are voluntary context switches per "
        "second; release->relay is the key's release to the first request at the relay (goal: at most "
        "15 ms). Median (lowest-highest) of n recordings.\n",
        opname);
    std::printf("%-9s %-6s %2s | %-17s | %-16s | %-16s | %-16s | %-13s | %-13s | %-19s | %s\n", "path",
                "sound", "n", "CPU total %", "program %", "encoder %", "main thread %", "wakes/s prog",
                "wakes/s main", "release->relay ms", "load");
    int fouten = 0;
    for (const auto& u : uitslagen) {
        if (!u.gelukt) ++fouten;
        toonOpnames(u, geluiden);
    }
    for (const auto& u : uitslagen)
        for (const auto& m : u.opnames)
            std::printf("%s %s busiest threads (CPU %%, wake-ups/s): %s\n", u.pad.c_str(), m.geluid.c_str(),
                        m.draden.c_str());

    std::printf("\nAt rest and over %d dictations (the long ones above and short ones of 1.2 s of speech):\n",
                dictaten);
    std::printf("path      | CPU rest | RSS / PSS rest MB | after 1st MB  | after last MB | n   | "
                "release->relay (short)\n");
    for (const auto& u : uitslagen)
        toonGeheugen(u);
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
