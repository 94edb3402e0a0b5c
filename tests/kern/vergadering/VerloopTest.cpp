/*
 * Checks VergaderingVerloop: which processing step each status calls for and whether to wait for
 * it, how cancellations are recognised, how any error or exception is turned into a
 * VergaderingFout, and how that error is sorted into waiting for the user, unreachable, and the
 * message shown.
 */
#include "Vergadering/VergaderingVerloop.h"
#include "Verwerking/ZegwerkKeten.h"

#include "Basis/JsonHulp.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zegwerk;
using G = HerkenningsFout::Geval;
using S = VergaderingStatus;

namespace {
// Wraps a recognition error as the service kind of meeting error, the form that fout() and the
// expectations compare against.
VergaderingFout dienst(HerkenningsFout h) {
    return VergaderingFout::dienst(std::move(h));
}
} // namespace

// A failed status still names its step but does not wait, so a retry only starts through opnieuw.
// "klaar" has no step left.
TEST(VergaderingVerloop, StappenPerStatus) {
    struct Geval {
        S status;
        std::optional<VergaderingStap> stap;
        bool wacht;
    } gevallen[] = {
        {S::opgenomen(), VergaderingStap::transcriptie, true},
        {S::transcriptieKlaar(), VergaderingStap::verslag, true},
        {S::klaar(), std::nullopt, false},
        {S::mislukt(VergaderingStap::transcriptie), VergaderingStap::transcriptie, false},
        {S::mislukt(VergaderingStap::verslag), VergaderingStap::verslag, false},
    };
    for (const auto& g : gevallen) {
        EXPECT_EQ(VergaderingVerloop::stap(g.status), g.stap) << json::schrijf(g.status.naarJson());
        EXPECT_EQ(VergaderingVerloop::wachtOpVerwerking(g.status), g.wacht);
    }
}

// After a failed report, opnieuw returns to transcriptieKlaar and keeps the one segment, so only
// the report step runs again.
TEST(VergaderingVerloop, MisluktVerslagGeeftStapVerslagEnOpnieuwTranscriptieKlaar) {
    Vergadering v;
    v.transcriptieKlaar({{"spreker_1", 0, 1, "Hallo"}}, 1);
    v.mislukt(VergaderingStap::verslag);
    EXPECT_EQ(VergaderingVerloop::stap(v.status()), VergaderingStap::verslag);
    v.opnieuw();
    EXPECT_EQ(v.status(), S::transcriptieKlaar());
    EXPECT_EQ(v.segmenten().size(), 1u);
}

// Geannuleerd, a cancelled UrlFout, or an exception_ptr holding one all count as cancelled. A
// timeout, other errors and a null exception_ptr do not.
TEST(VergaderingVerloop, Afbreken) {
    EXPECT_TRUE(VergaderingVerloop::isAfgebroken(Geannuleerd()));
    EXPECT_TRUE(VergaderingVerloop::isAfgebroken(UrlFout(UrlFout::Code::cancelled)));
    EXPECT_TRUE(VergaderingVerloop::isAfgebroken(std::make_exception_ptr(UrlFout(UrlFout::Code::cancelled))));
    EXPECT_FALSE(VergaderingVerloop::isAfgebroken(UrlFout(UrlFout::Code::timedOut)))
        << "a time-out is no cancellation";
    EXPECT_FALSE(VergaderingVerloop::isAfgebroken(HerkenningsFout(G::geenNetwerk)));
    EXPECT_FALSE(VergaderingVerloop::isAfgebroken(std::exception_ptr()));

    // The meeting error made from a cancellation is no cancellation any more.
    const VergaderingFout f = VergaderingVerloop::fout(Geannuleerd());
    // fout turns a cancellation into the opnameMislukt service error, which isAfgebroken no longer
    // treats as cancelled.
    EXPECT_EQ(f, dienst(HerkenningsFout(G::opnameMislukt)));
    EXPECT_FALSE(VergaderingVerloop::isAfgebroken(f));
}

// A VergaderingFout passes through unchanged and a HerkenningsFout is wrapped. Any other
// exception, or a thrown non-exception such as 42, becomes opnameMislukt, while a server error
// keeps its status code.
TEST(VergaderingVerloop, FoutVanElkeFout) {
    EXPECT_EQ(VergaderingVerloop::fout(VergaderingFout::ongeldigAntwoord()),
              VergaderingFout::ongeldigAntwoord());
    EXPECT_EQ(VergaderingVerloop::fout(HerkenningsFout(G::geenNetwerk)),
              dienst(HerkenningsFout(G::geenNetwerk)));
    EXPECT_EQ(VergaderingVerloop::fout(std::runtime_error("x")), dienst(HerkenningsFout(G::opnameMislukt)));
    EXPECT_EQ(VergaderingVerloop::fout(std::make_exception_ptr(42)),
              dienst(HerkenningsFout(G::opnameMislukt)));
    EXPECT_EQ(VergaderingVerloop::fout(std::make_exception_ptr(HerkenningsFout::serverFout(500))),
              dienst(HerkenningsFout::serverFout(500)));
}

// Only missing permission waits for the user, and only no network or an unreachable server count
// as unreachable. Audio and recording problems share one generic message, while timeouts, server
// errors and an invalid answer keep their own.
TEST(VergaderingVerloop, IndelingEnMeldingen) {
    const std::string verwerkt = "Deze opname kon niet worden verwerkt.";
    struct Geval {
        VergaderingFout fout;
        bool wachtOpGebruiker, onbereikbaar;
        std::string melding;
    } gevallen[] = {
        {dienst(HerkenningsFout(G::geenToestemming)), true, false,
         HerkenningsFout(G::geenToestemming).melding()},
        {dienst(HerkenningsFout(G::geenNetwerk)), false, true, HerkenningsFout(G::geenNetwerk).melding()},
        {dienst(HerkenningsFout(G::serverNietBereikbaar)), false, true,
         HerkenningsFout(G::serverNietBereikbaar).melding()},
        {dienst(HerkenningsFout(G::geenAudio)), false, false, verwerkt},
        {dienst(HerkenningsFout(G::opnameMislukt)), false, false, verwerkt},
        {dienst(HerkenningsFout(G::opnameOnderbroken)), false, false, verwerkt},
        {dienst(HerkenningsFout(G::dictaatTeLang)), false, false, verwerkt},
        {dienst(HerkenningsFout(G::audioOngeldig)), false, false, verwerkt},
        {dienst(HerkenningsFout::timeout(Aanbieder::mistral)), false, false,
         HerkenningsFout::timeout(Aanbieder::mistral).melding()},
        {dienst(HerkenningsFout::serverFout(503)), false, false, HerkenningsFout::serverFout(503).melding()},
        {VergaderingFout::ongeldigAntwoord(), false, false,
         "Onverwacht antwoord van de Zegwerk-server. Probeer het opnieuw."},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.fout.what());
        EXPECT_EQ(VergaderingVerloop::wachtOpGebruiker(g.fout), g.wachtOpGebruiker);
        EXPECT_EQ(VergaderingVerloop::isOnbereikbaar(g.fout), g.onbereikbaar);
        EXPECT_EQ(VergaderingVerloop::melding(g.fout), g.melding);
    }
    // dictaatTeLang shows the generic processing message instead of its own recognition message.
    EXPECT_NE(VergaderingVerloop::melding(dienst(HerkenningsFout(G::dictaatTeLang))),
              HerkenningsFout(G::dictaatTeLang).melding());
}
