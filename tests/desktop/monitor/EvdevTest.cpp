// Route `evdev` reading real input_event records: from a uinput keyboard where the machine allows one,
// otherwise from a pipe handed to the same reader.
#include "Echt.h"
#include "platform/SneltoetsenEvdev.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zegwerk::app {
namespace {

// Writes one raw input_event to `fd`, with its time fields left zero. A short or failed write
// fails the test, but ASSERT_EQ returns only from this helper and not from the test that called
// it.
void schrijfRecord(int fd, uint16_t type, uint16_t code, int32_t waarde) {
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = waarde;
    ASSERT_EQ(::write(fd, &e, sizeof e), static_cast<ssize_t>(sizeof e));
}

// Sends a key state the way a keyboard does, followed by SYN_REPORT to close the report. The value
// is 1 for a press, 2 for the kernel's auto-repeat and 0 for a release.
void toets(int fd, uint16_t code, int32_t waarde) {
    schrijfRecord(fd, EV_KEY, code, waarde);
    schrijfRecord(fd, EV_SYN, SYN_REPORT, 0);
}

// Feeds the real evdev reader from a pipe instead of /dev/input. The test writes records to
// pijp[1], and the listener built by the factory reads pijp[0].
class EvdevPijp : public ::testing::Test {
  protected:
    int pijp[2] = {-1, -1};
    // Set inside the factory so tests can inspect the listener that the monitor owns. It is only
    // valid while `m` lives.
    EvdevLuisteraar* luisteraar = nullptr;
    std::unique_ptr<EchteMonitor> m;

    void SetUp() override {
        ASSERT_EQ(::pipe2(pijp, O_CLOEXEC), 0);
        // The X11 factory is nullptr, so evdev is the only route that can be built.
        m = std::make_unique<EchteMonitor>(
            HoudToets::rechterOption,
            [this] {
                auto l = std::make_unique<EvdevLuisteraar>(std::vector<int>{pijp[0]});
                luisteraar = l.get();
                return l;
            },
            nullptr);
        // Input monitoring is granted and accessibility is not; with a listener that starts, this
        // selects the evdev route.
        m->monitor->pasAan(true, false);
        ASSERT_EQ(m->monitor->mechanisme(), SneltoetsMonitor::Mechanisme::evdev);
    }
    void TearDown() override {
        // The monitor is destroyed before the write end is closed, so its reader is gone before it
        // could see end-of-file.
        m.reset();
        // The write end is already -1 when a test closed it itself, as GeslotenBronValtWeg does.
        if (pijp[1] >= 0) ::close(pijp[1]);
    }
    bool acties(std::vector<HoudActie> verwacht) {
        // Waits until at least as many actions have arrived as expected, then compares exactly, so
        // an extra action makes the check fail.
        return wachtTot([&] { return m->acties.size() >= verwacht.size(); }) && m->acties == verwacht;
    }
};

// A hold is timed from the moment the monitor reads the press, so a long one waits for that first; a tap
// lets go well within the hold's minimum, as a busy machine may stretch it.
TEST_F(EvdevPijp, VasthoudenMetAutoRepeatGeeftBeginEnEinde) {
    toets(pijp[1], KEY_RIGHTALT, 1);
    ASSERT_TRUE(acties({HoudActie::begin}));
    // The kernel repeats a held key, modifiers too; none of that ends or restarts the hold.
    for (int i = 0; i < 15; ++i) {
        // There are 15 repeats 33 ms apart, about 0.5 s in all, so the hold outlasts its minimum
        // and ends with einde rather than annuleer.
        wacht(33);
        toets(pijp[1], KEY_RIGHTALT, 2);
    }
    toets(pijp[1], KEY_RIGHTALT, 0);
    EXPECT_TRUE(acties({HoudActie::begin, HoudActie::einde}));
    // Gives any late action 300 ms to show up; the size check proves none came after einde.
    wacht(300);
    EXPECT_EQ(m->acties.size(), 2u);
    EXPECT_TRUE(m->heeftRegel("Houdtoets ingedrukt"));
    EXPECT_TRUE(m->heeftRegel("Houdtoets losgelaten"));
}

TEST_F(EvdevPijp, KortTikkenAnnuleert) {
    toets(pijp[1], KEY_RIGHTALT, 1);
    // A 50 ms hold is well under the minimum, so the release cancels.
    wacht(50);
    toets(pijp[1], KEY_RIGHTALT, 0);
    EXPECT_TRUE(acties({HoudActie::begin, HoudActie::annuleer}));
}

TEST_F(EvdevPijp, LetterTijdensVasthoudenAnnuleertEenKeer) {
    toets(pijp[1], KEY_RIGHTALT, 1);
    // The 400 ms pause lets begin arrive before the letter, so the letter cancels a running hold.
    wacht(400);
    toets(pijp[1], KEY_A, 1);
    toets(pijp[1], KEY_A, 2);
    toets(pijp[1], KEY_A, 0);
    wacht(200);
    toets(pijp[1], KEY_RIGHTALT, 0);
    // Also waits for the release line, because the release itself adds no action to wait for.
    ASSERT_TRUE(wachtTot([&] { return m->acties.size() >= 2 && m->heeftRegel("Houdtoets losgelaten"); }));
    wacht(300); // the release adds nothing
    EXPECT_EQ(m->acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::annuleer}));
    // The letter leaves no trace in the log: only the route and the hold key's own lines are there.
    EXPECT_EQ(m->regels, (std::vector<std::string>{"evdev luistert naar de toetsenborden in /dev/input (aan)",
                                                   "Houdtoets actief via evdev (/dev/input)",
                                                   "Eerste modificatietoets ontvangen via evdev (/dev/input)",
                                                   "Houdtoets ingedrukt", "Houdtoets losgelaten"}));
}

TEST_F(EvdevPijp, RecordInTweeStukken) {
    input_event e{};
    e.type = EV_KEY;
    e.code = KEY_RIGHTALT;
    e.value = 1;
    const char* p = reinterpret_cast<const char*>(&e);
    // Writes the first 10 bytes of the record only. The reader must keep this partial record and
    // act only once the rest completes it.
    ASSERT_EQ(::write(pijp[1], p, 10), 10);
    wacht(50);
    EXPECT_TRUE(m->acties.empty());
    ASSERT_EQ(::write(pijp[1], p + 10, sizeof e - 10), static_cast<ssize_t>(sizeof e - 10));
    EXPECT_TRUE(acties({HoudActie::begin}));
}

TEST_F(EvdevPijp, VerlorenGebeurtenissenZettenDeEvdevWeerAan) {
    // SYN_DROPPED makes the reader discard everything up to the next SYN_REPORT. The monitor then
    // re-enables evdev and logs a time-out, and the press in between yields no action.
    schrijfRecord(pijp[1], EV_SYN, SYN_DROPPED, 0);
    // Until the next report everything is dropped with it.
    schrijfRecord(pijp[1], EV_KEY, KEY_RIGHTALT, 1);
    schrijfRecord(pijp[1], EV_SYN, SYN_REPORT, 0);
    EXPECT_TRUE(wachtTot([&] { return m->heeftRegel("evdev stond uit (time-out), weer aangezet"); }));
    EXPECT_TRUE(m->acties.empty());
}

TEST_F(EvdevPijp, GeslotenBronValtWeg) {
    ASSERT_NE(luisteraar, nullptr);
    EXPECT_EQ(luisteraar->aantalApparaten(), 1u);
    ::close(pijp[1]);
    pijp[1] = -1;
    EXPECT_TRUE(wachtTot([&] { return luisteraar->aantalApparaten() == 0; }));
    EXPECT_FALSE(luisteraar->aan());
}

TEST(EvdevMap, ZonderLeesbaarToetsenbordGeenEvdev) {
    // An empty directory serves as the device directory, so no keyboard is readable and only the
    // failure line is logged.
    QTemporaryDir leeg;
    ASSERT_TRUE(leeg.isValid());
    EXPECT_FALSE(evdevToetsenbordLeesbaar(leeg.path()));
    EchteMonitor m(
        HoudToets::rechterOption, [&] { return std::make_unique<EvdevLuisteraar>(leeg.path()); }, nullptr);
    m.monitor->pasAan(true, false);
    EXPECT_TRUE(m.monitor->evdevMislukt());
    EXPECT_EQ(m.regels, std::vector<std::string>{"evdev: geen toetsenbord in /dev/input te lezen"});
}

// A virtual keyboard through uinput: its events come in through /dev/input like a real one's.
class UinputToetsenbord {
  public:
    UinputToetsenbord() {
        // Any failure leaves fd_ at -1, so bestaat() is false and the test skips.
        fd_ = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return;
        ::ioctl(fd_, UI_SET_EVBIT, EV_KEY);
        // Only these key codes are enabled on the virtual device.
        for (int code : {KEY_A, KEY_RIGHTALT, KEY_RIGHTMETA, KEY_LEFTSHIFT})
            ::ioctl(fd_, UI_SET_KEYBIT, code);
        uinput_setup setup{};
        setup.id.bustype = BUS_VIRTUAL;
        // Copies at most size-1 bytes into the zero-initialised setup, so the last byte stays zero
        // and the name is terminated.
        std::strncpy(setup.name, "zegwerk-proef", UINPUT_MAX_NAME_SIZE - 1);
        if (::ioctl(fd_, UI_DEV_SETUP, &setup) < 0 || ::ioctl(fd_, UI_DEV_CREATE) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~UinputToetsenbord() {
        if (fd_ < 0) return;
        ::ioctl(fd_, UI_DEV_DESTROY);
        ::close(fd_);
    }
    bool bestaat() const { return fd_ >= 0; }
    void toets(uint16_t code, int32_t waarde) { zegwerk::app::toets(fd_, code, waarde); }

  private:
    int fd_ = -1;
};

TEST(EvdevUinput, VasthoudenViaEenEchtApparaat) {
    UinputToetsenbord bord;
    if (!bord.bestaat()) GTEST_SKIP() << "no uinput on this machine; the pipe tests cover the reader";
    // Polls for up to 10 s until a readable keyboard shows up under /dev/input.
    ASSERT_TRUE(wachtTot([] { return evdevToetsenbordLeesbaar(); }));
    EchteMonitor m(
        HoudToets::rechterOption, [] { return std::make_unique<EvdevLuisteraar>(); }, nullptr);
    m.monitor->pasAan(true, false);
    ASSERT_EQ(m.monitor->mechanisme(), SneltoetsMonitor::Mechanisme::evdev);
    bord.toets(KEY_RIGHTALT, 1);
    ASSERT_TRUE(wachtTot([&] { return !m.acties.empty(); }));
    // A 500 ms hold exceeds the minimum, so the release gives einde.
    wacht(500);
    bord.toets(KEY_RIGHTALT, 0);
    EXPECT_TRUE(wachtTot([&] { return m.acties.size() >= 2; }));
    EXPECT_EQ(m.acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::einde}));
}

} // namespace
} // namespace zegwerk::app
