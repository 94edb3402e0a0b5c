/*
 * Tests the logic that decides, from a queue of commands, whether the dictation with a given uuid
 * should start now. It covers the start URL that carries the uuid, the verdict on the latest
 * queued start, the set of commands to count as already handled, and a waiter that keeps checking
 * until a deadline. Times are offsets from one fixed base time, and ids are uuids filled with one
 * repeated byte.
 */
#include "Telefoon/AutoStart.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using S = AutoStart::Uitkomst::Soort;

namespace {

// Fixed base time; every case uses offsets from it in seconds.
const Datum t0 = Datum::vanSeconden(1'800'000'000);

// Every byte is set to n, so different n give distinct ids and id(2) can be named in expectations.
Uuid id(uint8_t n) {
    Uuid u;
    u.bytes.fill(n);
    return u;
}

// The trailing field is left empty in every command here.
Opdracht opdracht(uint8_t nummer, Opdracht::Soort soort, Uuid dictaat, Datum tijd) {
    return Opdracht{id(nummer), soort, dictaat, tijd, std::nullopt};
}

OpdrachtWachtrij rij(std::vector<Opdracht> o) {
    return OpdrachtWachtrij{std::move(o)};
}

} // namespace

// The URL writes the uuid in upper case. Parsing accepts either case, an extra path, other
// parameters and a fragment; it takes the first dictaat value and percent-decodes it. Scheme and
// host must match exactly in lower case, and the value must be a whole uuid with nothing after it.
TEST(AutoStart, StartUrlBothWays) {
    auto a = *Uuid::vanTekst("0f3a9c1e-2b4d-4e6f-8a0b-1c2d3e4f5a6b");
    EXPECT_EQ(AutoStart::url(a), "zegwerk://start?dictaat=0F3A9C1E-2B4D-4E6F-8A0B-1C2D3E4F5A6B");
    EXPECT_EQ(AutoStart::zegwerkId(AutoStart::url(a)), a);

    const std::pair<const char*, bool> gevallen[] = {
        {"zegwerk://start?dictaat=0f3a9c1e-2b4d-4e6f-8a0b-1c2d3e4f5a6b", true},
        {"zegwerk://start/pad?x=1&dictaat=0F3A9C1E-2B4D-4E6F-8A0B-1C2D3E4F5A6B#stuk", true},
        {"zegwerk://start?dictaat=0F3A9C1E-2B4D-4E6F-8A0B-1C2D3E4F5A6B&dictaat=nee", true},
        {"zegwerk://start?dictaat=0F3A9C1E%2D2B4D-4E6F-8A0B-1C2D3E4F5A6B", true},
        {"andere://start?dictaat=0F3A9C1E-2B4D-4E6F-8A0B-1C2D3E4F5A6B", false},
        {"Zegwerk://start?dictaat=0F3A9C1E-2B4D-4E6F-8A0B-1C2D3E4F5A6B", false},
        {"zegwerk://stop?dictaat=0F3A9C1E-2B4D-4E6F-8A0B-1C2D3E4F5A6B", false},
        {"zegwerk://START?dictaat=0F3A9C1E-2B4D-4E6F-8A0B-1C2D3E4F5A6B", false},
        {"zegwerk:start?dictaat=0F3A9C1E-2B4D-4E6F-8A0B-1C2D3E4F5A6B", false},
        {"zegwerk://start", false},
        {"zegwerk://start?", false},
        {"zegwerk://start?anders=0F3A9C1E-2B4D-4E6F-8A0B-1C2D3E4F5A6B", false},
        {"zegwerk://start?dictaat=", false},
        {"zegwerk://start?dictaat", false},
        {"zegwerk://start?dictaat=geen-uuid", false},
        {"zegwerk://start?dictaat=0F3A9C1E-2B4D-4E6F-8A0B-1C2D3E4F5A6B0", false},
        {"zegwerk://start?dictaat=%zz", false},
        {"", false},
    };
    for (auto [u, gevonden] : gevallen) {
        auto uit = AutoStart::zegwerkId(u);
        EXPECT_EQ(uit.has_value(), gevonden) << u;
        if (gevonden && uit) {
            EXPECT_EQ(*uit, a) << u;
        }
    }
}

// Only the last start for the dictation counts. It starts when that start is unhandled, at most 60
// seconds old, at most 5 seconds ahead, and not followed by a stop of that dictation or a session
// stop of any dictation. Later is judged by timestamp, not queue order. A stop with the same or an
// earlier time leaves the start valid, and shorten commands never cancel it.
TEST(AutoStart, VerdictOnTheQueuedStart) {
    const Uuid a = id(0xA0), b = id(0xB0);
    auto start = opdracht(1, Opdracht::Soort::start, a, t0);
    auto na = [&](double s) { return t0.plus(s); };

    struct Geval {
        const char* naam;
        OpdrachtWachtrij wachtrij;
        std::set<Uuid> verwerkt;
        Datum nu;
        S verwacht;
    };
    const Geval gevallen[] = {
        {"empty queue", rij({}), {}, t0, S::wachten},
        {"start of another dictation", rij({opdracht(2, Opdracht::Soort::start, b, t0)}), {}, t0, S::wachten},
        {"59 s old", rij({start}), {}, na(59), S::starten},
        {"60 s old", rij({start}), {}, na(60), S::starten},
        {"61 s old", rij({start}), {}, na(61), S::vervallen},
        {"5 s ahead", rij({start}), {}, na(-5), S::starten},
        {"6 s ahead", rij({start}), {}, na(-6), S::vervallen},
        {"handled", rij({start}), {start.id}, t0, S::vervallen},
        {"later stop", rij({start, opdracht(2, Opdracht::Soort::stop, a, na(1))}), {}, na(2), S::vervallen},
        {"later stop of another",
         rij({start, opdracht(2, Opdracht::Soort::stop, b, na(1))}),
         {},
         na(2),
         S::starten},
        {"later session stop",
         rij({start, opdracht(2, Opdracht::Soort::sessieStoppen, b, na(1))}),
         {},
         na(2),
         S::vervallen},
        {"stop at the same time",
         rij({start, opdracht(2, Opdracht::Soort::stop, a, t0)}),
         {},
         na(1),
         S::starten},
        {"earlier stop queued after",
         rij({start, opdracht(2, Opdracht::Soort::stop, a, na(-1))}),
         {},
         na(1),
         S::starten},
        {"shorten commands",
         rij({start, opdracht(2, Opdracht::Soort::maakKorter, a, na(1)),
              opdracht(3, Opdracht::Soort::kortGezegd, a, na(1))}),
         {},
         na(2),
         S::starten},
        // Only the last start counts: the earlier one being unhandled does not matter.
        {"last start handled",
         rij({start, opdracht(2, Opdracht::Soort::start, a, na(1))}),
         {id(2)},
         na(2),
         S::vervallen},
        {"first start handled",
         rij({start, opdracht(2, Opdracht::Soort::start, a, na(1))}),
         {start.id},
         na(2),
         S::starten},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        auto uit = AutoStart::beoordeel(a, g.wachtrij, g.verwerkt, g.nu);
        EXPECT_EQ(uit.soort, g.verwacht);
        // opdracht must match beoordeel's command, which is present only when the verdict is to
        // start.
        EXPECT_EQ(AutoStart::opdracht(a, g.wachtrij, g.verwerkt, g.nu), uit.opdracht);
        EXPECT_EQ(uit.opdracht.has_value(), g.verwacht == S::starten);
    }
    // With two unhandled starts, the verdict carries the later one.
    auto twee = rij({start, opdracht(2, Opdracht::Soort::start, a, na(1))});
    EXPECT_EQ(AutoStart::beoordeel(a, twee, {}, na(2)), AutoStart::Uitkomst::starten(twee.opdrachten[1]));
}

// Every command counts as handled except the starts of the given dictation. With no dictation, or
// one without a start in the queue, every start counts as handled too.
TEST(AutoStart, AlreadyHandled) {
    const Uuid a = id(0xA0), b = id(0xB0);
    auto w = rij({opdracht(1, Opdracht::Soort::stop, b, t0), opdracht(2, Opdracht::Soort::start, a, t0),
                  opdracht(3, Opdracht::Soort::maakKorter, a, t0)});
    EXPECT_EQ(AutoStart::alVerwerkt(w, a), (std::set<Uuid>{id(1), id(3)}));
    EXPECT_EQ(AutoStart::alVerwerkt(w, std::nullopt), (std::set<Uuid>{id(1), id(2), id(3)}));
    EXPECT_EQ(AutoStart::alVerwerkt(w, b), (std::set<Uuid>{id(1), id(2), id(3)}));
}

// The deadline lies three seconds after creation. Before it an empty queue means wait; at it the
// waiter gives up. A start in the queue is returned as soon as it is seen.
TEST(AutoStart, WaiterGivesUpAtTheDeadline) {
    using W = AutoStart::Wachter::Stap::Soort;
    const Uuid a = id(0xA0);
    auto wachter = AutoStart::Wachter::maak(a, t0);
    EXPECT_EQ(wachter.deadline, t0.plus(3));
    EXPECT_EQ(wachter.controleer(rij({}), {}, t0.plus(2.9)).soort, W::wachten);
    EXPECT_EQ(wachter.controleer(rij({}), {}, t0.plus(3)).soort, W::opgegeven);

    auto start = opdracht(1, Opdracht::Soort::start, a, t0.plus(1));
    auto stap = wachter.controleer(rij({start}), {}, t0.plus(2));
    EXPECT_EQ(stap.soort, W::starten);
    EXPECT_EQ(stap.opdracht, start);
    // A withdrawn start gives up before the deadline.
    EXPECT_EQ(wachter.controleer(rij({start}), {start.id}, t0.plus(1)).soort, W::opgegeven);
}

// The hint shows for counts 0 to 4 and not from 5 on.
TEST(ZegwerkHint, FirstFiveDictations) {
    for (int64_t n = 0; n < 5; ++n)
        EXPECT_TRUE(ZegwerkHint::toon(n)) << n;
    EXPECT_FALSE(ZegwerkHint::toon(5));
    EXPECT_FALSE(ZegwerkHint::toon(100));
}
