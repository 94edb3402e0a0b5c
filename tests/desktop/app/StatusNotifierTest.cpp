// The tray item over D-Bus against a stand-in panel on the session bus: the watcher it announces itself
// to and a host that reads it as Plasma's and the AppIndicator hosts do, its icon drawn as they draw it
// on a dark and a light panel.
#include "platform/StatusNotifier.h"
#include "Afdruk.h"
#include "Basis/Tijd.h"
#include "Opslag/GedeeldeOpslag.h"
#include "Opslag/StandaardOpslag.h"
#include "RegelaarOpNep.h"
#include "Wachten.h"
#include "fakes/Nep.h"
#include "gezicht/Bureaublad.h"
#include "platform/Dialogen.h"
#include "platform/QtPlanner.h"
#include "platform/Sneltoetsen.h"
#include "platform/Systeemvakitem.h"
#include "platform/Toetsvertaling.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace zegwerk;
using namespace zegwerk::app;

using proef::wacht;
using proef::wachtTot;

namespace {

// org.kde.StatusNotifierWatcher as a panel runs it.
class NepWachter : public QDBusVirtualObject {
  public:
    // Service names handed to RegisterStatusNotifierItem, in the order they arrive and with
    // repeats kept. Tests poll it for the item's own service name, and clear it before a restart
    // so that only a fresh registration counts.
    QStringList aangemeld;

    // Returns the same description whatever path is asked for. It lists only the registration
    // method and the host-registered property.
    QString introspect(const QString&) const override {
        return R"(<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
</interface>)";
    }
    // A registration appends the first argument, or an empty string when there is none, and gets
    // an empty reply. Any Properties.Get is answered true without looking at which property was
    // asked, so the item always sees a host as present. Every other message returns false and is
    // left unhandled by this object.
    bool handleMessage(const QDBusMessage& vraag, const QDBusConnection& bus) override {
        if (vraag.member() == "RegisterStatusNotifierItem") {
            aangemeld << vraag.arguments().value(0).toString();
            bus.send(vraag.createReply());
            return true;
        }
        if (vraag.interface() == "org.freedesktop.DBus.Properties" && vraag.member() == "Get") {
            bus.send(vraag.createReply(QVariant::fromValue(QDBusVariant(true))));
            return true;
        }
        return false;
    }
};

// The panel: its watcher, and the host's reading of the items, each on a connection of its own.
class NepPaneel : public QObject {
    Q_OBJECT

  public:
    // A private connection under its own name gives the watcher and the host calls a sender
    // distinct from the application's sessionBus connection. The SNI types are registered here,
    // before any reply below is decoded with them.
    NepPaneel() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "nep-paneel")) {
        registreerSniTypen();
    }
    // The name and object are released before the named connection is dropped. disconnectFromBus
    // must use the same name the constructor connected with.
    ~NepPaneel() override {
        stop();
        QDBusConnection::disconnectFromBus("nep-paneel");
    }
    // The object is registered before the name is claimed, so an item that reacts to the name
    // appearing finds the watcher already at sniWachterPad. The && short-circuits: if the object
    // cannot be registered, the name is never claimed. The result is false when another connection
    // already owns sniWachter.
    bool start() {
        return bus_.registerVirtualObject(sniWachterPad, &wachter) && bus_.registerService(sniWachter);
    }
    // Dropping the name is what the item observes as the panel going away. The restart test relies
    // on this, then calls start() again on the same connection.
    void stop() {
        bus_.unregisterService(sniWachter);
        bus_.unregisterObject(sniWachterPad);
    }

    // A call to the item, answered while this thread's event loop runs (the item lives on it too).
    QDBusMessage vraag(const QString& dienst, const char* pad, const char* interface, const char* methode,
                       const QVariantList& argumenten = {}) {
        // The call is sent asynchronously, and wachtTot keeps the event loop turning until the
        // reply arrives. EXPECT is used rather than ASSERT because gtest's ASSERT only works in
        // functions returning void. If the wait gives up, the caller gets whatever reply() holds
        // at that point.
        QDBusMessage m = QDBusMessage::createMethodCall(dienst, pad, interface, methode);
        m.setArguments(argumenten);
        QDBusPendingCall antwoord = bus_.asyncCall(m, 5000);
        EXPECT_TRUE(wachtTot([&] { return antwoord.isFinished(); }));
        return antwoord.reply();
    }
    // A call as a host makes it; none when no answer came within `binnenMs`.
    std::optional<QDBusMessage> vraagBinnen(const QString& dienst, const char* pad, const char* interface,
                                            const char* methode, const QVariantList& argumenten,
                                            int binnenMs) {
        // The bus timeout of 30 s is kept longer than binnenMs, so a call that hangs is caught by
        // the shorter poll and reported as nullopt. An error reply from the bus would look like an
        // answer. So nullopt means no answer in time, and an ErrorMessage means the item answered
        // with an error.
        QDBusMessage m = QDBusMessage::createMethodCall(dienst, pad, interface, methode);
        m.setArguments(argumenten);
        QDBusPendingCall antwoord = bus_.asyncCall(m, 30000);
        if (!wachtTot([&] { return antwoord.isFinished(); }, binnenMs)) return std::nullopt;
        return antwoord.reply();
    }
    // GetAll returns one a{sv} argument, which arrives as a QDBusArgument and is streamed into the
    // map. On an error reply the map stays empty, so the callers' value checks fail instead of
    // decoding garbage.
    QVariantMap eigenschappen(const QString& dienst) {
        const QDBusMessage a = vraag(dienst, sniPad, "org.freedesktop.DBus.Properties", "GetAll",
                                     {QString("org.kde.StatusNotifierItem")});
        QVariantMap uit;
        if (a.type() == QDBusMessage::ReplyMessage) a.arguments().value(0).value<QDBusArgument>() >> uit;
        return uit;
    }
    // GetLayout is asked with parent 0 (the root), depth -1 and an empty property list. The reply
    // carries the revision first and the layout second. revisie is an optional out-parameter; pass
    // null to ignore it.
    DbusMenuItem indeling(const QString& dienst, uint* revisie = nullptr) {
        const QDBusMessage a =
            vraag(dienst, sniMenuPad, "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
        EXPECT_EQ(a.type(), QDBusMessage::ReplyMessage) << a.errorMessage().toStdString();
        if (revisie) *revisie = a.arguments().value(0).toUInt();
        return qdbus_cast<DbusMenuItem>(a.arguments().value(1));
    }
    // A call sent without waiting for its answer, as a host that fires many.
    QDBusPendingCall stuur(const QString& dienst, const char* pad, const char* interface, const char* methode,
                           const QVariantList& argumenten) {
        // Unlike vraag, this neither waits nor checks the reply. The 60 s timeout outlasts the
        // bursts of thousands that the tests queue, and the caller polls isFinished on the
        // returned calls.
        QDBusMessage m = QDBusMessage::createMethodCall(dienst, pad, interface, methode);
        m.setArguments(argumenten);
        return bus_.asyncCall(m, 60000);
    }
    // Sends Event(id, "clicked", empty string wrapped in a variant, timestamp 0) and waits for the
    // reply. The reply's type is not checked, so a click on an unknown id passes silently.
    void klik(const QString& dienst, int id) {
        vraag(dienst, sniMenuPad, "com.canonical.dbusmenu", "Event",
              {id, QString("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
    }
    // The item's signals, counted as a host that redraws on them.
    void volg(const QString& dienst) {
        // Each SLOT signature must match the signal's D-Bus arguments for QtDBus to connect it:
        // nieuweIndeling takes (uint, int) for LayoutUpdated's (u, i). Call this before the change
        // being watched, or earlier signals are missed.
        bus_.connect(dienst, sniPad, "org.kde.StatusNotifierItem", "NewIcon", this, SLOT(nieuwIcoon()));
        bus_.connect(dienst, sniPad, "org.kde.StatusNotifierItem", "NewToolTip", this, SLOT(nieuweTooltip()));
        bus_.connect(dienst, sniMenuPad, "com.canonical.dbusmenu", "LayoutUpdated", this,
                     SLOT(nieuweIndeling(uint, int)));
    }

    NepWachter wachter;
    // Only ever incremented, never reset; tests wait for them to rise above 0 or compare against a
    // count.
    int iconen = 0, tooltips = 0, indelingen = 0;

  public slots:
    void nieuwIcoon() { ++iconen; }
    void nieuweTooltip() { ++tooltips; }
    void nieuweIndeling(uint, int) { ++indelingen; }

  private:
    QDBusConnection bus_;
};

// Within which a host's call is answered: an unanswered one waits for the call's own 30 s, and one
// answered only after a dialog closes waits for the user.
constexpr int antwoordBinnenMs = 10000;

// A missing label yields an invalid QVariant, and so an empty string.
QString label(const DbusMenuItem& m) {
    return m.eigenschappen.value("label").toString();
}

// Searches direct children only and returns the first match. The pointer points into
// wortel.kinderen, so it is valid only while that tree is alive and unchanged; reassigning the
// tree leaves earlier pointers dangling.
const DbusMenuItem* zoek(const DbusMenuItem& wortel, const QString& tekst) {
    for (const DbusMenuItem& k : wortel.kinderen)
        if (label(k) == tekst) return &k;
    return nullptr;
}

// The controller and its fakes, used below as regelaar, klok, opnemers, toestemmingen, uiterlijk
// and standaard, come from RegelaarOpNep. Each test builds its own panel and item.
struct Sni : ::testing::Test, RegelaarOpNep {
    // Actions the item passes to the application callback, in the order they arrive.
    std::vector<MenuActie> appActies;
    // Captured when the fixture is built, before any test changes the look, so that TearDown can
    // put the shared desktop signals back.
    BureaubladSignalen vooraf = Bureaublad::gedeeld().signalen();
    // Held by pointer so the panel's connection is only opened once SetUp knows the test will run.
    std::unique_ptr<NepPaneel> paneel;

    void SetUp() override {
        // Both skips come before the panel exists. If another watcher owns the name, start() could
        // not claim it, and the item would register with that panel instead.
        if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "needs a session bus";
        if (QDBusConnection::sessionBus().interface()->isServiceRegistered(sniWachter))
            GTEST_SKIP() << "a panel of this session holds the watcher; the tests want a bus of their own";
        // The controller has to exist before the panel, because each maakItem call dereferences
        // it.
        startRegelaar();
        paneel = std::make_unique<NepPaneel>();
    }
    void TearDown() override { Bureaublad::gedeeld().zetSignalen(vooraf); }
    // Each call builds a fresh item on the current regelaar. The callback captures this, so the
    // item must not outlive the fixture.
    std::unique_ptr<Systeemvakitem> maakItem() {
        return std::make_unique<Systeemvakitem>(*regelaar, [this](MenuActie a) { appActies.push_back(a); });
    }
    // Replaces the whole shared signal set with default values, except portaalKleurschema, which
    // is 1 for donker and 2 otherwise. TearDown's restore undoes this.
    static void zetLook(bool donker) {
        BureaubladSignalen s;
        s.portaalKleurschema = donker ? 1u : 2u;
        Bureaublad::gedeeld().zetSignalen(s);
    }
};

} // namespace

// Runs the whole host conversation in order: registration, fixed properties, icon, menu, click,
// state change, and finally the item leaving.
TEST_F(Sni, EigenschappenEnMenuVoorDeHost) {
    ASSERT_TRUE(paneel->start());
    auto item = maakItem();
    // A watcher is running, so sni() must be non-null from the start.
    ASSERT_TRUE(item->sni()) << "a watcher runs: the item goes over D-Bus";
    const QString dienst = item->sni()->dienst();
    // Registration is checked from both sides: the watcher received the name, and the item
    // recorded that its registration succeeded.
    ASSERT_TRUE(wachtTot([&] { return paneel->wachter.aangemeld.contains(dienst); }));
    EXPECT_TRUE(wachtTot([&] { return item->sni()->aangemeld(); }));
    EXPECT_FALSE(item->icoon()) << "no second icon through XEmbed";
    // Signal counting starts here, so the recording step below can wait for counts above 0.
    paneel->volg(dienst);

    QVariantMap e = paneel->eigenschappen(dienst);
    // WindowId is compared with an int 0; QVariant equality has to accept the item's own integer
    // type.
    const std::pair<const char*, QVariant> vast[] = {
        {"Title", QString("Zegwerk")}, {"Id", QString("zegwerk")}, {"Category", QString("ApplicationStatus")},
        {"Status", QString("Active")}, {"ItemIsMenu", true},       {"WindowId", 0},
    };
    for (const auto& [naam, waarde] : vast)
        EXPECT_EQ(e.value(naam), waarde) << naam;
    EXPECT_EQ(e.value("Menu").value<QDBusObjectPath>().path(), "/MenuBar");
    // The icon by name, in the folder given with it, as a host colours it itself.
    const QString map = e.value("IconThemePath").toString();
    // The folder must end in /icons and the name must have the form zegwerk-mic-…-symbolic. The
    // file is then opened from that folder to confirm it exists and carries the colour-scheme
    // class.
    const QString naam = e.value("IconName").toString();
    EXPECT_TRUE(map.endsWith("/icons")) << map.toStdString();
    EXPECT_TRUE(naam.startsWith("zegwerk-mic-") && naam.endsWith("-symbolic")) << naam.toStdString();
    QFile svg(map + "/" + naam + ".svg");
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << svg.fileName().toStdString();
    EXPECT_TRUE(svg.readAll().contains("class=\"ColorScheme-Text\""));
    // Pictures as well, for hosts that take no names.
    const auto beelden = qdbus_cast<SniBeelden>(e.value("IconPixmap"));
    ASSERT_FALSE(beelden.isEmpty());
    for (const SniBeeld& b : beelden)
        EXPECT_EQ(b.argb.size(), b.breedte * b.hoogte * 4);
    EXPECT_EQ(qdbus_cast<SniTooltip>(e.value("ToolTip")).titel, "Zegwerk: Klaar");

    // The menu: the model's entries, the lines that only tell cannot be chosen, the switches ticked.
    uint revisie = 0;
    // The revision is kept so it can be compared with the one returned after the click.
    DbusMenuItem wortel = paneel->indeling(dienst, &revisie);
    EXPECT_EQ(wortel.eigenschappen.value("children-display"), "submenu");
    // The D-Bus children must match the controller's own menu model one for one, compared by
    // index.
    const auto regels = menuInhoud(*regelaar);
    ASSERT_EQ(wortel.kinderen.size(), qsizetype(regels.size()));
    for (std::size_t i = 0; i < regels.size(); ++i) {
        const DbusMenuItem& kind = wortel.kinderen[qsizetype(i)];
        SCOPED_TRACE(regels[i].titel);
        // For separators only the type is checked; their title is not compared.
        if (regels[i].soort == MenuRegel::Soort::scheiding) {
            EXPECT_EQ(kind.eigenschappen.value("type"), "separator");
            continue;
        }
        EXPECT_EQ(label(kind), QString::fromStdString(regels[i].titel));
        // A missing enabled property counts as true. Entries of kind tekst must be disabled and
        // every other kind enabled.
        EXPECT_EQ(kind.eigenschappen.value("enabled", true).toBool(),
                  regels[i].soort != MenuRegel::Soort::tekst);
    }
    // Before any click, the bar entry is a checkmark with toggle-state 1.
    const DbusMenuItem* balk = zoek(wortel, "Toon balkje");
    ASSERT_TRUE(balk);
    EXPECT_EQ(balk->eigenschappen.value("toggle-type"), "checkmark");
    EXPECT_EQ(balk->eigenschappen.value("toggle-state"), 1);

    // A click in the host's menu reaches the controller; the host is told to read the menu again.
    const int balkId = balk->id;
    paneel->klik(dienst, balkId);
    ASSERT_TRUE(wachtTot([&] { return !regelaar->toonBalk(); }));
    // Wait for LayoutUpdated before reading the layout again; otherwise the old layout could be
    // read.
    ASSERT_TRUE(wachtTot([&] { return paneel->indelingen > 0; }));
    uint nieuweRevisie = 0;
    wortel = paneel->indeling(dienst, &nieuweRevisie);
    // The revision must grow with each new layout, or a host keeps its cached menu.
    EXPECT_GT(nieuweRevisie, revisie);
    EXPECT_EQ(zoek(wortel, "Toon balkje")->eigenschappen.value("toggle-state"), 0);
    // A click on an entry of the menu the host had before reaches nothing.
    paneel->klik(dienst, balkId);
    wacht(100);
    EXPECT_FALSE(regelaar->toonBalk());
    // Looked up in the new layout, so the id is current. The action must arrive exactly once, as
    // stoppen.
    paneel->klik(dienst, zoek(wortel, "Stop Zegwerk")->id);
    ASSERT_TRUE(wachtTot([&] { return !appActies.empty(); }));
    EXPECT_EQ(appActies, std::vector<MenuActie>{MenuActie::stoppen});

    // Recording: another icon and another tip, announced.
    regelaar->zetToestand(Regelaar::Toestand::neemtOp);
    ASSERT_TRUE(wachtTot([&] { return paneel->iconen > 0 && paneel->tooltips > 0; }));
    e = paneel->eigenschappen(dienst);
    EXPECT_TRUE(e.value("IconName").toString().startsWith("zegwerk-audio-waveform-"));
    // The new icon file lies in the same folder the item announced at the start.
    EXPECT_TRUE(QFile::exists(map + "/" + e.value("IconName").toString() + ".svg"));
    EXPECT_EQ(qdbus_cast<SniTooltip>(e.value("ToolTip")).titel, "Zegwerk: Neemt op");
    // The item leaves with the program.
    item.reset();
    EXPECT_EQ(paneel
                  ->vraag(dienst, sniPad, "org.freedesktop.DBus.Properties", "GetAll",
                          {QString("org.kde.StatusNotifierItem")})
                  .type(),
              QDBusMessage::ErrorMessage);
}

// No panel at the start, so the item falls back to an embedded icon. When the watcher appears it
// must switch to D-Bus, drop that icon, and register again after a panel restart under the same
// service name.
TEST_F(Sni, EenPaneelDatLaterStartNeemtHetIcoonOver) {
    auto item = maakItem();
    EXPECT_FALSE(item->sni()) << "no watcher: the icon is embedded";
    ASSERT_TRUE(item->icoon());
    EXPECT_TRUE(item->icoon()->isVisible());
    // The panel starts after the program, as at login.
    ASSERT_TRUE(paneel->start());
    // The switch happens without any call from the test: the item has to notice the watcher
    // appear.
    ASSERT_TRUE(wachtTot([&] { return item->sni() != nullptr; }));
    const QString dienst = item->sni()->dienst();
    ASSERT_TRUE(wachtTot([&] { return paneel->wachter.aangemeld.contains(dienst); }));
    EXPECT_FALSE(item->icoon());
    EXPECT_EQ(paneel->eigenschappen(dienst).value("Title"), "Zegwerk");
    // The panel restarts: the new watcher hears of the item as well.
    paneel->stop();
    // Cleared between stop and start, so only a registration made to the restarted watcher
    // satisfies the wait below.
    paneel->wachter.aangemeld.clear();
    ASSERT_TRUE(paneel->start());
    ASSERT_TRUE(wachtTot([&] { return paneel->wachter.aangemeld.contains(dienst); }));
    EXPECT_EQ(item->sni()->dienst(), dienst);
}

// The icon as hosts draw it: Plasma puts its panel's text colour into the colour scheme's style, the
// GTK-based hosts fill every shape with their foreground. Legible on a dark and a light panel, whatever
// the application's own look.
TEST_F(Sni, LeesbaarOpDonkerEnLichtPaneelInBeideLooks) {
    // Each of the two application looks is tried on both panels, and each as both kinds of host
    // draw it: 2×2×2 renders, all checked for contrast. They are also laid out on one sheet saved
    // for inspection.
    ASSERT_TRUE(paneel->start());
    auto item = maakItem();
    ASSERT_TRUE(item->sni());
    const QString dienst = item->sni()->dienst();
    struct Paneel {
        const char* naam;
        QColor achter, tekst;
    };
    // Breeze's dark and light panel.
    const Paneel panelen[] = {{"donker", QColor(0x31, 0x36, 0x3b), QColor(0xfc, 0xfc, 0xfc)},
                              {"licht", QColor(0xef, 0xf0, 0xf1), QColor(0x23, 0x26, 0x29)}};
    // Each icon is drawn at px = 22 inside a cell of vak = 30, offset by 4 px (22 + 4 = 26 < 30).
    // The sheet has 4 columns (panel × host) and 2 rows (look), so it is 120×60 px.
    const int px = 22, vak = 30;
    QImage vel(2 * 2 * vak, 2 * vak, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&vel);
    // vernieuw is called after zetLook so the item reads the new look before its properties are
    // read again.
    for (bool donker : {false, true}) {
        SCOPED_TRACE(donker ? "look donker" : "look licht");
        zetLook(donker);
        item->vernieuw();
        const QVariantMap e = paneel->eigenschappen(dienst);
        QFile f(e.value("IconThemePath").toString() + "/" + e.value("IconName").toString() + ".svg");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray svg = f.readAll();
        // The first "color:#" marks the default colour in the style. ASSERT_GT 0 fails both when
        // it is missing (-1) and when it sits at the very start.
        const int standaard = svg.indexOf("color:#");
        ASSERT_GT(standaard, 0);
        for (int i = 0; i < 2; ++i) {
            const Paneel& paneel = panelen[i];
            SCOPED_TRACE(paneel.naam);
            QByteArray plasma = svg, gtk = svg;
            // Offset 6 skips "color:" to reach the '#'. The 7 bytes "#rrggbb" are swapped for
            // QColor::name(), which is also 7 characters, so the rest of the file stays in place.
            plasma.replace(standaard + 6, 7, paneel.tekst.name().toLatin1());
            // The second host style replaces every "currentColor" with the panel's text colour.
            gtk.replace("currentColor", paneel.tekst.name().toLatin1());
            for (int host = 0; host < 2; ++host) {
                QImage beeld(px, px, QImage::Format_ARGB32_Premultiplied);
                beeld.fill(paneel.achter);
                QPainter q(&beeld);
                // Both hosts' versions render scaled to the whole 22×22 image, over a background
                // already filled with the panel colour.
                QSvgRenderer(host == 0 ? plasma : gtk).render(&q);
                q.end();
                // The strongest contrast found in the rendered icon against the panel background
                // must reach at least 7, as proef::sterksteContrast measures it.
                EXPECT_GE(proef::sterksteContrast(beeld, paneel.achter), 7) << (host == 0 ? "plasma" : "gtk");
                // Column (i*2 + host) holds panel i and host; the bool donker picks row 0 for the
                // light look and row 1 for the dark one.
                const QRect plek((i * 2 + host) * vak, donker * vak, vak, vak);
                p.fillRect(plek, paneel.achter);
                p.drawImage(plek.topLeft() + QPoint(4, 4), beeld);
            }
        }
    }
    p.end();
    // The sheet is enlarged four times, to 480×240, before saving.
    EXPECT_TRUE(vel.scaled(vel.size() * 4).save(proef::afdrukPad("sni-panelen")));
}

namespace {

// Builds an EventGroup payload of events in the given order, each with an empty string as data and
// timestamp 0.
QVariant gebeurtenissen(std::initializer_list<std::pair<int, const char*>> lijst) {
    DbusMenuGebeurtenissen uit;
    for (const auto& [id, soort] : lijst)
        uit.push_back({id, QString(soort), QDBusVariant(QString()), 0u});
    return QVariant::fromValue(uit);
}

// Decodes a D-Bus ai reply argument into a list of ints.
QList<int> ints(const QVariant& v) {
    return qdbus_cast<QList<int>>(v);
}

// The methods and signals of an interface in the introspection, each with its argument types in order
// (a method's with "in:" or "out:" before them, the ins first: only the order within each counts).
std::map<std::string, std::vector<std::string>> leden(const QString& xml, const QString& interface) {
    std::map<std::string, std::vector<std::string>> uit;
    QXmlStreamReader lezer(xml);
    bool binnen = false, methode = false;
    std::string lid;
    while (!lezer.atEnd()) {
        lezer.readNext();
        if (!lezer.isStartElement()) continue;
        const auto a = lezer.attributes();
        if (lezer.name() == u"interface") {
            // binnen stays set until the next interface element starts, so only members of the
            // asked interface are collected.
            binnen = a.value("name") == interface;
        } else if (binnen && (lezer.name() == u"method" || lezer.name() == u"signal")) {
            methode = lezer.name() == u"method";
            lid = (lezer.name().toString() + " " + a.value("name").toString()).toStdString();
            // The entry is created here so that a member without arguments still appears in the
            // map.
            uit[lid];
        } else if (binnen && lezer.name() == u"arg") {
            const QString richting = methode ? a.value("direction").toString() + ":" : QString();
            uit[lid].push_back((richting + a.value("type").toString()).toStdString());
        }
    }
    // The predicate is nonzero (true) for every type not starting with "out:". stable_partition
    // therefore moves the ins first and keeps the order within each group; for example [out:u,
    // in:i, in:s] becomes [in:i, in:s, out:u].
    for (auto& [naam, typen] : uit)
        std::stable_partition(typen.begin(), typen.end(),
                              [](const std::string& t) { return t.rfind("out:", 0); });
    return uit;
}

} // namespace

// The menu interface whole, as the protocol gives it: a host that checks the introspection, or calls a
// method QtDBus left out, finds every one.
TEST_F(Sni, DeIntrospectieNoemtHetHeleMenuprotocol) {
    // The introspection is asked like any host call, with the same deadline.
    ASSERT_TRUE(paneel->start());
    auto item = maakItem();
    ASSERT_TRUE(item->sni());
    const auto antwoord =
        paneel->vraagBinnen(item->sni()->dienst(), sniMenuPad, "org.freedesktop.DBus.Introspectable",
                            "Introspect", {}, antwoordBinnenMs);
    ASSERT_TRUE(antwoord);
    // Members the item lists beyond these are not checked; each listed one must be present with
    // exactly these argument types.
    const auto l = leden(antwoord->arguments().value(0).toString(), "com.canonical.dbusmenu");
    const std::map<std::string, std::vector<std::string>> verwacht{
        {"method GetLayout", {"in:i", "in:i", "in:as", "out:u", "out:(ia{sv}av)"}},
        {"method GetGroupProperties", {"in:ai", "in:as", "out:a(ia{sv})"}},
        {"method GetProperty", {"in:i", "in:s", "out:v"}},
        {"method Event", {"in:i", "in:s", "in:v", "in:u"}},
        {"method EventGroup", {"in:a(isvu)", "out:ai"}},
        {"method AboutToShow", {"in:i", "out:b"}},
        {"method AboutToShowGroup", {"in:ai", "out:ai", "out:ai"}},
        {"signal ItemsPropertiesUpdated", {"a(ia{sv})", "a(ias)"}},
        {"signal LayoutUpdated", {"u", "i"}},
        {"signal ItemActivationRequested", {"i", "u"}},
    };
    for (const auto& [naam, typen] : verwacht) {
        ASSERT_TRUE(l.count(naam)) << naam;
        EXPECT_EQ(l.at(naam), typen) << naam;
    }
}

// Every call a host makes is answered at once, for an id or property the menu holds and for one it does
// not: as Xfce's panel calls (EventGroup), and as MATE's, Plasma's and waybar's do.
TEST_F(Sni, ElkeVraagVanEenHostKrijgtMeteenAntwoord) {
    // Each row sends one call and states whether an error reply is expected. A row's own check
    // runs only on a normal reply. Afterwards the test confirms that none of the calls changed
    // anything.
    ASSERT_TRUE(paneel->start());
    auto item = maakItem();
    ASSERT_TRUE(item->sni());
    const QString dienst = item->sni()->dienst();
    const DbusMenuItem wortel = paneel->indeling(dienst);
    const DbusMenuItem* balk = zoek(wortel, "Toon balkje");
    ASSERT_TRUE(balk);
    // 99999 is taken as an id the menu does not hold.
    const int bekend = balk->id, onbekend = 99999;
    const auto leeg = QVariant::fromValue(QDBusVariant(QString()));

    struct Geval {
        const char* naam;
        const char* methode;
        QVariantList argumenten;
        bool fout;
        // Left empty for rows whose reply only needs the right type.
        std::function<void(const QDBusMessage&)> controleer = {};
    };
    const std::vector<Geval> gevallen{
        {"GetLayout van de wortel", "GetLayout", {0, -1, QStringList()}, false},
        {"GetLayout van een bekend id",
         "GetLayout",
         {bekend, 0, QStringList()},
         false,
         [&](const QDBusMessage& a) {
             // The returned layout's root is the entry that was asked for.
             EXPECT_EQ(qdbus_cast<DbusMenuItem>(a.arguments().value(1)).id, bekend);
         }},
        {"GetLayout van een onbekend id", "GetLayout", {onbekend, -1, QStringList()}, true},
        {"GetGroupProperties",
         "GetGroupProperties",
         {QVariant::fromValue(QList<int>{bekend, onbekend}), QStringList{"label"}},
         false,
         [&](const QDBusMessage& a) {
             // The unknown id is simply left out: the one entry returned is the known one, with
             // its label.
             const auto e = qdbus_cast<DbusMenuEigenschappenLijst>(a.arguments().value(0));
             ASSERT_EQ(e.size(), 1);
             EXPECT_EQ(e[0].id, bekend);
             EXPECT_EQ(e[0].eigenschappen.value("label"), "Toon balkje");
         }},
        {"GetProperty van een bekend id",
         "GetProperty",
         {bekend, QString("label")},
         false,
         [](const QDBusMessage& a) {
             // GetProperty wraps the value in a variant, which is unwrapped here before comparing.
             EXPECT_EQ(a.arguments().value(0).value<QDBusVariant>().variant(), "Toon balkje");
         }},
        {"GetProperty van een onbekend id", "GetProperty", {onbekend, QString("label")}, true},
        {"GetProperty die de wortel niet heeft", "GetProperty", {0, QString("icon-name")}, true},
        {"GetProperty die een onderdeel niet heeft", "GetProperty", {bekend, QString("icon-name")}, true},
        {"Event op een bekend id", "Event", {bekend, QString("hovered"), leeg, 0u}, false},
        {"Event geopend op de wortel", "Event", {0, QString("opened"), leeg, 0u}, false},
        {"Event op een onbekend id", "Event", {onbekend, QString("clicked"), leeg, 0u}, true},
        {"EventGroup",
         "EventGroup",
         {gebeurtenissen({{onbekend, "clicked"}, {bekend, "hovered"}})},
         false,
         [&](const QDBusMessage& a) { EXPECT_EQ(ints(a.arguments().value(0)), QList<int>{onbekend}); }},
        {"AboutToShow van de wortel",
         "AboutToShow",
         {0},
         false,
         [](const QDBusMessage& a) { EXPECT_FALSE(a.arguments().value(0).toBool()); }},
        {"AboutToShow van een onbekend id", "AboutToShow", {onbekend}, true},
        {"AboutToShowGroup",
         "AboutToShowGroup",
         {QVariant::fromValue(QList<int>{0, bekend, onbekend})},
         false,
         [&](const QDBusMessage& a) {
             // AboutToShowGroup replies with the ids needing an update first (none) and the
             // unknown ids second.
             EXPECT_EQ(ints(a.arguments().value(0)), QList<int>{});
             EXPECT_EQ(ints(a.arguments().value(1)), QList<int>{onbekend});
         }},
    };
    // vraagBinnen turns a missing answer into a failure, so a call the item never answers is
    // caught within antwoordBinnenMs instead of hanging the test.
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        const auto a = paneel->vraagBinnen(dienst, sniMenuPad, "com.canonical.dbusmenu", g.methode,
                                           g.argumenten, antwoordBinnenMs);
        ASSERT_TRUE(a) << "no answer";
        EXPECT_EQ(a->type(), g.fout ? QDBusMessage::ErrorMessage : QDBusMessage::ReplyMessage)
            << a->errorName().toStdString() << " " << a->errorMessage().toStdString();
        // The check is skipped when the type is wrong; the EXPECT above has already reported that.
        if (g.controleer && a->type() == QDBusMessage::ReplyMessage) g.controleer(*a);
    }
    // None of it chose an entry.
    wacht(50);
    EXPECT_TRUE(regelaar->toonBalk());
    EXPECT_TRUE(appActies.empty());
}

// Xfce's panel clicks an entry through EventGroup.
TEST_F(Sni, EenKlikViaEventGroupStartEenDictaat) {
    // Recordings go to a temporary folder, and consent is stored beforehand so the start needs no
    // dialog. The controller is then rebuilt, so it runs on these settings.
    QTemporaryDir opnames;
    opnemers.instellen = [&](nep::NepOpnemerStaat& s) { s.map = opnames.path().toStdString(); };
    GedeeldeOpslag(standaard).schrijfCloudToestemming(
        CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, klok.nu()));
    // The old controller is destroyed before the new one is built from the same fakes.
    regelaar.reset();
    regelaar =
        std::make_unique<Regelaar>(nep::nepOnderdelen(klok, toestemmingen, opnemers, uiterlijk, standaard));
    regelaar->opstarten();

    ASSERT_TRUE(paneel->start());
    auto item = maakItem();
    ASSERT_TRUE(item->sni());
    const QString dienst = item->sni()->dienst();
    const DbusMenuItem* start = nullptr;
    const DbusMenuItem wortel = paneel->indeling(dienst);
    start = zoek(wortel, "Start dicteren");
    ASSERT_TRUE(start);
    // A single click on the start entry, sent as a one-event group.
    const auto a = paneel->vraagBinnen(dienst, sniMenuPad, "com.canonical.dbusmenu", "EventGroup",
                                       {gebeurtenissen({{start->id, "clicked"}})}, antwoordBinnenMs);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->type(), QDBusMessage::ReplyMessage) << a->errorMessage().toStdString();
    // An empty error list means the id was accepted.
    EXPECT_EQ(ints(a->arguments().value(0)), QList<int>{});
    EXPECT_TRUE(wachtTot([&] { return regelaar->toestand() == Regelaar::Toestand::neemtOp; }));
    EXPECT_EQ(regelaar->bron(), Regelaar::Bron::menu);
    // The dictation is cancelled so the test does not end while recording.
    regelaar->annuleerDictaat(false, std::nullopt);
}

namespace {

// How many log lines begin with `begin`, once the controller's lines are written.
int regelsMet(Regelaar& r, const std::shared_ptr<StandaardOpslag>& standaard, const std::string& begin) {
    // Waits for pending log writes first, so lines from work just finished are counted. A line
    // counts when its text starts with begin.
    r.wachtOpLogboek();
    int n = 0;
    for (const auto& regel : GedeeldeOpslag(standaard).logboek())
        n += regel.tekst.rfind(begin, 0) == 0;
    return n;
}

// aantal identical click events on one id; 0 gives an empty group.
QVariant klikken(int id, int aantal) {
    return QVariant::fromValue(
        DbusMenuGebeurtenissen(aantal, {id, QString("clicked"), QDBusVariant(QString()), 0u}));
}

// Ids of the root's direct children, in menu order.
QList<int> idsVan(const DbusMenuItem& wortel) {
    QList<int> uit;
    for (const DbusMenuItem& k : wortel.kinderen)
        uit.push_back(k.id);
    return uit;
}

} // namespace

// Whatever a caller's lists hold, the work and the answer stay within the menu: an answer past what the
// bus carries would cost the item its connection, the tray icon and every later notification with it.
TEST_F(Sni, LangeLijstenKrijgenEenAntwoordNaarDeMaatVanHetMenu) {
    // Each row sends a list of two million items, and the reply must still match the menu's size.
    // After every row, the item must still be reachable on the bus.
    ASSERT_TRUE(paneel->start());
    auto item = maakItem();
    ASSERT_TRUE(item->sni());
    const QString dienst = item->sni()->dienst();
    const DbusMenuItem wortel = paneel->indeling(dienst);
    const QList<int> menuIds = idsVan(wortel);
    const int bekend = zoek(wortel, "Toon balkje")->id, onbekend = 99999;

    // menuVaak cycles through the menu ids; with 10 entries, for example, index i takes menuIds[i
    // % 10]. elkOnbekend runs over the distinct ids 1,000,000 to 2,999,999. eenOnbekendVaak
    // repeats 99999, with the known id placed in the middle.
    constexpr int veel = 2'000'000;
    QList<int> menuVaak, elkOnbekend, eenOnbekendVaak(veel, onbekend);
    QStringList namen;
    for (int i = 0; i < veel; ++i) {
        menuVaak.push_back(menuIds[i % menuIds.size()]);
        elkOnbekend.push_back(1'000'000 + i);
        // Odd i adds "label"; even i adds "x-" followed by an even number below 1000. That gives
        // 500 distinct unknown names next to a million copies of "label".
        namen.push_back(i % 2 ? QStringLiteral("label") : QStringLiteral("x-%1").arg(i % 1000));
    }
    QList<int> bekendEnElkOnbekend = elkOnbekend;
    bekendEnElkOnbekend[veel / 2] = bekend;
    eenOnbekendVaak[veel / 2] = bekend;
    // A child may lack a label, as separators do, and still pass.
    auto alleenLabel = [](const QVariantMap& e) { return e.isEmpty() || e.keys() == QStringList{"label"}; };

    struct Geval {
        const char* naam;
        const char* methode;
        QVariantList argumenten;
        bool fout;
        std::function<void(const QDBusMessage&)> controleer = {};
    };
    const std::vector<Geval> gevallen{
        {"GetGroupProperties met de ids van het menu, elk heel vaak",
         "GetGroupProperties",
         {QVariant::fromValue(menuVaak), QStringList()},
         false,
         [&](const QDBusMessage& a) {
             QList<int> ids;
             for (const auto& e : qdbus_cast<DbusMenuEigenschappenLijst>(a.arguments().value(0)))
                 ids.push_back(e.id);
             // Repeated ids are answered once each, in menu order.
             EXPECT_EQ(ids, menuIds);
         }},
        {"GetGroupProperties met heel veel namen",
         "GetGroupProperties",
         {QVariant::fromValue(QList<int>{bekend}), namen},
         false,
         [&](const QDBusMessage& a) {
             const auto e = qdbus_cast<DbusMenuEigenschappenLijst>(a.arguments().value(0));
             ASSERT_EQ(e.size(), 1);
             // Of all the names asked for, only the known one comes back.
             EXPECT_EQ(e[0].eigenschappen, (QVariantMap{{"label", "Toon balkje"}}));
         }},
        {"GetLayout met heel veel namen",
         "GetLayout",
         {0, -1, namen},
         false,
         [&](const QDBusMessage& a) {
             const auto w = qdbus_cast<DbusMenuItem>(a.arguments().value(1));
             EXPECT_EQ(idsVan(w), menuIds);
             // The root has none of the requested names, so its property map is empty.
             EXPECT_TRUE(w.eigenschappen.isEmpty());
             for (const DbusMenuItem& k : w.kinderen)
                 EXPECT_TRUE(alleenLabel(k.eigenschappen)) << k.id;
         }},
        {"AboutToShowGroup met alleen onbekende ids",
         "AboutToShowGroup",
         {QVariant::fromValue(elkOnbekend)},
         true},
        {"AboutToShowGroup met één onbekend id, heel vaak",
         "AboutToShowGroup",
         {QVariant::fromValue(eenOnbekendVaak)},
         false,
         [&](const QDBusMessage& a) { EXPECT_EQ(ints(a.arguments().value(1)), QList<int>{onbekend}); }},
        {"AboutToShowGroup met heel veel verschillende onbekende ids",
         "AboutToShowGroup",
         {QVariant::fromValue(bekendEnElkOnbekend)},
         false,
         [&](const QDBusMessage& a) {
             const QList<int> fouten = ints(a.arguments().value(1));
             // Only a capped number of unknown ids, OnbekendeIds::meeste, are reported. The known
             // one is never among them, and none is reported twice.
             EXPECT_EQ(fouten.size(), OnbekendeIds::meeste);
             EXPECT_FALSE(fouten.contains(bekend));
             EXPECT_EQ(QSet<int>(fouten.begin(), fouten.end()).size(), fouten.size());
         }},
        {"AboutToShowGroup zonder ids", "AboutToShowGroup", {QVariant::fromValue(QList<int>{})}, false},
        {"EventGroup met alleen onbekende ids", "EventGroup", {klikken(onbekend, 10000)}, true},
        {"EventGroup zonder gebeurtenissen", "EventGroup", {klikken(bekend, 0)}, false},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        const auto a =
            paneel->vraagBinnen(dienst, sniMenuPad, "com.canonical.dbusmenu", g.methode, g.argumenten, 20000);
        ASSERT_TRUE(a) << "no answer";
        EXPECT_EQ(a->type(), g.fout ? QDBusMessage::ErrorMessage : QDBusMessage::ReplyMessage)
            << a->errorName().toStdString() << " " << a->errorMessage().toStdString();
        if (g.controleer && a->type() == QDBusMessage::ReplyMessage) g.controleer(*a);
        // Still on the bus, its item there for the host.
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        const auto titel =
            paneel->vraagBinnen(dienst, sniPad, "org.freedesktop.DBus.Properties", "Get",
                                {QString("org.kde.StatusNotifierItem"), QString("Title")}, 5000);
        ASSERT_TRUE(titel);
        EXPECT_EQ(titel->arguments().value(0).value<QDBusVariant>().variant(), "Zegwerk");
    }
    // None of it chose an entry.
    wacht(50);
    EXPECT_TRUE(regelaar->toonBalk());
}

// A burst of clicks on one entry, in one call or in many, is one click; requests to show the menu are
// one menu. What a burst costs the main thread stays within the menu's size.
TEST_F(Sni, EenRegenVanKlikkenIsEenKlik) {
    // Three bursts: 10,000 clicks in one EventGroup, 10,000 separate Event calls, and 1,000
    // alternating Activate and ContextMenu calls. Each must count as one action, checked through
    // log lines and the aboutToShow count.
    ASSERT_TRUE(paneel->start());
    auto item = maakItem();
    ASSERT_TRUE(item->sni());
    const QString dienst = item->sni()->dienst();
    const int balk = zoek(paneel->indeling(dienst), "Toon balkje")->id;

    const auto a = paneel->vraagBinnen(dienst, sniMenuPad, "com.canonical.dbusmenu", "EventGroup",
                                       {klikken(balk, 10000)}, 20000);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->type(), QDBusMessage::ReplyMessage) << a->errorMessage().toStdString();
    // Wait for the first "Balkje: " line, then wait 200 ms more so any extra toggles would be
    // logged before the exact count is checked.
    ASSERT_TRUE(wachtTot([&] { return regelsMet(*regelaar, standaard, "Balkje: ") > 0; }));
    wacht(200);
    EXPECT_EQ(regelsMet(*regelaar, standaard, "Balkje: "), 1);
    EXPECT_FALSE(regelaar->toonBalk());

    // As many calls of one click each, sent without waiting.
    const int nieuweBalk = zoek(paneel->indeling(dienst), "Toon balkje")->id;
    std::vector<QDBusPendingCall> oproepen;
    for (int i = 0; i < 10000; ++i)
        oproepen.push_back(paneel->stuur(
            dienst, sniMenuPad, "com.canonical.dbusmenu", "Event",
            {nieuweBalk, QString("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u}));
    ASSERT_TRUE(wachtTot(
        [&] { return std::all_of(oproepen.begin(), oproepen.end(), [](auto& o) { return o.isFinished(); }); },
        60000));
    wacht(200);
    // The total count becomes 2: the second burst toggled the bar exactly once, back to shown.
    EXPECT_EQ(regelsMet(*regelaar, standaard, "Balkje: "), 2);
    EXPECT_TRUE(regelaar->toonBalk());

    int getoond = 0;
    QObject::connect(&item->menu(), &QMenu::aboutToShow, [&] { ++getoond; });
    oproepen.clear();
    // Odd i sends Activate, even i sends ContextMenu, all at position (10, 10).
    for (int i = 0; i < 1000; ++i)
        oproepen.push_back(paneel->stuur(dienst, sniPad, "org.kde.StatusNotifierItem",
                                         i % 2 ? "Activate" : "ContextMenu", {10, 10}));
    ASSERT_TRUE(wachtTot(
        [&] { return std::all_of(oproepen.begin(), oproepen.end(), [](auto& o) { return o.isFinished(); }); },
        60000));
    ASSERT_TRUE(wachtTot([&] { return getoond > 0; }));
    wacht(200);
    EXPECT_EQ(getoond, 1);
    // The menu is hidden so it does not stay open after the test.
    item->menu().hide();
}

namespace {

// A keyboard as the evdev route reads it: its events reach the monitor when the main thread's event loop
// gets to them, as a device's readable file does.
class Toetsenbordbron : public Toetsluisteraar {
  public:
    // The receiver is stored until stop clears it. aan always reports true and zetAan does
    // nothing, so the monitor treats the source as ready.
    bool start(Ontvanger o) override {
        ontvanger_ = std::move(o);
        return true;
    }
    void stop() override { ontvanger_ = {}; }
    bool aan() const override { return true; }
    void zetAan() override {}
    ToetsVlaggen huidigeVlaggen() const override { return ToetsVlaggen(vlaggen_); }

    // The hold key (right Alt) goes down in `na` ms and comes up `ms` later.
    void houd(int na, int ms) {
        QTimer::singleShot(na, [this] { zet(vlaggenVanModificatie(macToets::rechterOption)); });
        QTimer::singleShot(na + ms, [this] { zet(0); });
    }

  private:
    void zet(uint64_t vlaggen) {
        // The flags are stored before the receiver is called, so huidigeVlaggen already agrees
        // inside the callback. With no receiver (before start or after stop), only the stored
        // flags change.
        vlaggen_ = vlaggen;
        if (ontvanger_.gebeurtenis)
            ontvanger_.gebeurtenis(
                {ToetsGebeurtenis::Soort::vlaggenGewijzigd, macToets::rechterOption, ToetsVlaggen(vlaggen)});
    }
    Ontvanger ontvanger_;
    uint64_t vlaggen_ = 0;
};

} // namespace

// The hold key's events are handled on the main thread, timed when they are handled: a burst of clicks
// that held that thread would turn a dictation held meanwhile into a short tap. Settings written as the
// application writes them, each to disk.
TEST_F(Sni, EenDictaatTijdensEenRegenVanKlikkenKomtAan) {
    // Settings go to a real file in a temporary folder, and the speech engine returns a fixed
    // text. The hold key comes from Toetsenbordbron through the evdev route. Scheduling runs on
    // the Qt event loop through QtPlanner, so a blocked main thread delays it too.
    QTemporaryDir map;
    ASSERT_TRUE(map.isValid());
    standaard = std::make_shared<BestandStandaardOpslag>(map.filePath("instellingen.json").toStdString());
    GedeeldeOpslag(standaard).schrijfCloudToestemming(
        CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, klok.nu()));
    opnemers.instellen = [&](nep::NepOpnemerStaat& s) { s.map = map.path().toStdString(); };
    auto spraak = std::make_shared<nep::NepMotor>();
    spraak->antwoord = [](const Opname&, std::stop_token) { return std::string("hallo wereld"); };
    nep::NepPlakker plakker;
    // Set by the evdev factory while the monitor is being built. The monitor owns the object, so
    // this pointer is valid only while the monitor lives.
    Toetsenbordbron* bord = nullptr;
    QtPlanner planner;

    regelaar.reset();
    auto o = nep::nepOnderdelen(planner, toestemmingen, opnemers, uiterlijk, standaard);
    o.maakMonitor = [&](HoudToets t) {
        return std::make_unique<LinuxSneltoetsMonitor>(
            t, LinuxSneltoetsMonitor::Onderdelen{
                   .planner = planner,
                   .klok = [] { return zegwerk::klok::seconden(); },
                   .maakEvdev =
                       [&bord] {
                           auto b = std::make_unique<Toetsenbordbron>();
                           bord = b.get();
                           return b;
                       },
                   .maakMonitor = nullptr,
                   .wissel = nullptr,
                   .maakPortaal = nullptr,
               });
    };
    o.maakKeten = [spraak](const ZegwerkInstellingen&, Sleutelkluis&) {
        ZegwerkKeten k;
        k.transcriptie = spraak;
        return k;
    };
    o.plakker = &plakker;
    // The fake-clock controller from the fixture has already been reset; this one runs on the real
    // planner.
    regelaar = std::make_unique<Regelaar>(std::move(o));
    regelaar->opstarten();
    // Both checks confirm that the evdev factory was used, so the presses below reach the monitor.
    ASSERT_EQ(regelaar->houdtoetsMechanisme(), SneltoetsMonitor::Mechanisme::evdev);
    ASSERT_TRUE(bord);

    ASSERT_TRUE(paneel->start());
    auto item = maakItem();
    ASSERT_TRUE(item->sni());
    const QString dienst = item->sni()->dienst();
    const int balk = zoek(paneel->indeling(dienst), "Toon balkje")->id;

    // The burst first, then the key: held a second, well past a short tap.
    auto burst =
        paneel->stuur(dienst, sniMenuPad, "com.canonical.dbusmenu", "EventGroup", {klikken(balk, 10000)});
    bord->houd(50, 1000);
    // Waits up to 30 s for the paste; on failure the whole log is printed.
    ASSERT_TRUE(wachtTot([&] { return !plakker.geplakt.empty(); }, 30000)) << [&] {
        std::string uit;
        for (const auto& r : GedeeldeOpslag(standaard).logboek())
            uit += r.tekst + "\n";
        return uit;
    }();
    EXPECT_EQ(plakker.geplakt, std::vector<std::string>{"hallo wereld"});
    EXPECT_EQ(regelsMet(*regelaar, standaard, "Opname geannuleerd"), 0);
    // The burst was answered too, so it was not left hanging in favour of the dictation.
    EXPECT_TRUE(burst.isFinished());
}

// A click on an entry that opens a dialog, while that dialog is open, brings it forward: one dialog of a
// kind, never one inside another's event loop, however many clicks.
TEST_F(Sni, EenRegenVanKlikkenOpEenDialoogOpentErEen) {
    // Each row sends 5000 clicks on one dialog entry, as one group or as single calls. While the
    // dialog's own loop runs, a timer counts visible dialogs and answers only once every call has
    // its reply.
    if (!proef::metX11()) GTEST_SKIP() << "needs an X display";
    QtDialogen dialogen;
    regelaar.reset();
    auto o = nep::nepOnderdelen(klok, toestemmingen, opnemers, uiterlijk, standaard);
    o.dialogen = &dialogen;
    regelaar = std::make_unique<Regelaar>(std::move(o));
    regelaar->opstarten();
    // A last dictation is set before the menu is read, so the layout below is built with it in
    // place.
    regelaar->zetLaatsteDictaat(Regelaar::LaatsteDictaat{"hallo", "Hallo.", Stijl::neutraal});
    ASSERT_TRUE(paneel->start());
    auto item = maakItem();
    ASSERT_TRUE(item->sni());
    const QString dienst = item->sni()->dienst();
    const DbusMenuItem wortel = paneel->indeling(dienst);

    struct Geval {
        const char* naam;
        const char* entry;
        bool inEenGroep;
        const char* antwoord;
    };
    const Geval gevallen[] = {
        {"+ woord in één EventGroup", "+ woord...", true, "Annuleer"},
        {"+ woord in losse Events", "+ woord...", false, "Annuleer"},
        {"Start dicteren zonder toestemming", "Start dicteren", true, "Niet nu"},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        const DbusMenuItem* entry = zoek(wortel, g.entry);
        ASSERT_TRUE(entry);
        std::vector<QDBusPendingCall> oproepen;
        if (g.inEenGroep)
            oproepen.push_back(paneel->stuur(dienst, sniMenuPad, "com.canonical.dbusmenu", "EventGroup",
                                             {klikken(entry->id, 5000)}));
        else
            for (int i = 0; i < 5000; ++i)
                oproepen.push_back(paneel->stuur(
                    dienst, sniMenuPad, "com.canonical.dbusmenu", "Event",
                    {entry->id, QString("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u}));
        // The dialog waits in its own event loop: the clicks are counted and the dialog answered from
        // there, once every call has its answer.
        int meeste = 0;
        bool beantwoord = false;
        QTimer kijker;
        kijker.setInterval(20);
        // Fires every 20 ms, including inside the dialog's nested event loop. meeste keeps the
        // largest number of dialogs seen visible at once.
        QObject::connect(&kijker, &QTimer::timeout, [&] {
            QList<QWidget*> open;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->inherits("QDialog")) open.push_back(w);
            meeste = std::max(meeste, int(open.size()));
            // Holding the answer until every call has finished means every click arrived while the
            // dialog was open.
            if (open.isEmpty() || beantwoord) return;
            if (!std::all_of(oproepen.begin(), oproepen.end(), [](auto& o) { return o.isFinished(); }))
                return;
            beantwoord = true;
            // Clicks the button with the row's text on the last visible dialog.
            for (QPushButton* k : open.back()->findChildren<QPushButton*>())
                if (k->text() == g.antwoord) k->click();
        });
        kijker.start();
        ASSERT_TRUE(wachtTot([&] { return beantwoord; }, 60000));
        // Waits until no dialog is visible, so the next row starts with none open.
        ASSERT_TRUE(wachtTot([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->inherits("QDialog")) return false;
            return true;
        }));
        kijker.stop();
        // The most ever open at once must be exactly one.
        EXPECT_EQ(meeste, 1);
    }
    // The one consent dialog answered once.
    EXPECT_EQ(regelsMet(*regelaar, standaard, "Toestemming voor de spraakdienst: niet nu"), 1);
    EXPECT_EQ(regelaar->melding(),
              (Regelaar::Melding{"Zonder toestemming kan Zegwerk niet dicteren.", true}));
}

#include "StatusNotifierTest.moc"
