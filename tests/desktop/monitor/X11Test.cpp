// Route `x11` and the toggle shortcut against a real X server (Xvfb from scripts/met-diensten),
// driven with XTest as a user's keyboard would. Without a display these skip.
#include "Echt.h"
#include "platform/SneltoetsenEvdev.h"
#include "platform/SneltoetsenX11.h"

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (Bool, None, ...) would clash with its names.
#include "Toetsenbord.h"

#include <X11/keysym.h>

#include <fcntl.h>
#include <unistd.h>

namespace zegwerk::app {
namespace {

using test::Toetsenbord;

class X11Proef : public ::testing::Test {
  protected:
    std::unique_ptr<Toetsenbord> bord;

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no X display (run under scripts/met-diensten)";
        bord = std::make_unique<Toetsenbord>();
        if (!bord->open() || !x11Toegankelijk())
            GTEST_SKIP() << "no X display with XTest, XInput2 and a keyboard device";
    }

    std::unique_ptr<EchteMonitor> viaX11(HoudToets toets = HoudToets::rechterOption) {
        auto m = std::make_unique<EchteMonitor>(
            toets, nullptr, [] { return std::make_unique<X11Luisteraar>(); }, std::make_unique<X11Wissel>());
        m->monitor->pasAan(false, true);
        EXPECT_EQ(m->monitor->mechanisme(), SneltoetsMonitor::Mechanisme::x11);
        return m;
    }
};

// A hold is timed from the moment the monitor hears the press, so a long one waits for that first; a
// tap lets go well within the hold's minimum, as a busy machine may stretch it.
TEST_F(X11Proef, HalveSecondeVasthoudenGeeftBeginEnEinde) {
    auto m = viaX11();
    bord->druk(XK_Alt_R);
    ASSERT_TRUE(wachtTot([&] { return !m->acties.empty(); }));
    // Long enough for several safety polls, which read the key as still down.
    wacht(800);
    EXPECT_EQ(m->acties, std::vector<HoudActie>{HoudActie::begin});
    bord->los(XK_Alt_R);
    ASSERT_TRUE(wachtTot([&] { return m->acties.size() >= 2; }));
    EXPECT_EQ(m->acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::einde}));
    EXPECT_TRUE(m->heeftRegel("Eerste modificatietoets ontvangen via X11 (XInput2)"));
}

TEST_F(X11Proef, KortTikkenAnnuleert) {
    auto m = viaX11();
    bord->druk(XK_Alt_R);
    wacht(50);
    bord->los(XK_Alt_R);
    ASSERT_TRUE(wachtTot([&] { return m->acties.size() >= 2; }));
    EXPECT_EQ(m->acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::annuleer}));
}

TEST_F(X11Proef, HoudtoetsMetLetterAnnuleertEenKeer) {
    auto m = viaX11();
    bord->druk(XK_Alt_R);
    wacht(400);
    bord->tik(XK_a);
    bord->tik(XK_b);
    wacht(200);
    bord->los(XK_Alt_R);
    ASSERT_TRUE(wachtTot([&] { return m->acties.size() >= 2; }));
    wacht(400); // the release and the second letter add nothing
    EXPECT_EQ(m->acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::annuleer}));
}

TEST_F(X11Proef, RechterCommandAlsHoudtoets) {
    auto m = viaX11(HoudToets::rechterCommand);
    bord->druk(XK_Super_R);
    ASSERT_TRUE(wachtTot([&] { return !m->acties.empty(); }));
    wacht(500);
    bord->los(XK_Super_R);
    ASSERT_TRUE(wachtTot([&] { return m->acties.size() >= 2; }));
    EXPECT_EQ(m->acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::einde}));
}

Toetscombinatie controlOptionK() {
    Toetscombinatie c;
    c.toetscode = 40; // K
    c.modificaties = decltype(c.modificaties)(1 | 2);
    c.label = "K";
    return c;
}

TEST_F(X11Proef, WisselSneltoetsGaatAfOokMetNumLock) {
    auto m = viaX11();
    ASSERT_TRUE(m->monitor->registreerWissel(controlOptionK()));
    bord->druk(XK_Control_L);
    bord->druk(XK_Alt_L);
    bord->druk(XK_k);
    wacht(100);
    bord->los(XK_k);
    bord->los(XK_Alt_L);
    bord->los(XK_Control_L);
    ASSERT_TRUE(wachtTot([&] { return m->gewisseld == 1; }));

    bord->tik(XK_Num_Lock);
    bord->druk(XK_Control_L);
    bord->druk(XK_Alt_L);
    bord->tik(XK_k);
    bord->los(XK_Alt_L);
    bord->los(XK_Control_L);
    bord->tik(XK_Num_Lock);
    EXPECT_TRUE(wachtTot([&] { return m->gewisseld == 2; }));

    // After the monitor has stopped listening the shortcut still works, until it is removed.
    m->monitor->stop();
    bord->druk(XK_Control_L);
    bord->druk(XK_Alt_L);
    bord->tik(XK_k);
    bord->los(XK_Alt_L);
    bord->los(XK_Control_L);
    EXPECT_TRUE(wachtTot([&] { return m->gewisseld == 3; }));
    m->monitor->verwijderWissel();
    bord->druk(XK_Control_L);
    bord->druk(XK_Alt_L);
    bord->tik(XK_k);
    bord->los(XK_Alt_L);
    bord->los(XK_Control_L);
    wacht(300);
    EXPECT_EQ(m->gewisseld, 3);
}

TEST_F(X11Proef, BezetteCombinatieWordtGemeld) {
    // Another client holds Control+Option+K.
    Display* ander = bord->dpy();
    unsigned k = bord->code(XK_k);
    XGrabKey(ander, static_cast<int>(k), ControlMask | Mod1Mask, DefaultRootWindow(ander), False,
             GrabModeAsync, GrabModeAsync);
    XSync(ander, False);

    auto m = viaX11();
    EXPECT_FALSE(m->monitor->registreerWissel(controlOptionK()));

    // Once it lets go, the combination is ours; nothing of the refused try was left behind.
    XUngrabKey(ander, static_cast<int>(k), ControlMask | Mod1Mask, DefaultRootWindow(ander));
    XSync(ander, False);
    EXPECT_TRUE(m->monitor->registreerWissel(controlOptionK()));
    m->monitor->verwijderWissel();
}

TEST_F(X11Proef, NagebootsteToetsenMakenDeEvdevNietDoof) {
    // The evdev route reads keyboards that never see what XTest makes (our own paste, for one). Those keys
    // are no proof of a deaf evdev route: it stays. (The switch itself is covered with stand-in listeners.)
    int pijp[2];
    ASSERT_EQ(::pipe2(pijp, O_CLOEXEC), 0);
    auto m = std::make_unique<EchteMonitor>(
        HoudToets::rechterOption,
        [&] { return std::make_unique<EvdevLuisteraar>(std::vector<int>{pijp[0]}); },
        [] { return std::make_unique<X11Luisteraar>(); });
    m->monitor->pasAan(true, true);
    ASSERT_EQ(m->monitor->mechanisme(), SneltoetsMonitor::Mechanisme::evdev);
    Toetsenbord programma(true);
    for (int i = 0; i < 3; ++i) {
        programma.tik(XK_Control_L);
        wacht(100);
    }
    wacht(500);
    EXPECT_EQ(m->monitor->mechanisme(), SneltoetsMonitor::Mechanisme::evdev);
    EXPECT_FALSE(m->monitor->evdevLevertNiets());
    // And while the route is the evdev route, the X server's keys do not drive the hold key.
    programma.druk(XK_Alt_R);
    wacht(400);
    programma.los(XK_Alt_R);
    wacht(200);
    EXPECT_TRUE(m->acties.empty());
    m.reset();
    ::close(pijp[1]);
}

} // namespace
} // namespace zegwerk::app
