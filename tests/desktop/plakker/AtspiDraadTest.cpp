// The accessibility questions run on a thread of their own while the main thread runs its event loop.
// Nothing of their bus traffic may be handed to that loop: the main thread would then handle a connection
// beside the thread that asks (libdbus aborts when one frees a watch the other is handling). A GTK
// program offers a direct connection of its own besides the accessibility bus; a Qt program does not.
#include <glib.h>

#include "plakker/Doelveld.h"
#include "platform/AtspiFocus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

using namespace zegwerk::app;
using namespace zegwerk::app::test;

namespace {

// The id the main thread's GLib context (the one Qt's event loop runs) would give its next source.
guint volgendeBronId() {
    GSource* peil = g_idle_source_new();
    const guint id = g_source_attach(peil, nullptr);
    g_source_destroy(peil);
    g_source_unref(peil);
    return id + 1;
}

// How many sources attached to that context since `vanaf` are still there.
int bronnenSinds(guint vanaf) {
    int aantal = 0;
    for (guint id = vanaf, tot = volgendeBronId(); id < tot; ++id)
        if (g_main_context_find_source_by_id(nullptr, id)) ++aantal;
    return aantal;
}

} // namespace

TEST(AtspiDraad, VragenGevenDeHoofdlusNietsVanHunVerbinding) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "geen X11-scherm";
    Doelveld qt;
    ASSERT_TRUE(qt.start());
    // The GTK program gets the accessibility bus as its session bus too: on the session bus all tests
    // share, its start would bring up the desktop portal, whose name a test of the look claims.
    auto adres = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
    ASSERT_EQ(adres.type(), QDBusMessage::ReplyMessage) << "geen toegankelijkheidsbus";
    QTemporaryDir map;
    QProcess gtk;
    auto omgeving = QProcessEnvironment::systemEnvironment();
    omgeving.insert("GDK_BACKEND", "x11");
    omgeving.insert("AT_SPI_BUS_ADDRESS", adres.arguments().value(0).toString());
    omgeving.insert("DBUS_SESSION_BUS_ADDRESS", adres.arguments().value(0).toString());
    gtk.setProcessEnvironment(omgeving);
    gtk.setStandardErrorFile(QProcess::nullDevice());
    // The system's python3: the one with GTK's bindings (python3-gi).
    gtk.start("/usr/bin/python3", {ZEGWERK_DOEL_GTK, "plakdoel.gtk", map.filePath("veld")});
    ASSERT_TRUE(wachtOp([&] { return gtk.canReadLine() || gtk.state() == QProcess::NotRunning; }, 20000));
    ASSERT_EQ(gtk.readLine().trimmed(), "klaar");

    const guint voor = volgendeBronId();
    constexpr int rondes = 20;
    std::mutex slot;
    std::vector<std::optional<ToegankelijkObject>> vanQt;
    std::atomic<int> vanGtk{0};
    for (int i = 0; i < rondes; ++i) {
        atspiFocusLater(static_cast<int32_t>(qt.pid()), std::chrono::milliseconds(2000),
                        [&](std::optional<ToegankelijkObject> o) {
                            std::lock_guard lock(slot);
                            vanQt.push_back(std::move(o));
                        });
        // Its window has no focus here: each question walks all it shows.
        atspiFocusLater(static_cast<int32_t>(gtk.processId()), std::chrono::milliseconds(2000),
                        [&](std::optional<ToegankelijkObject>) { ++vanGtk; });
    }
    ASSERT_TRUE(wachtOp(
        [&] {
            std::lock_guard lock(slot);
            return vanGtk == rondes && vanQt.size() == rondes;
        },
        60000));

    EXPECT_EQ(bronnenSinds(voor), 0) << "de hoofdlus kreeg werk van de toegankelijkheidsbus";
    for (const auto& o : vanQt) {
        ASSERT_TRUE(o) << "het veld van het Qt-programma werd niet gevonden";
        EXPECT_EQ(o->procesId, qt.pid());
        EXPECT_FALSE(o->pad.empty());
    }
    gtk.kill();
    gtk.waitForFinished(2000);
}
