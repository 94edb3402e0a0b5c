/*
 * Tests the dictation-session rules. SessieTimeout turns the last activity, the current time and
 * whether a dictation already happened into expiry, remaining seconds, closing time and clock
 * text. Hartslag judges whether a heartbeat is fresh. KnopActie picks the button action from a
 * status, a heartbeat and an optional pending start. SessieMachine steps through its states on
 * events and refuses the ones that do not fit. Every time is built as t0 or twaalf plus an offset
 * in seconds, so each case depends only on its numbers.
 */
#include "Telefoon/Sessie.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zegwerk;

namespace {

// Fixed base moment; tests offset from it with plus, so no case reads the real clock.
const Datum t0 = Datum::vanSeconden(1'800'000'000);

// Fills every byte with n, giving distinct comparable ids such as id(0xA1) and id(0xB2) without
// randomness.
Uuid id(uint8_t n) {
    Uuid u;
    u.bytes.fill(n);
    return u;
}

// Builds a status from just a state and an optional dictation id.
SessieStatus status(Toestand t, std::optional<Uuid> zegwerkId = std::nullopt) {
    SessieStatus s;
    s.toestand = t;
    s.zegwerkId = zegwerkId;
    return s;
}

} // namespace

TEST(SessieTimeout, LimitsAtTheirBounds) {
    struct Geval {
        MicrofoonKlaar klaar;
        Toestand toestand;
        double verstreken;
        bool gedicteerd;
        bool verlopen;
    };
    // Rows hold the idle setting, the state, the seconds since the last activity, whether a
    // dictation happened and the expected expiry; reaching the limit exactly counts as expired, as
    // 119.9 against 120 shows.
    const Geval gevallen[] = {
        {MicrofoonKlaar::tweeMinuten, Toestand::klaar, 119.9, true, false},
        {MicrofoonKlaar::tweeMinuten, Toestand::klaar, 120, true, true},
        {MicrofoonKlaar::tweeMinuten, Toestand::klaar, 120, false, true},
        // Without an idle limit: a grace of 60 s before the first dictation, none after one.
        {MicrofoonKlaar::directUit, Toestand::klaar, 59.9, false, false},
        {MicrofoonKlaar::directUit, Toestand::klaar, 60, false, true},
        {MicrofoonKlaar::directUit, Toestand::klaar, 0, true, true},
        // A recording stops at 600 s whatever the idle limit.
        {MicrofoonKlaar::eenUur, Toestand::neemtOp, 599.9, false, false},
        {MicrofoonKlaar::eenUur, Toestand::neemtOp, 600, false, true},
        {MicrofoonKlaar::directUit, Toestand::neemtOp, 600, true, true},
        {MicrofoonKlaar::directUit, Toestand::neemtOp, 30, true, false},
        {MicrofoonKlaar::directUit, Toestand::geenSessie, 1e6, true, false},
        {MicrofoonKlaar::directUit, Toestand::verwerken, 1e6, true, false},
        // Activity that lies in the future has not expired.
        {MicrofoonKlaar::eenMinuut, Toestand::klaar, -10, true, false},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(std::string(rauw(g.toestand)) + " " + std::to_string(g.verstreken));
        SessieTimeout t(g.klaar);
        // t0 is the last activity and t0 plus the elapsed seconds is now, so a negative offset
        // puts the activity in the future.
        EXPECT_EQ(t.isVerlopen(g.toestand, t0, t0.plus(g.verstreken), g.gedicteerd), g.verlopen);
    }
}

TEST(SessieTimeout, RemainingAndClosingTime) {
    SessieTimeout twee(MicrofoonKlaar::tweeMinuten);
    EXPECT_EQ(twee.opnameLimiet, 600);
    EXPECT_FALSE(twee.stoptNaResultaat());
    // 120 s idle limit minus 30 s elapsed gives 90; at 500 s the result is clamped to 0, not
    // negative.
    EXPECT_DOUBLE_EQ(twee.resterend(t0, t0.plus(30), true), 90);
    EXPECT_EQ(twee.resterend(t0, t0.plus(500), true), 0);
    // Closing time is the last activity plus the idle limit, here t0 + 120.
    EXPECT_EQ(twee.sluitOm(t0, false), t0.plus(120));

    SessieTimeout direct(MicrofoonKlaar::directUit);
    EXPECT_TRUE(direct.stoptNaResultaat());
    EXPECT_EQ(direct.klaarLimiet(false), 60);
    EXPECT_EQ(direct.klaarLimiet(true), 0);
    // With directUit and a finished dictation the limit is 0, so the session closes at the
    // activity moment itself.
    EXPECT_EQ(direct.sluitOm(t0, true), t0);
    // Before a first dictation directUit still allows 60 s: 60 − 20 = 40.
    EXPECT_DOUBLE_EQ(direct.resterend(t0, t0.plus(20), false), 40);
}

TEST(SessieTimeout, ClockRoundsUp) {
    // Seconds round up to whole seconds (59.2 → 1:00, 0.001 → 0:01), minutes never roll into hours
    // (3600 → 60:00), and negative or NaN input shows 0:00.
    const std::pair<double, const char*> gevallen[] = {
        {0, "0:00"},  {59.2, "1:00"},  {61, "1:01"},    {600, "10:00"}, {3600, "60:00"},
        {-5, "0:00"}, {0.001, "0:01"}, {119.5, "2:00"}, {-0.5, "0:00"}, {NAN, "0:00"},
    };
    for (auto [s, tekst] : gevallen)
        EXPECT_EQ(SessieTimeout::klok(s), tekst) << s;
}

TEST(Hartslag, FreshWindowTakesClockSkew) {
    // The pair is the heartbeat's age in seconds. The default window is inclusive at 6 s, and a
    // heartbeat up to 1 s in the future is still fresh, covering clock skew.
    const std::pair<double, bool> gevallen[] = {
        {6, true}, {6.01, false}, {0, true}, {-0.5, true}, {-1, true}, {-1.5, false}, {3, true},
    };
    for (auto [leeftijd, vers] : gevallen)
        EXPECT_EQ(Hartslag::isVers(t0, t0.plus(leeftijd)), vers) << leeftijd;
    // No heartbeat at all is never fresh.
    EXPECT_FALSE(Hartslag::isVers(std::nullopt, t0));
    // The third argument widens the window: an age of 9 s passes a 10 s window.
    EXPECT_TRUE(Hartslag::isVers(t0, t0.plus(9), 10));
}

TEST(KnopActie, PendingStartThenHeartbeatThenState) {
    const Uuid a = id(0xA1);
    // 12:00:00 on some day, a start that had to open the app.
    const Datum twaalf = Datum::vanSeconden(1'800'014'400);
    // A start made after opening the app stays pending for 10 s, as the next line checks.
    auto start = OnbevestigdeStart::maak(a, twaalf, OnbevestigdeStart::naOpenen);
    EXPECT_EQ(start.tot, twaalf.plus(10));
    const auto klaar = status(Toestand::klaar);

    // Inside the pending window a klaar state yields stopKlaarzetten for that start's id rather
    // than a new start.
    EXPECT_EQ(KnopActie::bepaal(klaar, twaalf.plus(9.9), twaalf.plus(9.9), start),
              KnopActie::stopKlaarzetten(a));
    // Pending even while the app looks dead.
    EXPECT_EQ(KnopActie::bepaal(klaar, std::nullopt, twaalf.plus(9.9), start), KnopActie::stopKlaarzetten(a));
    // At exactly 10 s the pending start no longer counts, so a fresh heartbeat with klaar gives
    // startDicteren.
    EXPECT_EQ(KnopActie::bepaal(klaar, twaalf.plus(10), twaalf.plus(10), start),
              KnopActie::van(KnopActie::Soort::startDicteren));
    // Past the window and with no heartbeat the app is treated as gone.
    EXPECT_EQ(KnopActie::bepaal(klaar, std::nullopt, twaalf.plus(10), start),
              KnopActie::van(KnopActie::Soort::openApp));

    // Confirmed by the status: the state decides.
    EXPECT_TRUE(start.isBevestigd(status(Toestand::neemtOp, a)));
    // A start counts as confirmed only when the status carries its own id in neemtOp or verwerken;
    // klaar, another id or no id leave it unconfirmed.
    EXPECT_TRUE(start.isBevestigd(status(Toestand::verwerken, a)));
    EXPECT_FALSE(start.isBevestigd(status(Toestand::klaar, a)));
    EXPECT_FALSE(start.isBevestigd(status(Toestand::neemtOp, id(0xB2))));
    EXPECT_FALSE(start.isBevestigd(status(Toestand::neemtOp)));
    // Once confirmed, the pending start no longer steers the action and neemtOp maps to
    // stopDicteren.
    EXPECT_EQ(KnopActie::bepaal(status(Toestand::neemtOp, a), twaalf.plus(1), twaalf.plus(1), start),
              KnopActie::van(KnopActie::Soort::stopDicteren));
    // A normal start is pending for 1.5 s, open at 1.49 and closed at 1.5.
    EXPECT_TRUE(
        OnbevestigdeStart::maak(a, twaalf, OnbevestigdeStart::normaal).isOpen(klaar, twaalf.plus(1.49)));
    EXPECT_FALSE(
        OnbevestigdeStart::maak(a, twaalf, OnbevestigdeStart::normaal).isOpen(klaar, twaalf.plus(1.5)));
}

TEST(KnopActie, StateWithHeartbeat) {
    using S = KnopActie::Soort;
    const std::pair<Toestand, S> gevallen[] = {
        {Toestand::geenSessie, S::openApp},
        {Toestand::klaar, S::startDicteren},
        {Toestand::neemtOp, S::stopDicteren},
        {Toestand::verwerken, S::wachten},
    };
    for (auto [t, verwacht] : gevallen) {
        SCOPED_TRACE(std::string(rauw(t)));
        auto s = status(t, id(1));
        // A heartbeat 6 s old is still fresh, so the state alone picks the action and the visible
        // state.
        EXPECT_EQ(KnopActie::bepaal(s, t0, t0.plus(6), std::nullopt), KnopActie::van(verwacht));
        EXPECT_EQ(KnopActie::zichtbareToestand(s, t0, t0.plus(6)), t);
        // A dead or missing heartbeat: open the app, show no session.
        for (auto hartslag : {std::optional<Datum>{}, std::optional<Datum>{t0.plus(-6.5)},
                              std::optional<Datum>{t0.plus(1.5)}}) {
            // Missing, 6.5 s old and 1.5 s ahead all fall outside the window, so every state
            // collapses to openApp and geenSessie.
            EXPECT_EQ(KnopActie::bepaal(s, hartslag, t0, std::nullopt), KnopActie::van(S::openApp));
            EXPECT_EQ(KnopActie::zichtbareToestand(s, hartslag, t0), Toestand::geenSessie);
        }
    }
}

// verwerk returns whether an event was accepted; each refused event must leave the machine equal
// to its earlier value, which the EXPECT_EQ checks confirm.
TEST(SessieMachine, OneSessionAndStrayEvents) {
    const Uuid a = id(0xA1), b = id(0xB2);
    SessieMachine m;
    // A dictation start without a session is refused and the machine stays default.
    EXPECT_FALSE(m.verwerk(Gebeurtenis::zegwerkStart(a)));
    EXPECT_EQ(m, SessieMachine{});
    EXPECT_TRUE(m.verwerk(Gebeurtenis::sessieGestart()));
    EXPECT_EQ(m.toestand, Toestand::klaar);
    EXPECT_FALSE(m.verwerk(Gebeurtenis::sessieGestart()));

    EXPECT_TRUE(m.verwerk(Gebeurtenis::zegwerkStart(a)));
    EXPECT_EQ(m, (SessieMachine{Toestand::neemtOp, a}));
    // While recording a, a start or stop for b and an early result for a are all refused.
    EXPECT_FALSE(m.verwerk(Gebeurtenis::zegwerkStart(b)));
    EXPECT_FALSE(m.verwerk(Gebeurtenis::resultaatKlaar(a)));
    EXPECT_FALSE(m.verwerk(Gebeurtenis::zegwerkStop(b)));
    EXPECT_EQ(m, (SessieMachine{Toestand::neemtOp, a}));

    EXPECT_TRUE(m.verwerk(Gebeurtenis::zegwerkStop(a)));
    EXPECT_EQ(m, (SessieMachine{Toestand::verwerken, a}));
    // A repeated stop for a is refused once processing has begun.
    EXPECT_FALSE(m.verwerk(Gebeurtenis::zegwerkStop(a)));
    EXPECT_FALSE(m.verwerk(Gebeurtenis::resultaatKlaar(b)));
    EXPECT_TRUE(m.verwerk(Gebeurtenis::resultaatKlaar(a)));
    // The result for the active id clears it and returns to klaar, ready for the next dictation.
    EXPECT_EQ(m, (SessieMachine{Toestand::klaar, std::nullopt}));

    EXPECT_TRUE(m.verwerk(Gebeurtenis::zegwerkStart(b)));
    // Stopping the session is accepted even mid-recording and resets to the default machine.
    EXPECT_TRUE(m.verwerk(Gebeurtenis::sessieGestopt()));
    EXPECT_EQ(m, SessieMachine{});
    EXPECT_FALSE(m.verwerk(Gebeurtenis::sessieGestopt()));
}

TEST(SessieMachine, RecordingWithoutIdRefusesEveryStop) {
    // Recording without an id cannot match any stop, so only ending the session leaves this state.
    SessieMachine m{Toestand::neemtOp, std::nullopt};
    for (uint8_t n : {0, 1, 0xFF})
        EXPECT_FALSE(m.verwerk(Gebeurtenis::zegwerkStop(id(n))));
    // An id-less stop, as a hand-built event might carry.
    EXPECT_FALSE(m.verwerk(Gebeurtenis{Gebeurtenis::Soort::zegwerkStop, std::nullopt}));
    EXPECT_EQ(m, (SessieMachine{Toestand::neemtOp, std::nullopt}));
    EXPECT_TRUE(m.verwerk(Gebeurtenis::sessieGestopt()));
    EXPECT_EQ(m.toestand, Toestand::geenSessie);
}

TEST(SessieMachine, StateLabels) {
    EXPECT_EQ(toestand::omschrijving(Toestand::neemtOp), "Neemt op");
    EXPECT_EQ(toestand::omschrijving(Toestand::geenSessie), "Geen sessie");
    // Parsing accepts only the raw name and is case-sensitive, so the display-style "Klaar" fails.
    EXPECT_FALSE(uitRauw<Toestand>("Klaar"));
    EXPECT_EQ(uitRauw<Toestand>("klaar"), Toestand::klaar);
}
