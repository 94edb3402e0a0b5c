// One application per user: the local socket in the private folder, and the real program started twice.
#include "platform/EenInstantie.h"
#include "Wachten.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <sys/stat.h>

using namespace zegwerk::app;

using proef::wacht;
using proef::wachtTot;

namespace {} // namespace

TEST(EenInstantie, TweedeStartVraagtDeEersteOmTeHeropenen) {
    QTemporaryDir tmp;
    const QString map = tmp.path() + "/zegwerk";
    ASSERT_EQ(::mkdir(QFile::encodeName(map).constData(), 0700), 0);
    EenInstantie eerste(map);
    ASSERT_EQ(eerste.probeer(), EenInstantie::Uitkomst::eerste);

    int heropend = 0;
    QObject::connect(&eerste, &EenInstantie::heropenGevraagd, [&] { ++heropend; });
    // The second start blocks on its socket, so it runs on a thread of its own.
    auto tweede = std::async(std::launch::async, [map] { return EenInstantie(map).probeer(); });
    ASSERT_TRUE(
        wachtTot([&] { return tweede.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(tweede.get(), EenInstantie::Uitkomst::heropend);
    EXPECT_EQ(heropend, 1);
}

TEST(EenInstantie, EenAchtergeblevenSocketWordtOpgeruimd) {
    QTemporaryDir tmp;
    const QString map = tmp.path();
    {
        EenInstantie vorige(map);
        ASSERT_EQ(vorige.probeer(), EenInstantie::Uitkomst::eerste);
    }
    // A run that ended without cleaning up leaves a plain file where the socket was.
    QFile oud(map + "/instantie");
    ASSERT_TRUE(oud.open(QIODevice::WriteOnly));
    oud.close();
    EXPECT_EQ(EenInstantie(map).probeer(), EenInstantie::Uitkomst::eerste);
}

TEST(Programma, StartTweemaalEnEindigtOpSigterm) {
    QTemporaryDir tmp;
    const QString runtime = tmp.path() + "/run";
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    if (env.value("DISPLAY").isEmpty()) env.insert("QT_QPA_PLATFORM", "offscreen");
    // On the software renderer Qt keeps its image textures in a cycle at exit
    // (tests/lsan-onderdrukkingen.txt); the suppression needs whole stacks, which Qt's libraries give only to
    // the slow unwinder.
    if (env.contains("ASAN_OPTIONS"))
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":fast_unwind_on_malloc=0");

    QProcess eerste;
    eerste.setProcessEnvironment(env);
    eerste.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    eerste.start(ZEGWERK_APP, {});
    ASSERT_TRUE(eerste.waitForStarted());
    ASSERT_TRUE(wachtTot([&] { return QFile::exists(runtime + "/zegwerk/instantie"); }));

    QProcess tweede;
    tweede.setProcessEnvironment(env);
    tweede.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tweede.start(ZEGWERK_APP, {});
    ASSERT_TRUE(wachtTot([&] { return tweede.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(tweede.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tweede.exitCode(), 0);
    EXPECT_EQ(eerste.state(), QProcess::Running);

    eerste.terminate(); // SIGTERM
    ASSERT_TRUE(wachtTot([&] { return eerste.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(eerste.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(eerste.exitCode(), 0);
}
