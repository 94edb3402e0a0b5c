// Whole dictations through the real application: the program started with ZEGWERK_SERVER pointing at a
// stand-in relay on 127.0.0.1, its access token in the session's Secret Service, the microphone from the
// sound server's virtual source, the hold key pressed on the server's keyboard device and the text pasted
// into a second program's field. Needs scripts/met-diensten (X display, sound server, keyring); skips
// without. Dictated text and the token are compared, never printed.
#include "Opslag/GedeeldeOpslag.h"
#include "Opslag/StandaardOpslag.h"
#include "Opslag/Toestemming.h"
#include "geheel/Dictaatantwoord.h"
#include "linux/SecretServiceSleutelkluis.h"
#include "netwerk/StandInServer.h"
#include "plakker/Doelveld.h"
#include "platform/StatusNotifier.h"
#include "platform/X11Toegang.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PriveBus.h"
#include "Toetsenbord.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace zegwerk;
using namespace zegwerk::app;
using namespace zegwerk::app::test;
using zegwerk::test::GeplandAntwoord;
using zegwerk::test::StandInServer;

namespace {

const std::string token = "proef-toegang-4d1f";
// Stands in for the desktop's notification service on the session bus.
class Meldingsdienst : public QDBusVirtualObject {
  public:
    std::vector<std::pair<QString, QString>> ontvangen; // title and body
    bool handleMessage(const QDBusMessage& bericht, const QDBusConnection& verbinding) override {
        if (bericht.member() != QLatin1String("Notify")) return false;
        const QList<QVariant> a = bericht.arguments();
        if (a.size() != 8) return false;
        ontvangen.emplace_back(a[3].toString(), a[4].toString());
        verbinding.send(bericht.createReply(QVariant::fromValue(1u)));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

bool geluidsserver() {
    QProcess pactl;
    pactl.setStandardOutputFile(QProcess::nullDevice());
    pactl.setStandardErrorFile(QProcess::nullDevice());
    pactl.start("pactl", {"info"});
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

// A child process of `ouder` running the program `naam`; 0 when there is none.
pid_t kindMetNaam(pid_t ouder, const std::string& naam) {
    std::error_code ec;
    for (const auto& t :
         std::filesystem::directory_iterator("/proc/" + std::to_string(ouder) + "/task", ec)) {
        std::ifstream kinderen(t.path() / "children");
        for (pid_t kind = 0; kinderen >> kind;) {
            std::ifstream comm("/proc/" + std::to_string(kind) + "/comm");
            std::string gelezen;
            if (std::getline(comm, gelezen) && gelezen == naam) return kind;
        }
    }
    return 0;
}

// Whether the process has a library whose file name begins with `naam` mapped.
bool heeftGeladen(pid_t pid, const std::string& naam) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string regel; std::getline(maps, regel);)
        if (regel.find("/" + naam) != std::string::npos) return true;
    return false;
}

bool startVergrendeldeSleutelbos(proef::PriveBus& bus);

class Geheel : public ::testing::Test {
  protected:
    QTemporaryDir thuis;
    std::filesystem::path bestand; // the application's defaults file
    std::optional<StandInServer> relay;
    std::optional<Toetsenbord> bord;
    std::optional<X11Toegang> toegang;
    std::optional<Doelveld> doelveld;
    std::optional<DesktopPlakDoel> doel;
    QProcess app;
    Meldingsdienst meldingen;
    bool meldingsdienst = false;

    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "no X display (run under scripts/met-diensten)";
        if (!QDBusConnection::sessionBus().isConnected() || !SecretServiceSleutelkluis::beschikbaar())
            GTEST_SKIP() << "no Secret Service (run under scripts/met-diensten)";
        if (!geluidsserver()) GTEST_SKIP() << "no sound server (run under scripts/met-diensten)";
        bord.emplace();
        toegang.emplace();
        ASSERT_TRUE(bord->open() && toegang->vertrouwd()) << "X11 without XTest or XInput";

        SecretServiceSleutelkluis().bewaarToegang(token);
        relay.emplace();
        ASSERT_TRUE(thuis.isValid());
        bestand = std::filesystem::path(thuis.path().toStdString()) / "config" / "zegwerk" /
                  "design.korbelin.zegwerk.json";
        std::filesystem::create_directories(bestand.parent_path());
        // The right Option key (Alt_R on X11) is the hold key.
        std::make_shared<BestandStandaardOpslag>(bestand)->zet("mac.instellingen",
                                                               Gegevens{R"({"houdToets":"rechterOption"})"});
        // The daily look for updates would ask the stand-in relay for its feed half a minute in.
        ASSERT_TRUE(opslag().schrijfAutomatischZoeken(false));

        QDBusConnection dienstBus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "geheel-meldingen");
        meldingsdienst = dienstBus.registerService("org.freedesktop.Notifications") &&
                         dienstBus.registerVirtualObject("/org/freedesktop/Notifications", &meldingen);
    }

    void TearDown() override {
        stopApp();
        doelveld.reset();
        if (meldingsdienst) {
            QDBusConnection dienstBus("geheel-meldingen");
            dienstBus.unregisterObject("/org/freedesktop/Notifications");
            dienstBus.unregisterService("org.freedesktop.Notifications");
        }
        QDBusConnection::disconnectFromBus("geheel-meldingen");
        if (SecretServiceSleutelkluis::beschikbaar()) SecretServiceSleutelkluis().wisToegang();
    }

    GedeeldeOpslag opslag() const {
        return GedeeldeOpslag(std::make_shared<BestandStandaardOpslag>(bestand));
    }

    void geefToestemming() {
        opslag().schrijfCloudToestemming(
            CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, Datum::nu()));
    }

    std::vector<std::string> logboek() const {
        std::vector<std::string> uit;
        for (const auto& r : opslag().logboek())
            uit.push_back(r.tekst);
        return uit;
    }
    bool heeftRegel(const std::string& begin) const {
        for (const auto& t : logboek())
            if (t.rfind(begin, 0) == 0) return true;
        return false;
    }
    bool wachtOpRegel(const std::string& begin, int ms = 20000) {
        return wachtOp([&] { return heeftRegel(begin); }, ms);
    }

    // The second program, focused, and known on the accessibility bus.
    void startDoelveld(std::optional<Doelveld>& d) {
        d.emplace();
        ASSERT_TRUE(d->start());
        ASSERT_TRUE(wachtOp([&] {
            doel = toegang->huidigPlakDoel();
            return doel && doel->procesId == d->pid();
        })) << "the second program did not get the focus";
        wachtOp(
            [&] {
                doel = leesDoel(*toegang);
                return doel && doel->veld && !doel->veld->pad.empty();
            },
            toegankelijkheidsbus() ? 20000 : 3000);
    }

    // `venster`: the settings window comes up at start, as it does without a tray host (or at a first
    // start); a test with a tray host of its own and stored settings gets none.
    // `sessiebus`: the address of the session bus it runs on, when not the test's own.
    void startApp(bool venster = true, const QString& sessiebus = {}) {
        auto omgeving = QProcessEnvironment::systemEnvironment();
        if (!sessiebus.isEmpty()) omgeving.insert("DBUS_SESSION_BUS_ADDRESS", sessiebus);
        omgeving.insert("ZEGWERK_SERVER", QString::fromStdString(relay->adres()));
        omgeving.insert("XDG_CONFIG_HOME", thuis.path() + "/config");
        omgeving.insert("QT_QPA_PLATFORM", "xcb");
        omgeving.insert("ASAN_OPTIONS", "detect_leaks=0");
        app.setProcessEnvironment(omgeving);
        app.setProcessChannelMode(QProcess::SeparateChannels);
        app.setStandardOutputFile(QProcess::nullDevice());
        app.setStandardErrorFile(QProcess::nullDevice());
        app.start(ZEGWERK_APP, {});
        ASSERT_TRUE(app.waitForStarted(10000));
        // Started, and listening to the hold key.
        ASSERT_TRUE(wachtOpRegel("Houdtoets actief via ")) << ::testing::PrintToString(logboek());
        if (!venster) return;
        // There is no tray host here, so the settings window comes up at start and takes the focus; the
        // program started after it takes the focus from it.
        ASSERT_TRUE(wachtOp(
            [&] {
                auto nu = toegang->huidigPlakDoel();
                return nu && nu->procesId == static_cast<int32_t>(app.processId());
            },
            20000))
            << "the settings window did not come up";
    }

    void stopApp() {
        if (app.state() == QProcess::NotRunning) return;
        app.terminate();
        if (!wachtOp([&] { return app.state() == QProcess::NotRunning; }, 10000)) {
            app.kill();
            app.waitForFinished(2000);
        }
    }

    // Holds the hold key for `ms` milliseconds, as a user does. Starting the microphone takes the
    // sound server a moment, so a dictation holds the key a few seconds; a tap lets go well within the
    // hold's minimum, as a busy machine may stretch it.
    void houdVast(int ms) {
        bord->druk(XK_Alt_R);
        wacht(ms);
        bord->los(XK_Alt_R);
    }

    // The program dictating through the real keyring on `bus`, locked, into the second program.
    void startOpVergrendeldeSleutelbos(proef::PriveBus& bus) {
        ASSERT_TRUE(startVergrendeldeSleutelbos(bus));
        geefToestemming();
        antwoordDictaat(*relay);
        ASSERT_NO_FATAL_FAILURE(startApp(true, bus.adres()));
        ASSERT_NO_FATAL_FAILURE(startDoelveld(doelveld));
    }

    std::size_t opnamesOver() const {
        const char* run = std::getenv("XDG_RUNTIME_DIR");
        if (!run) return 0;
        std::error_code ec;
        std::size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(run) / "zegwerk", ec))
            if (e.path().filename().string().rfind("zegwerk-opname-", 0) == 0) ++n;
        return n;
    }

    bool verzoekKlopt(const zegwerk::test::OntvangenVerzoek& v) const {
        return v.kop("Authorization") == "Bearer " + token && v.kop("X-Zegwerk-Aanbieder") == "mistral";
    }

    bool heeftMelding(const QString& titel) const {
        for (const auto& [t, _] : meldingen.ontvangen)
            if (t == titel) return true;
        return false;
    }
};

// The desktop's notification service on a bus of the test's own.
class PriveMeldingen {
  public:
    PriveMeldingen(const QString& adres, QString naam)
        : naam_(std::move(naam)), bus_(QDBusConnection::connectToBus(adres, naam_)) {
        bus_.registerVirtualObject("/org/freedesktop/Notifications", &dienst);
        bus_.registerService("org.freedesktop.Notifications");
    }
    ~PriveMeldingen() {
        bus_.unregisterObject("/org/freedesktop/Notifications");
        QDBusConnection::disconnectFromBus(naam_);
    }
    bool bevat(const QString& stuk) const {
        return std::any_of(dienst.ontvangen.begin(), dienst.ontvangen.end(),
                           [&](const auto& m) { return m.second.contains(stuk); });
    }
    Meldingsdienst dienst;

  private:
    QString naam_;
    QDBusConnection bus_;
};

// Stores the access token in the keyring on the bus at `adres`, as a user does by hand.
bool bewaarToken(const QString& adres) {
    QProcess tool;
    QProcessEnvironment omgeving = QProcessEnvironment::systemEnvironment();
    omgeving.insert("DBUS_SESSION_BUS_ADDRESS", adres);
    tool.setProcessEnvironment(omgeving);
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start("secret-tool", {"store", "--label=Zegwerk: toegangstoken", "service",
                               QString::fromUtf8(SecretServiceSleutelkluis::dienst.data(),
                                                 SecretServiceSleutelkluis::dienst.size()),
                               "account", "zegwerk-toegang"});
    if (!tool.waitForStarted(5000)) return false;
    tool.write(QByteArray::fromStdString(token));
    tool.waitForBytesWritten(5000);
    tool.closeWriteChannel();
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Locks the keyring's login collection on the bus at `adres`, as the desktop does after a while.
bool vergrendel(const QString& adres) {
    bool gelukt = false;
    {
        QDBusConnection c = QDBusConnection::connectToBus(adres, "geheel-slot");
        QDBusMessage slot = QDBusMessage::createMethodCall(
            "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock");
        slot << QVariant::fromValue(
            QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/collection/login")});
        gelukt = c.call(slot).type() == QDBusMessage::ReplyMessage;
    }
    QDBusConnection::disconnectFromBus("geheel-slot");
    return gelukt;
}

// A panel's StatusNotifierWatcher: the items that announce themselves to it.
class Paneelwachter : public QDBusVirtualObject {
  public:
    QStringList items;
    bool handleMessage(const QDBusMessage& vraag, const QDBusConnection& bus) override {
        if (vraag.member() != QLatin1String("RegisterStatusNotifierItem")) return false;
        items << vraag.arguments().value(0).toString();
        bus.send(vraag.createReply());
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

// The top-level windows on the X server that are mapped now.
std::vector<Window> zichtbareVensters(Display* dpy) {
    std::vector<Window> uit;
    Window wortel = 0, ouder = 0, *kinderen = nullptr;
    unsigned int aantal = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &wortel, &ouder, &kinderen, &aantal)) return uit;
    for (unsigned int i = 0; i < aantal; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, kinderen[i], &a) && a.map_state == IsViewable)
            uit.push_back(kinderen[i]);
    }
    if (kinderen) XFree(kinderen);
    return uit;
}

// The dialogs a process shows on the X server: its mapped top-level windows of the dialog type.
int dialogenVan(pid_t pid) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return -1;
    const Atom pidAtoom = XInternAtom(dpy, "_NET_WM_PID", False);
    const Atom soortAtoom = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialoog = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    auto eigenschap = [&](Window w, Atom naam, Atom type, std::vector<unsigned long>& uit) {
        Atom t = 0;
        int formaat = 0;
        unsigned long aantal = 0, rest = 0;
        unsigned char* data = nullptr;
        uit.clear();
        if (XGetWindowProperty(dpy, w, naam, 0, 16, False, type, &t, &formaat, &aantal, &rest, &data) ==
                Success &&
            data && formaat == 32)
            uit.assign(reinterpret_cast<unsigned long*>(data),
                       reinterpret_cast<unsigned long*>(data) + aantal);
        if (data) XFree(data);
    };
    int n = 0;
    std::vector<unsigned long> w;
    for (Window venster : zichtbareVensters(dpy)) {
        eigenschap(venster, pidAtoom, XA_CARDINAL, w);
        if (w.empty() || pid_t(w[0]) != pid) continue;
        eigenschap(venster, soortAtoom, XA_ATOM, w);
        n += std::find(w.begin(), w.end(), dialoog) != w.end();
    }
    XCloseDisplay(dpy);
    return n;
}

// The keyring's password prompt on the X server, once it is mapped: the window of its prompter program.
Window wachtwoordVraag(Display* dpy) {
    for (Window venster : zichtbareVensters(dpy)) {
        XClassHint klasse{};
        if (!XGetClassHint(dpy, venster, &klasse)) continue;
        const bool vrager = klasse.res_name && QByteArray(klasse.res_name).toLower().contains("gcr-prompter");
        if (klasse.res_name) XFree(klasse.res_name);
        if (klasse.res_class) XFree(klasse.res_class);
        if (vrager) return venster;
    }
    return 0;
}

// The keyring's password prompts mapped now.
int wachtwoordVragen(Display* dpy) {
    int n = 0;
    for (Window venster : zichtbareVensters(dpy)) {
        XClassHint klasse{};
        if (!XGetClassHint(dpy, venster, &klasse)) continue;
        n += klasse.res_name && QByteArray(klasse.res_name).toLower().contains("gcr-prompter");
        if (klasse.res_name) XFree(klasse.res_name);
        if (klasse.res_class) XFree(klasse.res_class);
    }
    return n;
}

// Types `toetsen` at the keyring's prompt, as a window manager would let the user: the prompt gets the
// focus, and gives it back once answered. False when there is no prompt.
bool typInDeVraag(Display* dpy, Toetsenbord& bord, const std::vector<KeySym>& toetsen) {
    const Window vraag = wachtwoordVraag(dpy);
    if (!vraag) return false;
    Window vorige = 0;
    int terug = 0;
    XGetInputFocus(dpy, &vorige, &terug);
    XSetInputFocus(dpy, vraag, RevertToParent, CurrentTime);
    XSync(dpy, False);
    wacht(300);
    for (KeySym k : toetsen)
        bord.tik(k);
    XSync(dpy, False);
    XSetInputFocus(dpy, vorige, RevertToParent, CurrentTime);
    XSync(dpy, False);
    return true;
}

const std::vector<KeySym> wachtwoord{XK_p, XK_r, XK_o, XK_e, XK_f, XK_Return};

// The real keyring on a bus of the test's own, with its own prompter on the X server, holding the token,
// its login collection locked.
bool startVergrendeldeSleutelbos(proef::PriveBus& bus) {
    const QString vrager = "/usr/libexec/gcr-prompter";
    if (!bus.dienstbestand("org.gnome.keyring.SystemPrompter", vrager) ||
        !bus.dienstbestand("org.gnome.keyring.PrivatePrompter", vrager) || !bus.start() ||
        !bus.startSleutelbos() || !bewaarToken(bus.adres()))
        return false;
    return vergrendel(bus.adres());
}

} // namespace

TEST_F(Geheel, HoudtoetsPlaktInHetAndereProgrammaEnHetKlembordKomtTerug) {
    geefToestemming();
    antwoordDictaat(*relay);
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_NO_FATAL_FAILURE(startDoelveld(doelveld));
    ASSERT_EQ(doelveld->vraag("kopieer " + b64("het oude klembord")), "ok");

    houdVast(3000);
    ASSERT_TRUE(wachtOp([&] { return doelveld->veld(1) == schoon; }, 30000))
        << "the field did not get the text (" << doelveld->veld(1).size() << " bytes in it, clipboard "
        << doelveld->klembord().tekst.value_or("").size()
        << " bytes); log: " << ::testing::PrintToString(logboek());
    // The old clipboard comes back once the paste is done.
    EXPECT_TRUE(wachtOp([&] {
        return doelveld->klembord().tekst == std::optional<std::string>("het oude klembord");
    })) << "the old clipboard did not come back";

    const auto verzoeken = relay->verzoeken();
    ASSERT_EQ(verzoeken.size(), 2u);
    EXPECT_EQ(verzoeken[0].pad, "/v1/audio/transcriptions");
    EXPECT_EQ(verzoeken[1].pad, "/v1/chat/completions");
    for (const auto& v : verzoeken)
        EXPECT_TRUE(verzoekKlopt(v)) << "token or provider header missing on " << v.pad;
    const auto* audio = verzoeken[0].deel("file");
    ASSERT_NE(audio, nullptr);
    EXPECT_GT(audio->inhoud.size(), 100u);
    EXPECT_TRUE(wachtOpRegel("Ctrl+V verstuurd"));
    EXPECT_TRUE(heeftRegel("Dictaat gestart (Zegwerk-server, m4a, houdtoets, "));
    EXPECT_TRUE(heeftRegel("Resultaat klaar: 40 tekens ruw, 41 tekens klaar"));
    ASSERT_TRUE(wachtOp([&] { return opslag().laatsteDiagnose().has_value(); }));
    EXPECT_FALSE(opslag().laatsteDiagnose()->foutcode);
    EXPECT_EQ(opnamesOver(), 0u);
    for (const auto& r : logboek())
        EXPECT_EQ(r.find("dictaat van acht"), std::string::npos);
}

// The session bus restarts while the application runs, with its keyring and notification service: a
// dictation while it is away is told as a keyring that cannot be reached, not as a missing token, and that
// notice arrives once the bus is back; the next dictation reads the token from the keyring on the new bus
// and is pasted.
TEST_F(Geheel, NaEenSessiebusDieOpnieuwStartKomtHetDictaatWeerAan) {
    proef::PriveBus bus;
    ASSERT_TRUE(bus.start());
    ASSERT_TRUE(bus.startSleutelbos());
    ASSERT_TRUE(bewaarToken(bus.adres()));
    auto meldingen = std::make_unique<PriveMeldingen>(bus.adres(), "geheel-prive-meldingen-1");
    geefToestemming();
    antwoordDictaat(*relay);
    ASSERT_NO_FATAL_FAILURE(startApp(true, bus.adres()));
    ASSERT_NO_FATAL_FAILURE(startDoelveld(doelveld));

    bus.stop();
    meldingen.reset();
    ASSERT_TRUE(wachtOpRegel("Verbinding met de sessiebus verloren")) << ::testing::PrintToString(logboek());
    houdVast(3000);
    ASSERT_TRUE(wachtOpRegel("Fout: Je sleutelbos is nu niet bereikbaar", 30000))
        << ::testing::PrintToString(logboek());
    EXPECT_FALSE(heeftRegel("Fout: Geen toegangstoken"));
    EXPECT_EQ(relay->aantal(), 0u);

    ASSERT_TRUE(bus.start());
    ASSERT_TRUE(bus.startSleutelbos());
    meldingen = std::make_unique<PriveMeldingen>(bus.adres(), "geheel-prive-meldingen-2");
    ASSERT_TRUE(wachtOpRegel("Weer verbonden met de sessiebus", 30000))
        << ::testing::PrintToString(logboek());
    EXPECT_TRUE(wachtOp([&] { return meldingen->bevat("sleutelbos is nu niet bereikbaar"); }, 20000));

    houdVast(3000);
    ASSERT_TRUE(wachtOp([&] { return doelveld->veld(1) == schoon; }, 30000))
        << "the field did not get the text; log: " << ::testing::PrintToString(logboek());
    const auto verzoeken = relay->verzoeken();
    ASSERT_EQ(verzoeken.size(), 2u);
    for (const auto& v : verzoeken)
        EXPECT_TRUE(verzoekKlopt(v)) << "token or provider header missing on " << v.pad;
}

// The key store on a bus of the test's own is locked and the user dismisses its prompt, then takes the
// question and never answers, then holds a token that is no text, then answers: the first dictation is
// told as a locked store, not as a missing token; the second as an unreachable one within 30 s of the
// key-up (not after the bus's time-outs, nor never), its recording deleted; the third as an unusable token,
// nothing sent; and the fourth, once the store answers, is pasted.
TEST_F(Geheel, EenSleutelbosOpSlotOfZonderAntwoordHoudtDeDictatenNietVast) {
    proef::PriveBus bus;
    ASSERT_TRUE(bus.start());
    ASSERT_TRUE(
        bus.startProefSleutelbos(ZEGWERK_SLEUTELBOS_PROEF, "afgewezen", QByteArray::fromStdString(token)));
    PriveMeldingen meldingen(bus.adres(), "geheel-prive-meldingen-slot");
    geefToestemming();
    antwoordDictaat(*relay);
    ASSERT_NO_FATAL_FAILURE(startApp(true, bus.adres()));
    ASSERT_NO_FATAL_FAILURE(startDoelveld(doelveld));

    houdVast(3000);
    ASSERT_TRUE(wachtOpRegel("Fout: Sleutelbos op slot: niets verstuurd.", 30000))
        << ::testing::PrintToString(logboek());
    EXPECT_FALSE(heeftRegel("Fout: Geen toegangstoken"));
    EXPECT_TRUE(wachtOp([&] { return meldingen.bevat("op slot"); }));
    EXPECT_TRUE(wachtOp([&] { return opnamesOver() == 0; }));

    bus.stopSleutelbos();
    ASSERT_TRUE(
        bus.startProefSleutelbos(ZEGWERK_SLEUTELBOS_PROEF, "hangt", QByteArray::fromStdString(token)));
    houdVast(3000);
    QElapsedTimer naLoslaten;
    naLoslaten.start();
    ASSERT_TRUE(wachtOpRegel("Fout: Je sleutelbos is nu niet bereikbaar", 90000))
        << ::testing::PrintToString(logboek());
    EXPECT_LT(naLoslaten.elapsed(), 30000);
    EXPECT_TRUE(wachtOp([&] { return meldingen.bevat("sleutelbos is nu niet bereikbaar"); }));
    EXPECT_TRUE(wachtOp([&] { return opnamesOver() == 0; }));
    EXPECT_EQ(relay->aantal(), 0u);

    // A token that is no text: told so, and nothing sent.
    bus.stopSleutelbos();
    ASSERT_TRUE(
        bus.startProefSleutelbos(ZEGWERK_SLEUTELBOS_PROEF, "geen-tekst", QByteArray::fromStdString(token)));
    houdVast(3000);
    ASSERT_TRUE(wachtOpRegel("Fout: Het toegangstoken in je sleutelbos is onbruikbaar", 30000))
        << ::testing::PrintToString(logboek());
    EXPECT_EQ(relay->aantal(), 0u);

    bus.stopSleutelbos();
    ASSERT_TRUE(bus.startProefSleutelbos(ZEGWERK_SLEUTELBOS_PROEF, "open", QByteArray::fromStdString(token)));
    houdVast(3000);
    ASSERT_TRUE(wachtOp([&] { return doelveld->veld(1) == schoon; }, 30000))
        << "the field did not get the text; log: " << ::testing::PrintToString(logboek());
    for (const auto& v : relay->verzoeken())
        EXPECT_TRUE(verzoekKlopt(v)) << "token or provider header missing on " << v.pad;
    EXPECT_TRUE(wachtOp([&] { return opnamesOver() == 0; }));
}

TEST_F(Geheel, EenAnderProgrammaTijdensHetVerwerkenKrijgtHetKlembord) {
    geefToestemming();
    relay->zet("/v1/audio/transcriptions",
               GeplandAntwoord::json(200, transcriptie(ruw)).na(std::chrono::minutes(1)));
    relay->zet("/v1/chat/completions", GeplandAntwoord::json(200, chat(schoon)));
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_NO_FATAL_FAILURE(startDoelveld(doelveld));

    houdVast(3000);
    ASSERT_TRUE(wachtOp([&] { return relay->aantal() >= 1; }, 20000)) << ::testing::PrintToString(logboek());
    // While the relay thinks, the user moves on to another program.
    std::optional<Doelveld> ander;
    ASSERT_NO_FATAL_FAILURE(startDoelveld(ander));
    // The relay answers once the other program has the focus, however long that took.
    relay->geefVrij();

    ASSERT_TRUE(wachtOpRegel(
        "Niet geplakt: de focus lag op een andere app dan bij de start, dus staat de tekst op het klembord",
        30000))
        << ::testing::PrintToString(logboek());
    EXPECT_TRUE(wachtOp([&] { return ander->klembord().tekst == std::optional<std::string>(schoon); }))
        << "the text is not on the clipboard";
    EXPECT_TRUE(doelveld->veld(1).empty());
    EXPECT_TRUE(ander->veld(1).empty());
    if (meldingsdienst) {
        EXPECT_TRUE(wachtOp([&] { return heeftMelding("Tekst staat op je klembord"); }));
    }
    EXPECT_EQ(opnamesOver(), 0u);
}

TEST_F(Geheel, ServerfoutGeeftMeldingEnDiagnoseEnPlaktNiets) {
    geefToestemming();
    relay->zet("/v1/audio/transcriptions", GeplandAntwoord::json(500, R"({"fout":"intern"})"));
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_NO_FATAL_FAILURE(startDoelveld(doelveld));

    houdVast(3000);
    ASSERT_TRUE(wachtOpRegel("Fout: ", 30000)) << ::testing::PrintToString(logboek());
    // The line comes just before the diagnosis is stored.
    ASSERT_TRUE(wachtOp([&] { return opslag().laatsteDiagnose().has_value(); }));
    EXPECT_EQ(opslag().laatsteDiagnose()->foutcode, "server-500") << ::testing::PrintToString(logboek());
    EXPECT_EQ(relay->aantal(), 1u);
    EXPECT_TRUE(relay->verzoeken().size() == 1 && verzoekKlopt(relay->verzoeken()[0]));
    if (meldingsdienst) {
        EXPECT_TRUE(wachtOp([&] { return heeftMelding("Zegwerk"); }));
    }
    wacht(500);
    EXPECT_TRUE(doelveld->veld(1).empty());
    EXPECT_FALSE(heeftRegel("Ctrl+V verstuurd"));
    EXPECT_EQ(opnamesOver(), 0u);
}

// The encoder program killed while the user holds the key: the dictation ends with the failure right
// away, not when the key comes up, and nothing is sent.
TEST_F(Geheel, EenGestorvenEncoderStoptDeOpnameMeteen) {
    geefToestemming();
    antwoordDictaat(*relay);
    ASSERT_NO_FATAL_FAILURE(startApp());

    bord->druk(XK_Alt_R);
    ASSERT_TRUE(wachtOpRegel("Dictaat gestart (", 10000)) << ::testing::PrintToString(logboek());
    pid_t encoder = 0;
    ASSERT_TRUE(
        wachtOp([&] { return (encoder = kindMetNaam(pid_t(app.processId()), "zegwerk-aac")) > 0; }, 20000));
    wacht(1500);
    ::kill(encoder, SIGKILL);
    // The microphone of the test sound server may hold its blocks back for up to two seconds, and a busy
    // machine adds to that; the key stays down meanwhile.
    const bool opTijd = wachtOpRegel("Fout: Opnemen ging mis", 15000);
    bord->los(XK_Alt_R);
    EXPECT_TRUE(opTijd) << "the failure came only after the key was let go: "
                        << ::testing::PrintToString(logboek());
    ASSERT_TRUE(wachtOp([&] { return opslag().laatsteDiagnose().has_value(); }));
    EXPECT_EQ(opslag().laatsteDiagnose()->foutcode, "opname-mislukt");
    wacht(500);
    EXPECT_EQ(relay->aantal(), 0u);
    EXPECT_EQ(opnamesOver(), 0u);
}

// The sound server's library (and the codec libraries it brings) is loaded by the first recording, not
// by the program at rest.
TEST_F(Geheel, GeluidsbibliotheekPasBijDeEersteOpname) {
    geefToestemming();
    ASSERT_NO_FATAL_FAILURE(startApp());
    const pid_t pid = pid_t(app.processId());
    EXPECT_FALSE(heeftGeladen(pid, "libpulse.so"));
    EXPECT_FALSE(heeftGeladen(pid, "libsndfile.so"));
    houdVast(50);
    ASSERT_TRUE(wachtOpRegel("Opname geannuleerd (korte tik of toetscombinatie)"))
        << ::testing::PrintToString(logboek());
    EXPECT_TRUE(heeftGeladen(pid, "libpulse.so"));
}

TEST_F(Geheel, KorteTikVerstuurtNiets) {
    geefToestemming();
    relay->zet("/v1/audio/transcriptions", GeplandAntwoord::json(200, transcriptie(ruw)));
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_NO_FATAL_FAILURE(startDoelveld(doelveld));

    houdVast(50);
    ASSERT_TRUE(wachtOpRegel("Opname geannuleerd (korte tik of toetscombinatie)"))
        << ::testing::PrintToString(logboek());
    wacht(1000);
    EXPECT_EQ(relay->aantal(), 0u);
    EXPECT_TRUE(doelveld->veld(1).empty());
    EXPECT_EQ(opnamesOver(), 0u);
}

TEST_F(Geheel, ZonderToestemmingGaatErNietsWeg) {
    // No consent stored: the press asks for it; "Niet nu" (Escape) leaves it at that.
    relay->zet("/v1/audio/transcriptions", GeplandAntwoord::json(200, transcriptie(ruw)));
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_NO_FATAL_FAILURE(startDoelveld(doelveld));

    bord->druk(XK_Alt_R);
    wacht(800);
    bord->los(XK_Alt_R);
    // The dialog takes the focus; Escape is its second button.
    ASSERT_TRUE(wachtOp(
        [&] {
            auto nu = toegang->huidigPlakDoel();
            return nu && nu->procesId == static_cast<int32_t>(app.processId());
        },
        20000))
        << "the dialog did not take the focus";
    bord->druk(XK_Escape);
    bord->los(XK_Escape);
    ASSERT_TRUE(wachtOpRegel("Toestemming voor de spraakdienst: niet nu"))
        << ::testing::PrintToString(logboek());
    wacht(1000);
    EXPECT_EQ(relay->aantal(), 0u);
    EXPECT_FALSE(heeftRegel("Dictaat gestart"));
    EXPECT_FALSE(opslag().cloudToestemming());
}

// A host that floods the tray menu, as the program runs: a dictation held meanwhile is still pasted, the
// item stays on the bus after a request for more than the bus can carry, and a burst of clicks on an
// entry that opens a dialog leaves the program with one dialog.
TEST_F(Geheel, EenHostDieHetMenuOverspoeltNeemtNietsMee) {
    registreerSniTypen();
    Paneelwachter wachter;
    QDBusConnection paneel = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "geheel-paneel");
    struct Opruimen {
        QDBusConnection& bus;
        ~Opruimen() {
            bus.unregisterService(sniWachter);
            bus.unregisterObject(sniWachterPad);
            QDBusConnection::disconnectFromBus("geheel-paneel");
        }
    } opruimen{paneel};
    if (QDBusConnection::sessionBus().interface()->isServiceRegistered(sniWachter))
        GTEST_SKIP() << "a panel of this session holds the watcher";
    ASSERT_TRUE(paneel.registerVirtualObject(sniWachterPad, &wachter) && paneel.registerService(sniWachter));

    geefToestemming();
    antwoordDictaat(*relay);
    // With a tray host and settings stored, the settings window stays closed.
    ASSERT_NO_FATAL_FAILURE(startApp(false));
    ASSERT_NO_FATAL_FAILURE(startDoelveld(doelveld));
    ASSERT_TRUE(wachtOp([&] { return !wachter.items.isEmpty(); })) << "the item did not announce itself";
    const QString item = wachter.items.first();

    auto vraag = [&](const char* methode, const QVariantList& argumenten) {
        QDBusMessage m = QDBusMessage::createMethodCall(item, sniMenuPad, "com.canonical.dbusmenu", methode);
        m.setArguments(argumenten);
        return QDBusPendingCall(paneel.asyncCall(m, 60000));
    };
    auto antwoord = [&](QDBusPendingCall c) {
        EXPECT_TRUE(wachtOp([&] { return c.isFinished(); }, 60000));
        return c.reply();
    };
    auto entry = [&](const QString& label) {
        const QDBusMessage a = antwoord(vraag("GetLayout", {0, -1, QStringList()}));
        for (const DbusMenuItem& k : qdbus_cast<DbusMenuItem>(a.arguments().value(1)).kinderen)
            if (k.eigenschappen.value("label") == label) return k.id;
        return -1;
    };
    auto klikken = [](int id, int aantal) {
        return QVariant::fromValue(
            DbusMenuGebeurtenissen(aantal, {id, QString("clicked"), QDBusVariant(QString()), 0u}));
    };

    // Ten thousand clicks on a switch, and the hold key held meanwhile.
    const int balk = entry("Toon balkje");
    ASSERT_GT(balk, 0);
    QDBusPendingCall regen = vraag("EventGroup", {klikken(balk, 10000)});
    wacht(200);
    houdVast(3000);
    ASSERT_TRUE(wachtOp([&] { return doelveld->veld(1) == schoon; }, 30000))
        << "the field did not get the text; log: " << ::testing::PrintToString(logboek());
    EXPECT_EQ(antwoord(regen).type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(heeftRegel("Opname geannuleerd"));
    const auto regels = logboek();
    EXPECT_EQ(std::count_if(regels.begin(), regels.end(),
                            [](const std::string& r) { return r.rfind("Balkje: ", 0) == 0; }),
              1);

    // The menu's own ids two million times over.
    QList<int> ids;
    const QDBusMessage indeling = antwoord(vraag("GetLayout", {0, -1, QStringList()}));
    for (const DbusMenuItem& k : qdbus_cast<DbusMenuItem>(indeling.arguments().value(1)).kinderen)
        ids.push_back(k.id);
    ASSERT_FALSE(ids.isEmpty());
    QList<int> veel;
    for (int i = 0; i < 2'000'000; ++i)
        veel.push_back(ids[i % ids.size()]);
    const QDBusMessage groot =
        antwoord(vraag("GetGroupProperties", {QVariant::fromValue(veel), QStringList()}));
    ASSERT_EQ(groot.type(), QDBusMessage::ReplyMessage) << groot.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<DbusMenuEigenschappenLijst>(groot.arguments().value(0)).size(), ids.size());
    EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(item));

    // Five thousand clicks on "+ woord...", which the delivered dictation brought into the menu: in one
    // call, then in as many.
    const int woord = entry("+ woord...");
    ASSERT_GT(woord, 0);
    EXPECT_EQ(antwoord(vraag("EventGroup", {klikken(woord, 5000)})).type(), QDBusMessage::ReplyMessage);
    const pid_t pid = pid_t(app.processId());
    ASSERT_TRUE(wachtOp([&] { return dialogenVan(pid) > 0; })) << "no dialog came up";
    std::vector<QDBusPendingCall> losse;
    for (int i = 0; i < 5000; ++i)
        losse.push_back(
            vraag("Event", {woord, QString("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u}));
    for (const QDBusPendingCall& c : losse)
        ASSERT_EQ(antwoord(c).type(), QDBusMessage::ReplyMessage);
    wacht(1000);
    EXPECT_EQ(dialogenVan(pid), 1);
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_EQ(entry("+ woord..."), woord) << "the item no longer answers";
}

// The real keyring, locked, with its real password prompt: a prompt the user cancels is told as a locked
// keyring, not as a missing token, and once the password is typed at the next one the dictation is pasted.
TEST_F(Geheel, EenEchteSleutelbosOpSlotVraagtOmHetWachtwoord) {
    if (!QFile::exists("/usr/libexec/gcr-prompter")) GTEST_SKIP() << "no keyring prompter (gcr)";
    proef::PriveBus bus;
    ASSERT_NO_FATAL_FAILURE(startOpVergrendeldeSleutelbos(bus));

    std::unique_ptr<Display, int (*)(Display*)> scherm(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(scherm);
    Display* dpy = scherm.get();
    // The prompt comes while the user still speaks: the token is read when recording starts. While its
    // prompter lingers after a cancel (some ten seconds), the keyring may turn the next prompt down
    // unshown: that dictation is told as locked, and the user dictates again.
    auto beantwoord = [&](const std::vector<KeySym>& toetsen) {
        for (int poging = 0; poging < 3; ++poging) {
            bord->druk(XK_Alt_R);
            QElapsedTimer vast;
            vast.start();
            const bool getoond = wachtOp([&] { return wachtwoordVraag(dpy) != 0; }, 20000);
            // Long enough to be a dictation rather than a tap.
            wacht(std::max<int>(0, 1500 - int(vast.elapsed())));
            bord->los(XK_Alt_R);
            if (getoond) return typInDeVraag(dpy, *bord, toetsen);
            wachtOp([&] { return opnamesOver() == 0; });
            wacht(4000);
        }
        return false;
    };

    ASSERT_TRUE(beantwoord({XK_Escape})) << "no prompt; log: " << ::testing::PrintToString(logboek());
    ASSERT_TRUE(wachtOpRegel("Fout: Sleutelbos op slot: niets verstuurd.", 30000))
        << ::testing::PrintToString(logboek());
    EXPECT_FALSE(heeftRegel("Fout: Geen toegangstoken"));
    EXPECT_EQ(relay->aantal(), 0u);
    EXPECT_TRUE(wachtOp([&] { return wachtwoordVraag(dpy) == 0; }));

    ASSERT_TRUE(beantwoord(wachtwoord)) << "no prompt; log: " << ::testing::PrintToString(logboek());
    EXPECT_TRUE(wachtOp([&] { return doelveld->veld(1) == schoon; }, 30000))
        << "the field did not get the text; log: " << ::testing::PrintToString(logboek());
    for (const auto& v : relay->verzoeken())
        EXPECT_TRUE(verzoekKlopt(v)) << "token or provider header missing on " << v.pad;
    EXPECT_TRUE(bus.sleutelbosDraait());
}

// A dictation reads the token while recording, and the locked keyring shows its prompt for it; cancelled,
// the dictation is gone, but the prompt stays for the user. A dictation while it is up raises no second
// one, the password typed there serves it, and the keyring lives through it all.
TEST_F(Geheel, EenPromptVanEenGeannuleerdDictaatBlijftVoorHetVolgende) {
    if (!QFile::exists("/usr/libexec/gcr-prompter")) GTEST_SKIP() << "no keyring prompter (gcr)";
    proef::PriveBus bus;
    ASSERT_NO_FATAL_FAILURE(startOpVergrendeldeSleutelbos(bus));
    std::unique_ptr<Display, int (*)(Display*)> scherm(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(scherm);
    Display* dpy = scherm.get();

    // Cancelled once its prompt is up, by a modifier pressed while holding: a tap may end before the
    // read has begun on a busy machine.
    bord->druk(XK_Alt_R);
    const bool getoond = wachtOp([&] { return wachtwoordVraag(dpy) != 0; }, 30000);
    bord->tik(XK_Shift_L);
    bord->los(XK_Alt_R);
    ASSERT_TRUE(getoond) << "no prompt; log: " << ::testing::PrintToString(logboek());
    ASSERT_TRUE(wachtOpRegel("Opname geannuleerd")) << ::testing::PrintToString(logboek());

    // The user dictates before answering it.
    bord->druk(XK_Alt_R);
    wacht(2500);
    EXPECT_EQ(wachtwoordVragen(dpy), 1);
    bord->los(XK_Alt_R);
    wacht(1000);
    EXPECT_EQ(wachtwoordVragen(dpy), 1);
    ASSERT_TRUE(typInDeVraag(dpy, *bord, wachtwoord));
    EXPECT_TRUE(wachtOp([&] { return doelveld->veld(1) == schoon; }, 30000))
        << "the field did not get the text; log: " << ::testing::PrintToString(logboek());
    EXPECT_EQ(relay->aantal(), 2u);
    EXPECT_TRUE(wachtOp([&] { return wachtwoordVragen(dpy) == 0; }));
    EXPECT_TRUE(bus.sleutelbosDraait());
}

// The key store against the real keyring, locked, and its own prompter: whatever becomes of a prompt the
// store raised (left alone past the wait, its store gone, cancelled later), the keyring keeps running; a
// password typed at a prompt left up unlocks it, and the next read takes the token without asking again.
TEST_F(Geheel, EenEchteSleutelbosOverleeftElkePromptDieBlijftStaan) {
    if (!QFile::exists("/usr/libexec/gcr-prompter")) GTEST_SKIP() << "no keyring prompter (gcr)";
    proef::PriveBus bus;
    ASSERT_TRUE(startVergrendeldeSleutelbos(bus));
    std::unique_ptr<Display, int (*)(Display*)> scherm(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(scherm);
    Display* dpy = scherm.get();
    // The store asks the private bus; the test's own keyring is back for the fixture's tear-down.
    const QByteArray eigenBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.adres().toUtf8());
    struct Terug {
        QByteArray adres;
        ~Terug() { qputenv("DBUS_SESSION_BUS_ADDRESS", adres); }
    } terug{eigenBus};
    // Time enough to type the password at a prompt that stays from an earlier read.
    const SleutelbosTermijnen termijnen{std::chrono::seconds(20), std::chrono::seconds(8)};
    enum class Antwoord { token, vergrendeld, anders };
    auto vraag = [](const SecretServiceSleutelkluis& kluis) {
        return std::async(std::launch::async, [&kluis] {
            try {
                return kluis.vraagToegang() == token ? Antwoord::token : Antwoord::anders;
            } catch (const SleutelkluisFout& f) {
                return f.geval() == SleutelkluisFout::Geval::vergrendeld ? Antwoord::vergrendeld
                                                                         : Antwoord::anders;
            }
        });
    };
    auto klaar = [](auto& antwoord) {
        return wachtOp(
            [&] { return antwoord.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000);
    };

    {
        SecretServiceSleutelkluis kluis(std::string(SecretServiceSleutelkluis::dienst), termijnen);
        // Left alone past the wait: told as locked, and the prompt stays.
        auto eerste = vraag(kluis);
        ASSERT_TRUE(wachtOp([&] { return wachtwoordVraag(dpy) != 0; }, 30000)) << "no prompt";
        ASSERT_TRUE(klaar(eerste));
        EXPECT_EQ(eerste.get(), Antwoord::vergrendeld);
        wacht(500);
        EXPECT_EQ(wachtwoordVragen(dpy), 1);
        EXPECT_TRUE(bus.sleutelbosDraait());
        // Asked again while it is up: no second prompt; the password typed there serves it.
        auto tweede = vraag(kluis);
        wacht(1000);
        EXPECT_EQ(wachtwoordVragen(dpy), 1);
        ASSERT_TRUE(typInDeVraag(dpy, *bord, wachtwoord));
        ASSERT_TRUE(klaar(tweede));
        EXPECT_EQ(tweede.get(), Antwoord::token);
        EXPECT_TRUE(bus.sleutelbosDraait());
    }

    // Left alone past the wait, then its store goes (the program quits), then the user types the
    // password: unlocked, and read without a prompt.
    ASSERT_TRUE(vergrendel(bus.adres()));
    {
        SecretServiceSleutelkluis kluis(std::string(SecretServiceSleutelkluis::dienst), termijnen);
        auto antwoord = vraag(kluis);
        ASSERT_TRUE(klaar(antwoord));
        EXPECT_EQ(antwoord.get(), Antwoord::vergrendeld);
    }
    ASSERT_TRUE(wachtOp([&] { return wachtwoordVraag(dpy) != 0; })) << "the prompt went with its store";
    ASSERT_TRUE(typInDeVraag(dpy, *bord, wachtwoord));
    ASSERT_TRUE(wachtOp([&] { return wachtwoordVraag(dpy) == 0; }));
    EXPECT_TRUE(bus.sleutelbosDraait());
    {
        SecretServiceSleutelkluis kluis(std::string(SecretServiceSleutelkluis::dienst), termijnen);
        auto antwoord = vraag(kluis);
        ASSERT_TRUE(klaar(antwoord));
        EXPECT_EQ(antwoord.get(), Antwoord::token);
        EXPECT_EQ(wachtwoordVragen(dpy), 0);
    }

    // Left alone past the wait, then cancelled by the user: the next read asks again.
    ASSERT_TRUE(vergrendel(bus.adres()));
    {
        SecretServiceSleutelkluis kluis(std::string(SecretServiceSleutelkluis::dienst), termijnen);
        auto eerste = vraag(kluis);
        ASSERT_TRUE(klaar(eerste));
        EXPECT_EQ(eerste.get(), Antwoord::vergrendeld);
        ASSERT_TRUE(typInDeVraag(dpy, *bord, {XK_Escape}));
        ASSERT_TRUE(wachtOp([&] { return wachtwoordVraag(dpy) == 0; }));
        EXPECT_TRUE(bus.sleutelbosDraait());
        // While its prompter lingers after a cancel (some ten seconds), the keyring may turn the next
        // prompt down at once, unshown: told as locked, and the user dictates again.
        std::future<Antwoord> tweede;
        for (int poging = 0; poging < 4; ++poging) {
            tweede = vraag(kluis);
            const bool getoond = wachtOp(
                [&] {
                    return wachtwoordVraag(dpy) != 0 ||
                           tweede.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                },
                30000);
            ASSERT_TRUE(getoond);
            if (wachtwoordVraag(dpy) != 0) break;
            EXPECT_EQ(tweede.get(), Antwoord::vergrendeld);
            wacht(4000);
        }
        ASSERT_TRUE(typInDeVraag(dpy, *bord, wachtwoord)) << "no second prompt";
        ASSERT_TRUE(klaar(tweede));
        EXPECT_EQ(tweede.get(), Antwoord::token);
    }
    EXPECT_TRUE(bus.sleutelbosDraait());
}
