// The desktop's look, motion and compositing: the decisions as tables, a stand-in portal on the session
// bus that switches while the views run, and the panels with and without a compositing manager.
#include "gezicht/Bureaublad.h"
#include "Afdruk.h"
#include "PriveBus.h"
#include "Wachten.h"
#include "gezicht/Gezicht.h"
#include "platform/BureaubladBronnen.h"
#include "platform/QtPlanner.h"
#include "platform/Sessiebus.h"
#include "platform/Systeem.h"
#include "regelaar/Opzet.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <variant>

using namespace zegwerk;
using namespace zegwerk::app;

using proef::wacht;
using proef::wachtTot;

namespace {

// Builds a signals value by running zet on a default one, so each table row states only the fields
// it sets and leaves the rest at their defaults.
BureaubladSignalen met(std::function<void(BureaubladSignalen&)> zet) {
    BureaubladSignalen s;
    zet(s);
    return s;
}

// Puts the shared state back as a test found it.
struct BureaubladHerstel {
    // Both values are read from the shared desktop when the guard is built, so it must exist
    // before a test changes the signals or the compositing flag.
    BureaubladSignalen signalen = Bureaublad::gedeeld().signalen();
    bool samengesteld = Bureaublad::gedeeld().samengesteld();
    // Writes the saved signals and flag back through the shared desktop's setters; a test declares
    // the guard early, so locals declared after it are already destroyed when this runs.
    ~BureaubladHerstel() {
        Bureaublad::gedeeld().zetSignalen(signalen);
        Bureaublad::gedeeld().zetSamengesteld(samengesteld);
    }
};

} // namespace

// Runs bureaubladDonker over a table of signal sets; SCOPED_TRACE adds the row's name to any
// failure, so a broken rule is named in the output.
TEST(BureaubladLook, BronnenInVolgorde) {
    struct Geval {
        const char* naam;
        BureaubladSignalen s;
        bool donker;
    };
    // Read together, the rows fix the order. An explicit portal choice (1 dark, 2 light) beats
    // everything. With portal 0 or no portal, GNOME's prefer-dark or prefer-light beats the theme
    // names. Otherwise the first theme name among GTK_THEME, XSETTINGS and GNOME's GTK theme
    // counts. A name marked dark, as Arc-Dark or Yaru:dark, makes the look dark; Darkling does not
    // count as dark. A light name still lets a dark palette win.
    const Geval gevallen[] = {
        {"niets bekend: licht", {}, false},
        {"alleen het palet", met([](auto& s) { s.paletDonker = true; }), true},
        {"portaal donker boven licht palet", met([](auto& s) { s.portaalKleurschema = 1; }), true},
        {"portaal licht boven GNOME en palet", met([](auto& s) {
             s.portaalKleurschema = 2;
             s.gnomeKleurschema = "prefer-dark";
             s.paletDonker = true;
         }),
         false},
        {"portaal zonder voorkeur: GNOME beslist", met([](auto& s) {
             s.portaalKleurschema = 0;
             s.gnomeKleurschema = "prefer-dark";
         }),
         true},
        {"GNOME licht boven donker GTK-thema", met([](auto& s) {
             s.gnomeKleurschema = "prefer-light";
             s.gnomeGtkThema = "Adwaita-dark";
         }),
         false},
        {"GNOME standaard, donker GTK-thema", met([](auto& s) {
             s.gnomeKleurschema = "default";
             s.gnomeGtkThema = "Adwaita-dark";
         }),
         true},
        {"GTK-thema Arc-Dark", met([](auto& s) { s.gnomeGtkThema = "Arc-Dark"; }), true},
        {"GTK-thema Yaru:dark", met([](auto& s) { s.gnomeGtkThema = "Yaru:dark"; }), true},
        {"GTK-thema met dark midden in een woord", met([](auto& s) { s.gnomeGtkThema = "Darkling"; }), false},
        {"licht GTK-thema, donker palet", met([](auto& s) {
             s.gnomeGtkThema = "Adwaita";
             s.paletDonker = true;
         }),
         true},
        {"XSETTINGS donker", met([](auto& s) { s.xsettingsThema = "Adwaita-dark"; }), true},
        {"XSETTINGS licht boven een achtergebleven donker GNOME-thema", met([](auto& s) {
             s.xsettingsThema = "Greybird";
             s.gnomeGtkThema = "Adwaita-dark";
         }),
         false},
        {"XSETTINGS licht, donker palet", met([](auto& s) {
             s.xsettingsThema = "Breeze";
             s.paletDonker = true;
         }),
         true},
        {"GTK_THEME donker boven licht XSETTINGS", met([](auto& s) {
             s.gtkThemaOmgeving = "Adwaita:dark";
             s.xsettingsThema = "Adwaita";
         }),
         true},
        {"GTK_THEME licht boven donker XSETTINGS", met([](auto& s) {
             s.gtkThemaOmgeving = "Adwaita";
             s.xsettingsThema = "Adwaita-dark";
         }),
         false},
        {"portaal licht boven donker XSETTINGS en GTK_THEME", met([](auto& s) {
             s.portaalKleurschema = 2;
             s.xsettingsThema = "Adwaita-dark";
             s.gtkThemaOmgeving = "Adwaita:dark";
         }),
         false},
        {"GNOME licht boven GTK_THEME donker", met([](auto& s) {
             s.gnomeKleurschema = "prefer-light";
             s.gtkThemaOmgeving = "Adwaita:dark";
         }),
         false},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        EXPECT_EQ(bureaubladDonker(g.s), g.donker);
    }
}

// Feeds bureaubladMinderBeweging the signals and an override text, with nullptr meaning no
// override at all.
TEST(BureaubladLook, MinderBewegingMetDeOverschrijving) {
    struct Geval {
        const char* naam;
        BureaubladSignalen s;
        const char* omgeving;
        bool minder;
    };
    const auto uit = met([](auto& s) { s.gnomeAnimaties = false; });
    // GNOME's animations stay on here, so only the portal can make this true, and the "0" row
    // shows the override beating the portal.
    const auto portaalMinder = met([](auto& s) {
        s.portaalMinderBeweging = 1;
        s.gnomeAnimaties = true;
    });
    // Animations are off, so GNOME alone would say less motion; a false result shows the portal's
    // 0 is final.
    const auto portaalGeenVoorkeur = met([](auto& s) {
        s.portaalMinderBeweging = 0;
        s.gnomeAnimaties = false;
    });
    // The override wins only when it is exactly "1" or "0"; any other text, empty included, is
    // ignored. Below it, the portal's value decides, and when there is none GNOME's animations
    // being off means less motion.
    const Geval gevallen[] = {
        {"niets bekend", {}, nullptr, false},
        {"animaties uit op het bureaublad", uit, nullptr, true},
        {"portaal vraagt minder beweging", portaalMinder, nullptr, true},
        {"portaal zonder voorkeur wint van GNOME", portaalGeenVoorkeur, nullptr, false},
        {"overschrijving aan", {}, "1", true},
        {"overschrijving uit boven het bureaublad", portaalMinder, "0", false},
        {"onbekende overschrijving telt niet", uit, "ja", true},
        {"lege overschrijving telt niet", {}, "", false},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        EXPECT_EQ(bureaubladMinderBeweging(g.s, g.omgeving), g.minder);
    }
}

// capsuleVorm turns a rectangle into a pixel region with rounded ends. The rest rectangle is the
// bar's capsule, and its point (32, 13) is the one the panel tests sample as black (26 - 8 - 5 =
// 13).
TEST(BureaubladVorm, CapsuleMetRondeEinden) {
    // The bar at rest: 44 x 10 at (10, 8).
    const QRegion rust = capsuleVorm(QRectF(10, 8, 44, 10));
    EXPECT_EQ(rust.boundingRect(), QRect(10, 8, 44, 10));
    EXPECT_TRUE(rust.contains(QPoint(32, 13)));
    EXPECT_TRUE(rust.contains(QPoint(10, 12))) << "the round end's middle row reaches the edge";
    // All four corner pixels lie in the rounding, so a plain rectangle would fail here.
    for (QPoint hoek : {QPoint(10, 8), QPoint(53, 8), QPoint(10, 17), QPoint(53, 17)})
        EXPECT_FALSE(rust.contains(hoek)) << hoek.x() << "," << hoek.y();
    // Symmetric left to right and top to bottom.
    for (int y = 8; y < 18; ++y)
        for (int x = 10; x < 54; ++x)
            EXPECT_EQ(rust.contains(QPoint(x, y)), rust.contains(QPoint(63 - x, 25 - y))) << x << "," << y;
    // The open bar, and a message capsule of 48 high: the straight part runs edge to edge.
    const QRegion open = capsuleVorm(QRectF(10, 8, 140, 30));
    EXPECT_TRUE(open.contains(QPoint(80, 8)) && open.contains(QPoint(80, 37)));
    EXPECT_FALSE(open.contains(QPoint(12, 9)));
    // Zero width or zero height gives an empty region, not a sliver.
    EXPECT_TRUE(capsuleVorm(QRectF(0, 0, 0, 10)).isEmpty());
    EXPECT_TRUE(capsuleVorm(QRectF(5, 5, 20, 0)).isEmpty());
    // Half pixels from a scaled scene stay inside the rectangle.
    EXPECT_TRUE(QRect(0, 0, 40, 14).contains(capsuleVorm(QRectF(0.5, 0.5, 39, 13)).boundingRect()));
}

namespace {

// A portal's Settings interface on the session bus, with values a test sets and changes.
class NepPortaal : public QDBusVirtualObject {
  public:
    // Settings by namespace, then by key; ReadAll answers from this map and verander edits it.
    QMap<QString, QVariantMap> waarden;
    // Counts the ReadAll calls answered, so a test can tell a fresh read from a followed signal.
    int gelezen = 0;

    // Keeps the connection the object is registered on, because verander sends its signals through
    // it and not through the application's connection.
    explicit NepPortaal(QDBusConnection bus) : bus_(std::move(bus)) {}
    // Describes one interface with ReadAll and SettingChanged for whatever path is asked.
    QString introspect(const QString&) const override {
        return R"(<interface name="org.freedesktop.portal.Settings">
  <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
</interface>)";
    }
    // Handles only ReadAll on the portal's settings interface; false for anything else leaves the
    // message unhandled. The reply is an a{sa{sv}} map, so the QMap type must be registered with
    // qDBusRegisterMetaType before the first call.
    bool handleMessage(const QDBusMessage& vraag, const QDBusConnection& bus) override {
        if (vraag.interface() != portaalInstellingen || vraag.member() != "ReadAll") return false;
        ++gelezen;
        QMap<QString, QVariantMap> uit;
        // Only requested namespaces that hold values go into the reply; an unknown one is left
        // out, not sent as an empty map.
        for (const QString& ruimte : vraag.arguments().value(0).toStringList())
            if (waarden.contains(ruimte)) uit[ruimte] = waarden[ruimte];
        bus.send(vraag.createReply(QVariant::fromValue(uit)));
        return true;
    }
    // Stores the value first, so a ReadAll after the signal agrees with it, then emits
    // SettingChanged on the portal path with namespace, key and value.
    void verander(const QString& ruimte, const QString& sleutel, const QVariant& waarde) {
        waarden[ruimte][sleutel] = waarde;
        QDBusMessage signaal =
            QDBusMessage::createSignal(portaal::pad, portaalInstellingen, "SettingChanged");
        // Wrapping in QDBusVariant sends the value as the signal's v argument and not as its own
        // type.
        signaal << ruimte << sleutel << QVariant::fromValue(QDBusVariant(waarde));
        bus_.send(signaal);
    }

  private:
    QDBusConnection bus_;
};

} // namespace

// Uses the real session bus. The fake portal sits on a separate connection that owns the portal's
// name. The test follows look and motion through start-up, live changes and a restart of the
// service.
TEST(BureaubladPortaal, LookEnBewegingVolgenHetPortaalTerwijlDeAppDraait) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "needs a session bus";
    BureaubladHerstel herstel;
    // Unset so the motion checks see the portal's values and not an override left in the
    // environment.
    qunsetenv("ZEGWERK_MINDER_BEWEGING");
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
    // The stand-in has a connection of its own, so every call crosses the bus.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "nep-portaal");
    ASSERT_TRUE(bus.isConnected());
    NepPortaal nep(bus);
    // Colour scheme 1 is dark, so the first read must make the look dark.
    nep.waarden["org.freedesktop.appearance"]["color-scheme"] = QVariant::fromValue(uint(1));
    ASSERT_TRUE(bus.registerVirtualObject(portaal::pad, &nep));
    // The name is taken only after the object is registered, so whoever sees the name appear can
    // call ReadAll at once.
    ASSERT_TRUE(bus.registerService(portaal::dienst));

    {
        // The sources and the look live in this block, so they are gone before the fake portal
        // leaves the bus.
        BureaubladBronnen bronnen;
        QtUiterlijk uiterlijk;
        ASSERT_TRUE(wachtTot([&] { return uiterlijk.systeemIsDonker(); })) << "read at start";
        // Exactly one ReadAll at start; later changes must come as signals, not as rereads.
        EXPECT_EQ(nep.gelezen, 1);
        EXPECT_FALSE(minderBeweging());

        // The user switches the desktop to light while the application runs.
        int gemeld = 0;
        // The receiver is the connection's context, so the counting lambda, which refers to
        // locals, is disconnected when the block ends.
        QObject ontvanger;
        QObject::connect(&Bureaublad::gedeeld(), &Bureaublad::uiterlijkGewijzigd, &ontvanger,
                         [&] { ++gemeld; });
        // 2 is light; this one change must give exactly one uiterlijkGewijzigd.
        nep.verander("org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(2)));
        ASSERT_TRUE(wachtTot([&] { return !uiterlijk.systeemIsDonker(); }));
        EXPECT_EQ(gemeld, 1);
        // No preference: GNOME's key through the portal decides; then animations off.
        nep.verander("org.gnome.desktop.interface", "color-scheme", QString("prefer-dark"));
        // GNOME's key is already set, so when the portal drops to no preference (0) the fallback
        // says dark.
        nep.verander("org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(0)));
        ASSERT_TRUE(wachtTot([&] { return uiterlijk.systeemIsDonker(); }));
        // With no motion value from the portal, enable-animations false turns on reduced motion.
        nep.verander("org.gnome.desktop.interface", "enable-animations", false);
        ASSERT_TRUE(wachtTot([&] { return minderBeweging(); }));
        // The override is read at the call, so it wins at once without any bus traffic.
        qputenv("ZEGWERK_MINDER_BEWEGING", "0");
        EXPECT_FALSE(minderBeweging()) << "the override wins";
        qunsetenv("ZEGWERK_MINDER_BEWEGING");
        // Keys it does not know change nothing.
        nep.verander("org.freedesktop.appearance", "accent-color", QVariant::fromValue(uint(3)));
        // The wait gives the signal time to arrive; the look must still be dark after it.
        wacht(100);
        EXPECT_TRUE(uiterlijk.systeemIsDonker());

        // A portal that restarts is read again.
        bus.unregisterService(portaal::dienst);
        // The value changes without a signal while the name is gone, so the light look can only
        // come from a new read when the name returns.
        nep.waarden["org.freedesktop.appearance"]["color-scheme"] = QVariant::fromValue(uint(2));
        ASSERT_TRUE(bus.registerService(portaal::dienst));
        ASSERT_TRUE(wachtTot([&] { return !uiterlijk.systeemIsDonker(); }));
        // The second ReadAll shows the reread happened.
        EXPECT_EQ(nep.gelezen, 2);
    }
    // Released in the reverse order of taking: service name, object path, then the named
    // connection.
    bus.unregisterService(portaal::dienst);
    bus.unregisterObject(portaal::pad);
    QDBusConnection::disconnectFromBus("nep-portaal");
}

// The bus drops the application's connection: on the new one the portal's settings are read again (a
// change while the connection was down was not heard) and followed from then on.
TEST(BureaubladPortaal, NaVerliesVanDeBusVolgtDeLookWeer) {
    // A private bus takes the place of the session bus, so the test can cut the application's
    // connection and leave the fake portal's connection alone.
    proef::PriveBus prive(16 * 1024);
    ASSERT_TRUE(prive.start());
    BureaubladHerstel herstel;
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
    // The fake portal joins the private bus under its own connection name and keeps that
    // connection throughout.
    QDBusConnection bus = QDBusConnection::connectToBus(prive.adres(), "nep-portaal-prive");
    ASSERT_TRUE(bus.isConnected());
    NepPortaal nep(bus);
    nep.waarden["org.freedesktop.appearance"]["color-scheme"] = QVariant::fromValue(uint(1));
    ASSERT_TRUE(bus.registerVirtualObject(portaal::pad, &nep));
    ASSERT_TRUE(bus.registerService(portaal::dienst));
    {
        // Sessiebus holds the application's connection to the private bus, and the sources start
        // on it.
        Sessiebus sessiebus(prive.adres());
        BureaubladBronnen bronnen(sessiebus.verbinding());
        // Each new connection is handed to the sources; this is how they reach the portal again
        // after the loss.
        QObject::connect(&sessiebus, &Sessiebus::verbonden, &bronnen,
                         [&] { bronnen.zetBus(sessiebus.verbinding()); });
        bool verloren = false;
        QObject::connect(&sessiebus, &Sessiebus::verloren, &bronnen, [&] { verloren = true; });
        QtUiterlijk uiterlijk;
        ASSERT_TRUE(wachtTot([&] { return uiterlijk.systeemIsDonker(); }));

        // Drops only the application's connection.
        prive.laatVallen(sessiebus.verbinding());
        ASSERT_TRUE(wachtTot([&] { return verloren; }));
        // Sent after the loss is seen, so this signal cannot reach the sources. Turning light
        // therefore needs the read on the new connection, counted as the second ReadAll.
        nep.verander("org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(2)));
        ASSERT_TRUE(wachtTot([&] { return !uiterlijk.systeemIsDonker(); }));
        EXPECT_EQ(nep.gelezen, 2);
        // Switching back to dark shows the new connection also follows live signals.
        nep.verander("org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(1)));
        ASSERT_TRUE(wachtTot([&] { return uiterlijk.systeemIsDonker(); }));
    }
    bus.unregisterService(portaal::dienst);
    bus.unregisterObject(portaal::pad);
    QDBusConnection::disconnectFromBus("nep-portaal-prive");
}

namespace {

// An XSETTINGS manager's settings as it writes them in its property.
struct XInstelling {
    std::string naam;
    // The variant's index is written as the type byte: 0 integer, 1 string, 2 colour of four
    // 16-bit channels, as in XSETTINGS' own order.
    std::variant<std::int32_t, std::string, std::array<std::uint16_t, 4>> waarde;
};

// Each value is built in the XSETTINGS property layout: byte order, three pad bytes, serial,
// count, then per setting a type byte, a pad byte, a 16-bit name length, the padded name, a
// last-change serial and the value. Net/ThemeName with Adwaita gives 48 bytes: 12 of header, 20 to
// the end of the padded name, 4 of serial, 4 of length, 7 of text and 1 pad byte.
std::string xsettingsData(const std::vector<XInstelling>& instellingen, bool msbEerst = false) {
    std::string d;
    // Writes the low bytes of v, least significant first unless msbEerst asks for the reverse;
    // only the order of the bytes changes, not the values.
    auto getal = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int schuif = 8 * (msbEerst ? bytes - 1 - i : i);
            d.push_back(char((v >> schuif) & 0xff));
        }
    };
    // Pads with zero bytes to the next multiple of four, counted from the start of the whole
    // buffer.
    auto opVier = [&] {
        while (d.size() % 4)
            d.push_back('\0');
    };
    // 1 marks most significant byte first and 0 least; a reader takes the byte order from this
    // byte.
    d.push_back(msbEerst ? 1 : 0);
    d.append(3, '\0');
    getal(7, 4); // serial
    getal(std::uint32_t(instellingen.size()), 4);
    for (const XInstelling& i : instellingen) {
        d.push_back(char(i.waarde.index()));
        d.push_back('\0');
        getal(std::uint32_t(i.naam.size()), 2);
        d += i.naam;
        opVier();
        // A fixed last-change serial for every setting.
        getal(3, 4); // last change
        // Integers take four bytes; strings a length, their bytes and padding; colours four 16-bit
        // values, eight bytes that keep the alignment without padding.
        if (auto* n = std::get_if<std::int32_t>(&i.waarde)) getal(std::uint32_t(*n), 4);
        if (auto* t = std::get_if<std::string>(&i.waarde)) {
            getal(std::uint32_t(t->size()), 4);
            d += *t;
            opVier();
        }
        if (auto* k = std::get_if<std::array<std::uint16_t, 4>>(&i.waarde))
            for (std::uint16_t c : *k)
                getal(c, 2);
    }
    return d;
}

// The theme name sits behind an integer, a string and a colour, and an icon theme with dark in its
// name follows. A reader must therefore skip each value by its type and match the name exactly.
const std::vector<XInstelling> xfce = {
    {"Net/DoubleClickTime", std::int32_t(400)},
    {"Gtk/ColorPalette", std::string("black:white:gray50")},
    {"Gtk/CursorThemeColor", std::array<std::uint16_t, 4>{0xffff, 0, 0, 0xffff}},
    {"Net/ThemeName", std::string("Greybird-dark")},
    {"Net/IconThemeName", std::string("elementary-xfce-dark")},
};

} // namespace

// xsettingsTekst reads one string setting by name from raw property data and gives nothing when
// the setting is absent or the data does not hold together.
TEST(BureaubladXsettings, ThemaUitDeEigenschap) {
    const std::string heel = xsettingsData(xfce);
    // Cut three bytes into the theme's text, so its stated length runs past the end.
    const std::string afgebroken = heel.substr(0, heel.find("Greybird") + 3);
    std::string teLang = xsettingsData({{"Net/ThemeName", std::string("Adwaita")}});
    // In the 48-byte buffer the string's length starts 12 bytes before the end, low byte first, so
    // its value becomes 127.
    teLang[teLang.size() - 12] = char(0x7f); // the string's length, far past the end
    std::string vreemdeSoort = xsettingsData({{"Net/ThemeName", std::string("Adwaita")}});
    // Byte 12 is the first setting's type byte; 9 is not one of the three types.
    vreemdeSoort[12] = 9;
    std::string teVeel = xsettingsData({{"Net/IconThemeName", std::string("Adwaita")}});
    // Byte 8 is the low byte of the little-endian count, so one setting follows a promise of 255.
    teVeel[8] = char(0xff); // the number of settings
    struct Geval {
        const char* naam;
        std::string data;
        std::optional<std::string> thema;
    };
    // Every damaged input must give nullopt, never a partial read. An empty name gives an empty
    // string, which differs from absence. The cut at nine bytes ends inside the count.
    const Geval gevallen[] = {
        {"tussen getallen, kleuren en andere teksten", heel, "Greybird-dark"},
        {"grootste byte eerst", xsettingsData(xfce, true), "Greybird-dark"},
        {"naam met een lengte van precies vier", xsettingsData({{"Net/ThemeName", std::string("Arc!")}}),
         "Arc!"},
        {"lege naam", xsettingsData({{"Net/ThemeName", std::string()}}), ""},
        {"niet gezet", xsettingsData({{"Net/IconThemeName", std::string("Adwaita")}}), std::nullopt},
        {"geen instellingen", xsettingsData({}), std::nullopt},
        {"leeg", "", std::nullopt},
        {"afgebroken in de waarde", afgebroken, std::nullopt},
        {"afgebroken in de kop", heel.substr(0, 9), std::nullopt},
        {"lengte voorbij het einde", teLang, std::nullopt},
        {"onbekende soort", vreemdeSoort, std::nullopt},
        {"meer instellingen beloofd dan er zijn", teVeel, std::nullopt},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        EXPECT_EQ(xsettingsTekst(g.data, "Net/ThemeName"), g.thema);
    }
}

namespace {

// A settings manager as Xfce's, MATE's and Cinnamon's daemons are: it owns _XSETTINGS_S<screen> with a
// window of its own, announces itself on the root window and keeps its settings in a property there.
class NepXsettingsBeheerder {
  public:
    // Opens its own XCB connection and walks to the root of the screen that connection reports, so
    // the selection name carries that screen's number.
    NepXsettingsBeheerder() {
        int scherm = 0;
        c_ = xcb_connect(nullptr, &scherm);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < scherm; ++i)
            xcb_screen_next(&it);
        wortel_ = it.data->root;
        // _XSETTINGS_S followed by the screen number is the selection a settings manager owns; the
        // atoms are interned once here.
        selectie_ = atoom("_XSETTINGS_S" + std::to_string(scherm));
        eigenschap_ = atoom("_XSETTINGS_SETTINGS");
        manager_ = atoom("MANAGER");
    }
    ~NepXsettingsBeheerder() { xcb_disconnect(c_); }
    // True only when the query succeeds and no window owns the selection; a failed query counts as
    // taken, and the test then skips.
    bool selectieVrij() {
        auto* a = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selectie_), nullptr);
        const bool vrij = a && a->owner == XCB_WINDOW_NONE;
        std::free(a);
        return vrij;
    }
    void neem(const std::string& thema) {
        venster_ = xcb_generate_id(c_);
        // A 1 x 1 input-only window at (-1, -1) holds the selection and the settings property; it
        // is never shown.
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, venster_, wortel_, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        // The settings are written before the selection is taken, so a client that reacts to the
        // announcement already finds them.
        zet(thema);
        xcb_set_selection_owner(c_, venster_, selectie_, XCB_CURRENT_TIME);
        // The MANAGER client message goes to the root window with the time, the selection atom and
        // the owning window in its first three fields. It reaches clients that listen for
        // structure changes on the root.
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = wortel_;
        m.type = manager_;
        m.data.data32[0] = XCB_CURRENT_TIME;
        m.data.data32[1] = selectie_;
        m.data.data32[2] = venster_;
        xcb_send_event(c_, 0, wortel_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&m));
        xcb_flush(c_);
    }
    // Replaces the property on the manager's window with a double-click time and the given theme;
    // no new announcement is sent, so clients must follow the property itself.
    void zet(const std::string& thema) {
        const std::string data =
            xsettingsData({{"Net/DoubleClickTime", std::int32_t(400)}, {"Net/ThemeName", thema}});
        // The property's type is the same atom as its name, in 8-bit format, so the length is the
        // byte count.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, venster_, eigenschap_, eigenschap_, 8,
                            std::uint32_t(data.size()), data.data());
        xcb_flush(c_);
    }
    // The daemon ends: its window goes, and with it the selection.
    void stop() {
        // Destroying the owning window ends its ownership of the selection and removes its
        // property; neem makes a fresh window for the next manager.
        xcb_destroy_window(c_, venster_);
        xcb_flush(c_);
    }

  private:
    // Interns the name, creating the atom if it does not exist yet.
    xcb_atom_t atoom(const std::string& naam) {
        auto* a = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(naam.size()), naam.c_str()),
                                        nullptr);
        const xcb_atom_t uit = a->atom;
        std::free(a);
        return uit;
    }
    // Opened in the constructor and closed in the destructor.
    xcb_connection_t* c_;
    xcb_window_t wortel_ = 0, venster_ = 0;
    xcb_atom_t selectie_ = 0, eigenschap_ = 0, manager_ = 0;
};

} // namespace

// Plays a settings manager against running sources: it arrives after start, changes theme twice,
// leaves, and a new one takes over. Then GTK_THEME is set before a second set of sources starts.
TEST(BureaubladXsettings, LookVolgtDeBeheerderEnGtkThemeTerwijlDeAppDraait) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    NepXsettingsBeheerder beheerder;
    // A manager already on the display would own the selection, and its theme would mix with the
    // fake's.
    if (!beheerder.selectieVrij()) GTEST_SKIP() << "the display has a settings manager of its own";
    BureaubladHerstel herstel;
    // GTK_THEME ranks above XSETTINGS, so a value in the environment would hide every change the
    // manager makes.
    qunsetenv("GTK_THEME");
    // The look is built outside both blocks, so it outlives each set of sources.
    QtUiterlijk uiterlijk;
    {
        BureaubladBronnen bronnen;
        // With no manager and nothing else set, the look starts light.
        ASSERT_FALSE(uiterlijk.systeemIsDonker()) << "Xvfb without a manager draws light";

        // The manager starts after the application, as a session's daemons may.
        beheerder.neem("Adwaita-dark");
        ASSERT_TRUE(wachtTot([&] { return uiterlijk.systeemIsDonker(); }));
        // The theme also lands in the shared signals, which the restorer puts back at the end.
        EXPECT_EQ(Bureaublad::gedeeld().signalen().xsettingsThema, "Adwaita-dark");
        // The user picks another theme in the desktop's settings, twice.
        beheerder.zet("Greybird");
        ASSERT_TRUE(wachtTot([&] { return !uiterlijk.systeemIsDonker(); }));
        beheerder.zet("Arc-Dark");
        ASSERT_TRUE(wachtTot([&] { return uiterlijk.systeemIsDonker(); }));
        // The daemon ends: nothing says dark any more.
        beheerder.stop();
        ASSERT_TRUE(wachtTot([&] { return !uiterlijk.systeemIsDonker(); }));
        // When the manager leaves, the XSETTINGS theme is cleared, not kept at its last value.
        EXPECT_FALSE(Bureaublad::gedeeld().signalen().xsettingsThema);
        // A new one takes over.
        beheerder.neem("Yaru-dark");
        ASSERT_TRUE(wachtTot([&] { return uiterlijk.systeemIsDonker(); }));
        beheerder.zet("Yaru");
        ASSERT_TRUE(wachtTot([&] { return !uiterlijk.systeemIsDonker(); }));
    }
    // Started with GTK_THEME: it overrides the manager's light theme, as it does for GTK programs.
    qputenv("GTK_THEME", "Adwaita:dark");
    {
        // GTK_THEME is read when the sources are built, so the look is dark at once, although the
        // manager still holds the light Yaru.
        BureaubladBronnen bronnen;
        EXPECT_TRUE(uiterlijk.systeemIsDonker());
        EXPECT_EQ(Bureaublad::gedeeld().signalen().gtkThemaOmgeving, "Adwaita:dark");
    }
    qunsetenv("GTK_THEME");
    // The manager from the first block is still running and ends here.
    beheerder.stop();
}

namespace {

// The panels as the screen shows them, over a full-screen backdrop, with and without xcompmgr.
struct Panelen : RegelaarTest {
    QtPlanner qt;
    Regelaar* r = nullptr;
    std::unique_ptr<BureaubladHerstel> herstel;
    std::unique_ptr<BureaubladBronnen> bronnen;
    QProcess compositor;

    // Skips off X and grants all permissions and a server consent before the controller starts.
    // The restorer is made before the sources, so it saves the state from before any source ran.
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
        toestemmingen.nu = nep::NepToestemmingen::alles();
        opslag.schrijfCloudToestemming(
            CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, klok.nu()));
        r = &maak();
        r->opstarten();
        herstel = std::make_unique<BureaubladHerstel>();
        bronnen = std::make_unique<BureaubladBronnen>();
    }
    // The compositor goes first, then the sources, and the restorer last, so its write-back comes
    // after the sources are gone.
    void TearDown() override {
        stopCompositor();
        bronnen.reset();
        herstel.reset();
    }
    // It owns the selection before it has redirected and painted the windows: the pictures wait for that.
    bool startCompositor() {
        // Fails if xcompmgr cannot start or compositing is never reported within wachtTot's wait.
        compositor.start("xcompmgr", {});
        return compositor.waitForStarted() && wachtTot([] { return Bureaublad::gedeeld().samengesteld(); });
    }
    void stopCompositor() {
        // Does nothing when no compositor runs, so TearDown can call it after any test.
        if (compositor.state() == QProcess::NotRunning) return;
        // terminate asks the process to end, and waitForFinished gives it three seconds.
        compositor.terminate();
        compositor.waitForFinished(3000);
    }
    // What the screen shows where the window is, once `klopt` holds for it (the X server and the
    // compositor draw it a moment later), saved twice enlarged.
    static QImage scherm(QWindow& w, const QString& naam, const std::function<bool(const QImage&)>& klopt) {
        QImage beeld, vak;
        // The grab is retried until klopt accepts it. If it never does, the last grab is still
        // saved and returned, so the test's own checks report the pixels.
        wachtTot([&] {
            // A 20-pixel border around the window is grabbed as well, so the saved picture shows
            // the backdrop around the panel.
            const QRect r = w.geometry().adjusted(-20, -20, 20, 20);
            // Window id 0 grabs from the whole screen, so this is what X and the compositor show,
            // not what the window rendered.
            vak = w.screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
            // The window's own area, cut from the bordered grab at offset (20, 20).
            beeld = vak.copy(20, 20, w.width(), w.height());
            return klopt(beeld);
        });
        vak.scaled(vak.size() * 2, Qt::KeepAspectRatio, Qt::FastTransformation).save(proef::afdrukPad(naam));
        return beeld;
    }
    // Reads the window's _NET_WM_STATE atoms by name over a display connection of its own; a
    // missing or unreadable property gives an empty list.
    static std::vector<std::string> toestanden(QWindow& w) {
        Display* dpy = XOpenDisplay(nullptr);
        std::vector<std::string> uit;
        Atom type;
        int formaat;
        unsigned long aantal, rest;
        unsigned char* data = nullptr;
        // Asks for up to 64 atoms from offset 0, without deleting the property.
        if (XGetWindowProperty(dpy, w.winId(), XInternAtom(dpy, "_NET_WM_STATE", False), 0, 64, False,
                               XA_ATOM, &type, &formaat, &aantal, &rest, &data) == Success &&
            data) {
            for (unsigned long i = 0; i < aantal; ++i) {
                char* naam = XGetAtomName(dpy, reinterpret_cast<Atom*>(data)[i]);
                uit.emplace_back(naam);
                XFree(naam);
            }
            XFree(data);
        }
        XCloseDisplay(dpy);
        return uit;
    }
};

// Compares red, green and blue, each within marge, and ignores alpha. With marge 24 against black,
// (20, 20, 20) passes and (30, 0, 0) fails.
bool lijktOp(QRgb a, QColor b, int marge = 12) {
    return std::abs(qRed(a) - b.red()) <= marge && std::abs(qGreen(a) - b.green()) <= marge &&
           std::abs(qBlue(a) - b.blue()) <= marge;
}

} // namespace

// For each look the bar and the message capsule are pictured without and then with xcompmgr, with
// backdrop, fill and window states checked. Then the compositor stops, the shapes must return, and
// the open bar's shape must grow.
TEST_F(Panelen, MetEnZonderCompositorGeenZwarteRandEnNooitInDeTaakbalk) {
    if (QProcess::execute("sh", {"-c", "command -v xcompmgr >/dev/null"}) != 0)
        GTEST_SKIP() << "needs xcompmgr";
    // Xvfb starts with no compositing manager, and the first pass relies on that.
    ASSERT_TRUE(wachtTot([] { return !Bureaublad::gedeeld().samengesteld(); })) << "Xvfb has no compositor";

    // The environments pass to their owners; the raw pointers stay to reach their windows, models
    // and shapes.
    auto b = std::make_unique<QtBalkOmgeving>(qt);
    QtBalkOmgeving* balk = b.get();
    Balkbeheerder beheer(qt, std::move(b));
    // The bar is switched off here and on again in each pass, just before its manager starts.
    r->zetToonBalkWaarde(false);
    auto i = std::make_unique<QtIndicatorOmgeving>(qt);
    QtIndicatorOmgeving* indicator = i.get();
    Opnameindicator ind(std::move(i));

    for (bool donker : {false, true}) {
        const QString look = donker ? "donker" : "licht";
        // Sets the fixture's look, which the panels draw in this pass.
        uiterlijk.donker = donker;
        const QColor achter = proef::achtergrond(donker);
        // A full-screen backdrop in the look's colour, so the panels' clear margins show a known
        // colour; it goes when the pass ends.
        QWidget vlak;
        vlak.setWindowFlags(Qt::FramelessWindowHint);
        vlak.setStyleSheet(QString("background: %1").arg(achter.name()));
        vlak.setGeometry(QGuiApplication::primaryScreen()->geometry());
        vlak.show();
        r->zetToonBalkWaarde(true);
        beheer.start(*r);
        // Gives the indicator a message to show.
        r->zetMelding(Regelaar::Melding{"Tekst staat op het klembord.", false});
        ind.toonOfVerberg(*r);
        indicator->model()->werkBij();
        wacht(300);

        // Once started in the second pass, the compositor keeps running until it is stopped after
        // this loop.
        for (bool samengesteld : {false, true}) {
            SCOPED_TRACE((look + (samengesteld ? " met compositor" : " zonder compositor")).toStdString());
            if (samengesteld) {
                ASSERT_TRUE(startCompositor());
            }
            const QString soort = samengesteld ? "met-compositor-" : "zonder-compositor-";
            // The bar: the margin shows what lies behind, the capsule stays black (or lit a little when an
            // earlier test left the pointer over the bar).
            EXPECT_TRUE(wachtTot([&] { return balk->vorm()->vorm().isEmpty() == samengesteld; }));
            // (2, 2) lies in the clear margin and (32, 13) inside the rest capsule; black gets a
            // marge of 24 for the hover light the note mentions.
            auto balkKlopt = [&](const QImage& b) {
                return lijktOp(b.pixel(2, 2), achter) && lijktOp(b.pixel(32, 26 - 8 - 5), Qt::black, 24);
            };
            // The checks are repeated after scherm, so a failure prints the colour seen.
            QImage beeld = scherm(*balk->venster(), "balk-" + soort + look, balkKlopt);
            EXPECT_TRUE(lijktOp(beeld.pixel(2, 2), achter)) << QColor(beeld.pixel(2, 2)).name().toStdString();
            EXPECT_TRUE(lijktOp(beeld.pixel(32, 26 - 8 - 5), Qt::black, 24))
                << QColor(beeld.pixel(32, 26 - 8 - 5)).name().toStdString() << " in " << beeld.width() << "x"
                << beeld.height();
            // The message capsule: the look's fill inside, the backdrop at the corners.
            auto indicatorKlopt = [&](const QImage& b) {
                // Corner (3, 3) must show the backdrop, and the middle, 16 rows down, the look's
                // fill.
                return lijktOp(b.pixel(3, 3), achter) &&
                       lijktOp(b.pixel(b.width() / 2, 12 + 4), donker ? Qt::black : Qt::white);
            };
            beeld = scherm(*indicator->venster(), "indicator-" + soort + look, indicatorKlopt);
            EXPECT_TRUE(lijktOp(beeld.pixel(3, 3), achter)) << QColor(beeld.pixel(3, 3)).name().toStdString();
            EXPECT_TRUE(lijktOp(beeld.pixel(beeld.width() / 2, 12 + 4), donker ? Qt::black : Qt::white));
            // Both panels must carry skip-taskbar and skip-pager with and without compositing.
            for (QWindow* w :
                 {static_cast<QWindow*>(balk->venster()), static_cast<QWindow*>(indicator->venster())}) {
                const auto t = toestanden(*w);
                EXPECT_NE(std::find(t.begin(), t.end(), "_NET_WM_STATE_SKIP_TASKBAR"), t.end());
                EXPECT_NE(std::find(t.begin(), t.end(), "_NET_WM_STATE_SKIP_PAGER"), t.end());
            }
        }
        // The compositor goes away while the panels are up: shaped again.
        stopCompositor();
        // Once compositing is gone both windows need a shape again, so their regions must turn
        // non-empty.
        ASSERT_TRUE(wachtTot([] { return !Bureaublad::gedeeld().samengesteld(); }));
        EXPECT_TRUE(wachtTot(
            [&] { return !balk->vorm()->vorm().isEmpty() && !indicator->vorm()->vorm().isEmpty(); }));
        // The open bar while recording: the shape grows with the capsule.
        balk->model()->tik();
        ASSERT_EQ(r->toestand(), Regelaar::Toestand::neemtOp);
        // The open shape must match the open capsule that the shape test checks.
        EXPECT_TRUE(wachtTot([&] { return balk->vorm()->vorm().boundingRect() == QRect(10, 8, 140, 30); }));
        const QImage open =
            scherm(*balk->venster(), "balk-open-zonder-compositor-" + look, [&](const QImage& b) {
                // (11, 9) lies outside the open capsule's rounded left end, so with no compositor
                // it shows the backdrop.
                return lijktOp(b.pixel(2, 2), achter) && lijktOp(b.pixel(11, 9), achter);
            });
        EXPECT_EQ(balk->vorm()->vorm().boundingRect(), QRect(10, 8, 140, 30));
        EXPECT_TRUE(lijktOp(open.pixel(2, 2), achter)) << QColor(open.pixel(2, 2)).name().toStdString();
        EXPECT_TRUE(lijktOp(open.pixel(11, 9), achter)) << "outside the rounded end";
        // Ends the dictation, returns to klaar and waits before the panels are hidden and the
        // manager stops, so the next pass starts from rest.
        r->annuleerDictaat(false, std::nullopt);
        r->zetToestand(Regelaar::Toestand::klaar);
        wacht(1200);
        ind.verbergPaneel();
        beheer.stop();
        // The message is cleared last, so the next pass sets its own.
        r->zetMelding(std::nullopt);
    }
}
