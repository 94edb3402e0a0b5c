// Construction, start-up and shut-down of the controller.
#include "regelaar/Opzet.h"

#include "Basis/JsonHulp.h"
#include "Basis/Uuid.h"
#include "Regelaar/KernSync.h"

#include <QDateTime>

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace zegwerk;
using namespace zegwerk::app;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Stand = Toestemmingen::Stand;

namespace {

// Serialises a settings record with the given engine, server provider and clean-up flag, and
// always the two words "Zegwerk" and "Korbelin", in the same JSON form the controller reads back
// under "instellingen".
std::string opgeslagen(Motor motor, Aanbieder aanbieder, bool opschonen = true) {
    ZegwerkInstellingen s;
    s.motor = motor;
    s.serverAanbieder = aanbieder;
    s.opschonen = opschonen;
    s.zetWoorden({"Zegwerk", "Korbelin"});
    return json::schrijf(s.naarJson());
}

// A settings file of its own in a temporary folder, and the files kept aside beside it.
struct InstellingenMap {
    // A fresh Uuid names each folder, so two instances, or two test runs at once, never share a
    // settings file.
    std::filesystem::path map =
        std::filesystem::temp_directory_path() / ("zegwerk-instellingen-" + Uuid::nieuw().tekst());
    std::filesystem::path bestand = map / "design.korbelin.zegwerk.json";

    InstellingenMap() { std::filesystem::create_directories(map); }
    // Uses the error_code overload so a cleanup that fails cannot throw out of the destructor.
    ~InstellingenMap() {
        std::error_code fout;
        std::filesystem::remove_all(map, fout);
    }
    // Empties the folder between cases by removing it and making it again, so files kept aside by
    // an earlier case do not count in the next one.
    void leeg() const {
        std::filesystem::remove_all(map);
        std::filesystem::create_directories(map);
    }
    // Reads the whole file as raw bytes, so a kept copy can be compared byte for byte with what
    // was written.
    static std::string lees(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Overwrites the settings file in place, keeping its inode, unlike a rename into place.
    void schrijf(const std::string& bytes) const { std::ofstream(bestand, std::ios::binary) << bytes; }
    // Returns the files in the folder whose name holds ".kapot-", the marker the tests below
    // expect in the name of a settings file kept aside; the order follows the directory iteration.
    std::vector<std::filesystem::path> kopieen() const {
        std::vector<std::filesystem::path> uit;
        for (const auto& e : std::filesystem::directory_iterator(map))
            if (e.path().filename().string().find(".kapot-") != std::string::npos) uit.push_back(e.path());
        return uit;
    }
};

// Keeps only the text of each log line, so the lists can be matched with plain strings.
std::vector<std::string> teksten(const std::vector<LogRegel>& regels) {
    std::vector<std::string> uit;
    for (const auto& r : regels)
        uit.push_back(r.tekst);
    return uit;
}

} // namespace

// One case: the engine and provider written to storage, and the provider the controller should
// show after loading.
struct MotorGeval {
    Motor opgeslagen;
    Aanbieder opgeslagenAanbieder;
    Aanbieder verwacht;
};

// Runs the controller fixture once for each MotorGeval below.
class MotorOverschrijving : public RegelaarTest, public ::testing::WithParamInterface<MotorGeval> {};

// Whatever engine is stored, the controller runs with Motor::zegwerk and never writes that change
// back to storage.
TEST_P(MotorOverschrijving, AltijdDeServerAlleenInHetGeheugen) {
    const auto& g = GetParam();
    // The clean-up flag is stored as false so the test can see that fields other than engine and
    // provider survive loading.
    standaard->zet("instellingen", Gegevens{opgeslagen(g.opgeslagen, g.opgeslagenAanbieder, false)});
    // The raw stored bytes before construction, compared again after start, ten virtual seconds
    // and shut-down.
    const auto voor = bytes("instellingen");

    auto& r = maak();
    EXPECT_EQ(r.instellingen().motor, Motor::zegwerk);
    EXPECT_EQ(r.instellingen().serverAanbieder, g.verwacht);
    // The rest of the record is the stored one.
    EXPECT_FALSE(r.instellingen().opschonen);
    EXPECT_EQ(r.instellingen().woorden(), (std::vector<std::string>{"Zegwerk", "Korbelin"}));

    // Start, let timers run and shut down, so any write the controller might make on these paths
    // gets a chance to happen.
    r.opstarten();
    klok.verstrijk(10);
    r.afsluiten();
    EXPECT_EQ(bytes("instellingen"), voor);
}

// The stored provider survives only when the stored engine is already zegwerk; with openAI,
// mistral or test as the engine the provider becomes mistral, e.g. {openAI, openAI} gives mistral
// but {zegwerk, openAI} gives openAI.
INSTANTIATE_TEST_SUITE_P(Regelaar, MotorOverschrijving,
                         ::testing::Values(MotorGeval{Motor::openAI, Aanbieder::openAI, Aanbieder::mistral},
                                           MotorGeval{Motor::mistral, Aanbieder::mistral, Aanbieder::mistral},
                                           MotorGeval{Motor::test, Aanbieder::openAI, Aanbieder::mistral},
                                           MotorGeval{Motor::zegwerk, Aanbieder::openAI, Aanbieder::openAI},
                                           MotorGeval{Motor::zegwerk, Aanbieder::mistral,
                                                      Aanbieder::mistral}));

// Unparsable stored settings give the default record with only the engine set to zegwerk.
TEST_F(RegelaarTest, ZonderOpgeslagenInstellingenDeStandaardViaDeServer) {
    standaard->zet("instellingen", Gegevens{"geen json"});
    auto& r = maak();
    ZegwerkInstellingen verwacht = ZegwerkInstellingen::standaard();
    verwacht.motor = Motor::zegwerk;
    EXPECT_EQ(r.instellingen(), verwacht);
    // The bad bytes are left as they were; the controller does not overwrite them with the
    // defaults.
    EXPECT_EQ(bytes("instellingen"), "geen json");
}

// Both switches read true unless the stored value is the boolean false itself; a missing key, a
// string, an integer zero and the bytes "false" all read as true.
TEST_F(RegelaarTest, SchakelaarsLezenAlleenEenOpgeslagenBooleanOnwaar) {
    struct Geval {
        std::optional<StandaardWaarde> waarde;
        bool verwacht;
    };
    // Each case sets klembordHerstellen and toonBalk to the same value, so one expectation covers
    // both switches.
    const std::vector<Geval> gevallen{
        {std::nullopt, true},       {true, true},       {false, false},
        {std::string("nee"), true}, {int64_t{0}, true}, {Gegevens{"false"}, true},
    };
    int i = 0;
    for (const auto& g : gevallen) {
        // Both keys are removed first so a value from the previous case cannot leak into a
        // missing-key case.
        standaard->verwijder("mac.klembordHerstellen");
        standaard->verwijder("mac.toonBalk");
        if (g.waarde) {
            standaard->zet("mac.klembordHerstellen", *g.waarde);
            standaard->zet("mac.toonBalk", *g.waarde);
        }
        auto& r = maak();
        SCOPED_TRACE(i++);
        EXPECT_EQ(r.klembordHerstellen(), g.verwacht);
        EXPECT_EQ(r.toonBalk(), g.verwacht);
    }
}

// Desktop settings come from the stored preferences, and the hold key is handed on to the monitor
// as soon as the controller is built.
TEST_F(RegelaarTest, BureaubladInstellingenUitDeVoorkeurenEnNaarDeMonitor) {
    zetBureaublad(
        R"({"houdToets":"rechterOption","wisselSneltoets":{"toetscode":6,"modificaties":3,"label":"Z"}})");
    auto& r = maak();
    EXPECT_EQ(r.bureaubladInstellingen().houdToets, HoudToets::rechterOption);
    ASSERT_TRUE(r.bureaubladInstellingen().wisselSneltoets);
    EXPECT_EQ(r.bureaubladInstellingen().wisselSneltoets->label, "Z");
    EXPECT_EQ(monitor->houdToets, HoudToets::rechterOption);

    // What does not decode reads as the defaults, with right Option as the hold key: Fn is seldom seen
    // on Linux. A stored Fn stays.
    BureaubladInstellingen linux = BureaubladInstellingen::standaard();
    linux.houdToets = HoudToets::rechterOption;
    // A bare string, an array, an unknown hold key, broken JSON and an empty object each give the
    // Linux defaults, and the monitor gets right Option.
    for (const char* kapot : {R"("fn")", R"([1,2])", R"({"houdToets":"linkerShift"})", "{kapot", "{}"}) {
        zetBureaublad(kapot);
        EXPECT_EQ(maak().bureaubladInstellingen(), linux) << kapot;
        EXPECT_EQ(monitor->houdToets, HoudToets::rechterOption) << kapot;
    }
    // An explicitly stored "fn" is kept, both in the settings and in the monitor.
    zetBureaublad(R"({"houdToets":"fn"})");
    EXPECT_EQ(maak().bureaubladInstellingen().houdToets, HoudToets::fn);
    EXPECT_EQ(monitor->houdToets, HoudToets::fn);
}

// With all permissions granted, a fresh install starts with right Option, and the start line names
// it as "Rechter Alt (AltGr)".
TEST_F(RegelaarTest, VerseInstallatieHoudtRechterOptionEnZegtHet) {
    toestemmingen.nu = nep::NepToestemmingen::alles();
    auto& r = maak();
    r.opstarten();
    EXPECT_EQ(monitor->houdToets, HoudToets::rechterOption);
    EXPECT_THAT(logboekTeksten(),
                ::testing::Contains("Zegwerk gestart (Zegwerk-server, houdtoets Rechter Alt (AltGr))"));
    // Under the x11 mechanism the shortcut help reads as a hold instruction for that same key.
    r.zetHoudtoetsMechanisme(SneltoetsMonitor::Mechanisme::x11);
    EXPECT_EQ(r.sneltoetsRegels(), "Houd Rechter Alt (AltGr) ingedrukt");
}

// Construction only reads state: permissions and cloud consent are loaded, but nothing is logged,
// no monitor or bar call is made, no callback is set and no timer runs until opstarten().
TEST_F(RegelaarTest, BouwenStartNogNiets) {
    // A consent with version 2, date 5 and one purpose, written beforehand, must come back equal
    // from the controller.
    const CloudToestemming toestemming{2, Datum{5}, {ToestemmingsDoel::mistralViaServer}};
    opslag.schrijfCloudToestemming(toestemming);
    toestemmingen.nu = nep::NepToestemmingen::alles();
    auto& r = maak();
    EXPECT_EQ(r.toestemmingen(), nep::NepToestemmingen::alles());
    EXPECT_EQ(r.cloudToestemming(), toestemming);
    EXPECT_EQ(r.toestand(), Regelaar::Toestand::klaar);
    EXPECT_EQ(r.houdtoetsMechanisme(), SneltoetsMonitor::Mechanisme::geen);
    EXPECT_EQ(r.gekozenTab(), Regelaar::InstellingenTab::algemeen);
    EXPECT_TRUE(r.logregels().empty());
    EXPECT_TRUE(logboek().empty());
    EXPECT_TRUE(systeemLog->regels.empty());
    EXPECT_TRUE(monitor->aanroepen.empty());
    EXPECT_FALSE(monitor->opLog || monitor->opHoudActie || monitor->opWissel);
    EXPECT_TRUE(balk->aanroepen.empty());
    EXPECT_EQ(klok.actieveWekkers(), 0u);
}

// The two start lines go to the log book after the stored history and before the toggle shortcut
// is registered, and all monitor callbacks are set by then.
TEST_F(RegelaarTest, StartregelsInVolgordeVoorDeMonitorVerbondenIs) {
    opslag.log(LogRegel{Uuid::nieuw(), Datum{1}, LogRegel::Bron::toetsenbord, "van gisteren"});
    auto& r = maak();
    std::optional<std::size_t> regelsBijRegistratie;
    // Records the log book size at the first registreerWissel call, and checks that the log, hold
    // and toggle callbacks are already in place.
    monitor->bijAanroep = [&](const std::string& a) {
        if (a == "registreerWissel" && !regelsBijRegistratie) {
            regelsBijRegistratie = logboek().size();
            EXPECT_TRUE(monitor->opLog && monitor->opHoudActie && monitor->opWissel);
        }
    };
    r.opstarten();
    EXPECT_THAT(logboekTeksten(),
                ElementsAre("van gisteren", "Zegwerk gestart (Zegwerk-server, houdtoets Rechter Alt (AltGr))",
                            "Toestemmingen bij start: microfoon nog niet gevraagd, toetsenborden lezen "
                            "nog niet gevraagd, plakken nee"));
    // Three lines means the old line plus both start lines were written before registration.
    EXPECT_EQ(regelsBijRegistratie, 3u);
    EXPECT_EQ(r.logregels(), logboek());
    // Only the two new start lines reach the system log; the line read back from storage is not
    // sent again.
    EXPECT_EQ(systeemLog->regels.size(), 2u);
}

// A recording left behind is a dictation that a crash cut short: it is deleted unheard, counted between
// the start lines, and the user is told once, at that start, that it is gone and from when.
TEST_F(RegelaarTest, AchtergeblevenOpnamesWordenVerwijderdEnEenKeerGemeld) {
    // Times in the machine's own zone, on the day the virtual clock stands at, and on a day well before.
    const QDate vandaag =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(klok.nu().ms)).toLocalTime().date();
    // Turns a local date and time into a Datum in milliseconds since the epoch, in the same zone
    // the controller formats in.
    auto om = [](QDate dag, int uur, int minuut) {
        return Datum{static_cast<double>(QDateTime(dag, QTime(uur, minuut)).toMSecsSinceEpoch())};
    };
    // A fixed earlier date, so its notice must carry a day and month; the assert keeps it from
    // ever being the clock's own day, which would drop the date.
    const QDate eerder(2023, 11, 2);
    ASSERT_NE(vandaag, eerder);
    struct Geval {
        const char* naam;
        std::vector<Datum> achtergebleven;
        std::optional<std::string> melding;
    };
    // With several recordings the notice gives the count and the latest time; in "drie" 14:32
    // today beats 08:00 today and 09:05 on the earlier date, so only 14:32 is named.
    const std::vector<Geval> gevallen{
        {"geen", {}, std::nullopt},
        {"een van vandaag",
         {om(vandaag, 14, 32)},
         "Je dictaat van 14:32 kon niet worden afgemaakt en is verwijderd."},
        {"een van eerder",
         {om(eerder, 9, 5)},
         "Je dictaat van 2 nov. 09:05 kon niet worden afgemaakt en is verwijderd."},
        {"drie",
         {om(eerder, 9, 5), om(vandaag, 14, 32), om(vandaag, 8, 0)},
         "3 dictaten konden niet worden afgemaakt en zijn verwijderd; het laatste was van 14:32."},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        opslag.wisLogboek();
        notificaties.getoond.clear();
        // The fake recorder reports these leftovers; the controller is expected to empty the list
        // as it deletes them.
        opnemers.achtergebleven = g.achtergebleven;
        maak().opstarten();
        auto teksten = logboekTeksten();
        if (!g.melding) {
            // Without leftovers only the two ordinary start lines appear and nothing is shown.
            EXPECT_EQ(teksten.size(), 2u);
            EXPECT_THAT(notificaties.getoond, ::testing::IsEmpty());
            continue;
        }
        ASSERT_EQ(teksten.size(), 3u);
        EXPECT_THAT(teksten[0], HasSubstr("Zegwerk gestart ("));
        // The count line sits between the start line and the permissions line, e.g. "3
        // achtergebleven opname(s) verwijderd" for the "drie" case.
        EXPECT_EQ(teksten[1],
                  std::to_string(g.achtergebleven.size()) + " achtergebleven opname(s) verwijderd");
        EXPECT_THAT(teksten[2], HasSubstr("Toestemmingen bij start: "));
        EXPECT_THAT(notificaties.getoond,
                    ElementsAre(std::pair<std::string, std::string>("Dictaat niet afgemaakt", *g.melding)));
        // The leftovers are gone after the start, so a later start would not report them again.
        EXPECT_TRUE(opnemers.achtergebleven.empty());
    }
}

// Start-up order: register the toggle shortcut, start the bar, let the monitor choose its route,
// then run a sync pass and only after it begin listening for outside changes.
TEST_F(RegelaarTest, OpstartvolgordeVanDeOnderdelen) {
    metSync = true;
    auto& r = maak();
    std::vector<std::string> spoor;
    monitor->bijAanroep = [&](const std::string& a) { spoor.push_back("monitor." + a); };
    balk->bijAanroep = [&](const std::string& a) { spoor.push_back("balk." + a); };
    sync->bijAanroep = [&](const std::string& a) { spoor.push_back("sync." + a); };
    r.opstarten();
    wachtOpSync();
    // wachtOpSync() must run first, because the sync calls happen on the pass's own thread and
    // would otherwise be missing from the trace.
    EXPECT_THAT(spoor, ElementsAre("monitor.registreerWissel", "balk.start", "monitor.pasAan",
                                   "sync.gelijkTrekken", "sync.luister"));
}

// The permissions change after construction but before start: the start line still shows the state
// read at construction, and an extra line reports the new one.
TEST_F(RegelaarTest, ToestemmingenDieBijDeStartVeranderdZijnKrijgenEenRegelEnEenRoute) {
    auto& r = maak();
    toestemmingen.nu = {Stand::toegestaan, Stand::geweigerd, true};
    r.opstarten();
    auto teksten = logboekTeksten();
    EXPECT_THAT(teksten[1], HasSubstr("microfoon nog niet gevraagd"));
    EXPECT_EQ(teksten.back(), "Toestemmingen: microfoon ja, toetsenborden lezen nee, plakken ja");
    EXPECT_EQ(r.toestemmingen(), toestemmingen.nu);
    // With keyboard reading refused, the monitor route falls back to x11.
    EXPECT_EQ(r.houdtoetsMechanisme(), SneltoetsMonitor::Mechanisme::x11);
}

// The permissions poll fires after 2 virtual seconds: at 1.9 s there is no read, at 2.0 s there is
// exactly one more.
TEST_F(RegelaarTest, DeToestemmingenpollElkeTweeSeconden) {
    auto& r = maak();
    r.opstarten();
    const auto regels = logboek().size();
    const int gelezen = toestemmingen.gelezen;

    klok.verstrijk(1.9);
    EXPECT_EQ(toestemmingen.gelezen, gelezen);
    klok.verstrijk(0.1);
    EXPECT_EQ(toestemmingen.gelezen, gelezen + 1);
    // Unchanged permissions: no line, but the monitor still chooses its route.
    EXPECT_EQ(logboek().size(), regels);
    // Two pasAan calls: one at start and one from this poll, even though nothing changed.
    EXPECT_EQ(std::count(monitor->aanroepen.begin(), monitor->aanroepen.end(), "pasAan"), 2);

    // Granting everything switches the route to evdev, logs the new state and sets the menu symbol
    // to "mic".
    toestemmingen.nu = nep::NepToestemmingen::alles();
    klok.verstrijk(2);
    EXPECT_EQ(logboekTeksten().back(), "Toestemmingen: microfoon ja, toetsenborden lezen ja, plakken ja");
    EXPECT_EQ(r.houdtoetsMechanisme(), SneltoetsMonitor::Mechanisme::evdev);
    EXPECT_EQ(r.menuSymbool(), "mic");
}

// A toggle shortcut that is already taken is logged exactly once, even though the start registers
// it; a later registration attempt also fails.
TEST_F(RegelaarTest, WisselSneltoetsBezetGeeftEenRegel) {
    zetBureaublad(R"({"houdToets":"fn","wisselSneltoets":{"toetscode":6,"modificaties":3,"label":"Z"}})");
    auto& r = maak();
    monitor->wisselBezet = true;
    r.opstarten();
    auto teksten = logboekTeksten();
    // std::count checks that the busy line appears exactly once, so a repeat would fail the test.
    EXPECT_EQ(std::count(teksten.begin(), teksten.end(), "Sneltoets Ctrl+Alt+Z is al in gebruik"), 1);
    EXPECT_FALSE(r.registreerWisselSneltoets());
}

// With no toggle shortcut configured, registration succeeds without asking the monitor, so a busy
// monitor logs nothing.
TEST_F(RegelaarTest, ZonderWisselSneltoetsNietsGelogd) {
    auto& r = maak();
    monitor->wisselBezet = true;
    EXPECT_TRUE(r.registreerWisselSneltoets());
    EXPECT_TRUE(logboek().empty());
}

// A record from sync with a newer syncBijgewerkt replaces the in-memory settings and the stored
// ones as a whole, and the log line gives the number of terms.
TEST_F(RegelaarTest, SyncNeemtEenNieuwerRecordGeheelOver) {
    metSync = true;
    auto& r = maak();
    ZegwerkInstellingen wolk = r.instellingen();
    wolk.zetWoorden({"een", "twee", "drie"});
    wolk.syncBijgewerkt = Datum{42};
    // The fake sync returns this record from its pass; syncBijgewerkt 42 marks it as newer than
    // the local one.
    sync->antwoord = wolk;
    r.opstarten();
    wachtOpSync();
    EXPECT_EQ(r.instellingen(), wolk);
    EXPECT_EQ(opslag.instellingen(), wolk);
    EXPECT_EQ(logboekTeksten().back(),
              "Woordenlijst en stijlen bijgewerkt via de synchronisatiemap (3 termen)");

    // A change from outside runs another pass; one that returns nothing changes nothing.
    sync->antwoord.reset();
    const auto opgeslagen = bytes("instellingen");
    ASSERT_TRUE(sync->handler);
    sync->handler();
    wachtOpSync();
    // A second pass ran, but with no record returned the stored bytes stay exactly as they were.
    EXPECT_EQ(sync->passen, 2);
    EXPECT_EQ(bytes("instellingen"), opgeslagen);
}

// The pass reads and writes a document that may be large: start-up and the main loop go on while it
// runs on a thread of its own, and its record is adopted on the main thread once it is done. Listening
// for outside changes begins then.
TEST_F(RegelaarTest, DeSyncPasLaatDeHoofddraadNietWachten) {
    metSync = true;
    auto& r = maak();
    ZegwerkInstellingen wolk = r.instellingen();
    wolk.zetWoorden({"een", "twee"});
    wolk.syncBijgewerkt = Datum{42};
    sync->antwoord = wolk;
    std::promise<void> open;
    // The pass blocks on this shared future until the test opens it, so the controller can be
    // observed while a pass is still running.
    sync->poort = open.get_future().share();

    r.opstarten();
    // Five virtual seconds go by on the main thread while the pass is held, which shows start-up
    // did not wait for it.
    klok.verstrijk(5);
    EXPECT_TRUE(r.syncBezig());
    EXPECT_NE(r.instellingen(), wolk);
    // No change handler is installed yet, because listening starts only once the pass is done.
    EXPECT_FALSE(sync->handler);

    open.set_value();
    wachtOpSync();
    // The pass recorded its own thread id, which must differ from the test's main thread.
    EXPECT_NE(sync->draad, std::this_thread::get_id());
    EXPECT_EQ(r.instellingen(), wolk);
    EXPECT_EQ(opslag.instellingen(), wolk);
    EXPECT_TRUE(sync->handler);
}

// Callbacks handed to the monitor keep only a weak link to the controller: they work while it
// lives and do nothing once it is gone.
TEST_F(RegelaarTest, UitgegevenTerugroepenHoudenDeRegelaarZwak) {
    auto& r = maak();
    r.opstarten();
    auto log = monitor->opLog;
    auto wissel = monitor->opWissel;
    auto houd = monitor->opHoudActie;
    auto routeWeg = monitor->opRouteWeg;
    log("via de monitor");
    EXPECT_EQ(logboekTeksten().back(), "via de monitor");
    // Destroys the controller while the test still holds copies of its callbacks.
    regelaar.reset();
    // Each call below must return without touching the destroyed controller; the test passes if
    // none of them crashes.
    log("te laat");
    wissel();
    houd(HoudActie::begin);
    routeWeg("te laat");
}

// Shut-down stops the bar and the monitor, removes the toggle shortcut and cancels the permissions
// poll.
TEST_F(RegelaarTest, AfsluitenStoptBalkMonitorEnPoll) {
    auto& r = maak();
    r.opstarten();
    monitor->aanroepen.clear();
    const int gelezen = toestemmingen.gelezen;
    r.afsluiten();
    EXPECT_THAT(balk->aanroepen, ElementsAre("start", "stop"));
    // The monitor trace was cleared after start, so only the shut-down calls remain, in the order
    // stop then verwijderWissel.
    EXPECT_THAT(monitor->aanroepen, ElementsAre("stop", "verwijderWissel"));
    // Ten virtual seconds would cover five polls at the 2-second period; no read shows the timer
    // is cancelled.
    klok.verstrijk(10);
    EXPECT_EQ(toestemmingen.gelezen, gelezen);
}

// Shutting down while a dictation is being processed neither changes the state nor writes a log
// line.
TEST_F(RegelaarTest, AfsluitenTijdensVerwerkenLaatHetDictaatMetRust) {
    auto& r = maak();
    r.opstarten();
    r.zetToestand(Regelaar::Toestand::verwerken);
    const auto regels = logboek().size();
    r.afsluiten();
    EXPECT_EQ(r.toestand(), Regelaar::Toestand::verwerken);
    EXPECT_EQ(logboek().size(), regels);
}

// Uses the real KernSync over an in-memory cloud in place of the fake sync, to show that start-up
// adopts a stored cloud record.
TEST_F(RegelaarTest, DeSyncVanDeKernNeemtBijDeStartEenNieuwereWolkOver) {
    auto wolk = std::make_shared<GeheugenWolk>();
    SyncInhoud inhoud = syncInhoud(ZegwerkInstellingen::standaard());
    inhoud.woorden = {"Zegwerk", "Korbelin"};
    // The cloud record's bijgewerkt is 1.6e12 ms; the clock given to InstellingenSync stands at
    // 1.7e12.
    inhoud.bijgewerkt = Datum{1.6e12};
    wolk->schrijfData(json::schrijf(inhoud.naarJson()), InstellingenSync::sleutel);
    // eigenSync must be set before maak() so the controller is built with this sync.
    eigenSync =
        std::make_unique<KernSync>(std::make_unique<InstellingenSync>(wolk, [] { return Datum{1.7e12}; }));

    auto& r = maak();
    r.opstarten();
    wachtOpSync();
    EXPECT_EQ(r.instellingen().woorden(), (std::vector<std::string>{"Zegwerk", "Korbelin"}));
    EXPECT_EQ(r.instellingen().motor, Motor::zegwerk);
    EXPECT_EQ(opslag.instellingen().woorden(), r.instellingen().woorden());
    EXPECT_EQ(logboekTeksten().back(),
              "Woordenlijst en stijlen bijgewerkt via de synchronisatiemap (2 termen)");
}

// Settings the store cannot read are moved aside whole at start, never overwritten or deleted; the user
// is told once where the old file went and that the defaults hold. A readable file just under the cap
// keeps every setting and tells nothing.
TEST_F(RegelaarTest, OnleesbareInstellingenWordenBewaardEnEenKeerGemeld) {
    namespace fs = std::filesystem;
    // A folder of its own, so the kept copies counted below can only come from this test.
    const fs::path map = fs::temp_directory_path() / ("zegwerk-onleesbaar-" + Uuid::nieuw().tekst());
    fs::create_directories(map);
    const fs::path bestand = map / "design.korbelin.zegwerk.json";
    // Opens at the end to learn the size, then reads from the start; when the file is missing
    // tellg() gives -1, and std::max turns that into an empty string.
    auto lees = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary | std::ios::ate);
        std::string uit(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
        in.seekg(0);
        in.read(uit.data(), static_cast<std::streamsize>(uit.size()));
        return uit;
    };
    // Lists the copies kept aside, matched by the ".kapot-" marker in their names.
    auto kopieen = [&] {
        std::vector<fs::path> uit;
        for (const auto& e : fs::directory_iterator(map))
            if (e.path().filename().string().find(".kapot-") != std::string::npos) uit.push_back(e.path());
        return uit;
    };

    // A user's settings: a word on the list and the bar switched off, padded out to just under the cap.
    const std::size_t grens = std::size_t{8} << 20;
    // For a 100-byte file the padding is 8388608 - 8 - 100 - 15 = 8388485 bytes, which gives 100 +
    // 15 + 8388485 = 8388600 = grens - 8 in total.
    std::string netOnder;
    {
        fs::remove(bestand);
        auto o = std::make_shared<BestandStandaardOpslag>(bestand);
        GedeeldeOpslag g(o);
        ZegwerkInstellingen s;
        s.zetWoorden({"Korbelin"});
        ASSERT_TRUE(g.schrijfInstellingen(s));
        ASSERT_TRUE(g.schrijfToonBalk(false));
        // "opvulling":"…", plus its comma: 15 bytes besides the padding itself.
        ASSERT_TRUE(
            o->zet("opvulling", StandaardWaarde{std::string(grens - 8 - lees(bestand).size() - 15, 'x')}));
        netOnder = lees(bestand);
        // Checks that the store adds exactly the 15 bytes counted above, so the file really ends
        // up 8 bytes under the cap.
        ASSERT_EQ(netOnder.size(), grens - 8);
    }
    // The same, a few bytes over: as a restore or a hand edit can leave it; the store never writes one.
    std::string netOver = netOnder;
    // The key with its opening quote is 13 characters, so 16 x's go inside the padding value and
    // the file grows to grens + 8 while staying valid JSON.
    netOver.insert(netOver.find("\"opvulling\":\"") + 13, 16, 'x');
    // Builds n opening brackets followed by n closing ones, e.g. genest(2) gives "[[]]"; inside
    // the object that is one level deeper than json::maximumDiepte allows.
    const auto genest = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };

    struct Geval {
        const char* naam;
        std::function<std::string()> inhoud;
        bool onleesbaar;
    };
    // Only the first case is readable; the others are too big, too deep, not an object, or invalid
    // UTF-8.
    const std::vector<Geval> gevallen{
        {"net onder de grens", [&] { return netOnder; }, false},
        {"een paar bytes over de grens", [&] { return netOver; }, true},
        {"een niveau te diep",
         [&] { return "{\"mac.toonBalk\":false,\"x\":" + genest(json::maximumDiepte + 1) + "}\n"; }, true},
        {"een JSON-lijst", [] { return std::string("[{\"mac.toonBalk\":false}]\n"); }, true},
        {"kapotte UTF-8", [] { return std::string("{\"mac.toonBalk\":false,\"a\":\"\xff\xfe\"}\n"); }, true},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        // The controller from the previous case is dropped before the file is rewritten under it.
        regelaar.reset();
        for (const auto& k : kopieen())
            fs::remove(k);
        const std::string oud = g.inhoud();
        {
            // Truncating makes the file hold exactly the case's bytes, whatever was there before.
            std::ofstream uit(bestand, std::ios::binary | std::ios::trunc);
            uit << oud;
        }
        notificaties.getoond.clear();
        // A new file-backed store each time, so no contents cached from the previous case are
        // reused.
        eigenStandaard = std::make_shared<BestandStandaardOpslag>(bestand);
        Regelaar& r = maak();
        r.opstarten();
        if (!g.onleesbaar) {
            EXPECT_THAT(notificaties.getoond, ::testing::IsEmpty());
            EXPECT_TRUE(kopieen().empty());
            EXPECT_EQ(r.instellingen().woorden(), std::vector<std::string>{"Korbelin"});
            EXPECT_FALSE(r.toonBalk());
            continue;
        }
        // Exactly one copy must be kept, and it must hold the rejected bytes unchanged.
        const auto kept = kopieen();
        ASSERT_EQ(kept.size(), 1u);
        // Compared with == rather than EXPECT_EQ, so a mismatch does not print megabytes of
        // padding.
        EXPECT_TRUE(lees(kept[0]) == oud) << "the old file, byte for byte";
        const std::string naam = kept[0].filename().string();
        ASSERT_EQ(notificaties.getoond.size(), 1u);
        EXPECT_EQ(notificaties.getoond[0].first, "Instellingen niet gelezen");
        EXPECT_EQ(notificaties.getoond[0].second,
                  "Zegwerk kon je instellingen niet lezen en start met de standaardinstellingen. Het oude "
                  "bestand is bewaard als " +
                      naam + " in " + map.string() + ".");
        // Log writes run on the log book's thread; waiting makes the line visible when the store
        // is read below.
        r.wachtOpLogboek();
        bool gelogd = false;
        for (const auto& regel : GedeeldeOpslag(eigenStandaard).logboek())
            gelogd |= regel.tekst == "Instellingen niet te lezen: het bestand is bewaard als " + naam +
                                         "; Zegwerk start met de standaardinstellingen";
        EXPECT_TRUE(gelogd);
        // The defaults hold, and the next start is an ordinary one.
        EXPECT_TRUE(r.instellingen().woorden().empty());
        // toonBalk is back at its default of true, although the rejected file had it false.
        EXPECT_TRUE(r.toonBalk());
        regelaar.reset();
        notificaties.getoond.clear();
        // A second start reads the file the first start wrote; it must be quiet and add no second
        // copy.
        maak().opstarten();
        EXPECT_THAT(notificaties.getoond, ::testing::IsEmpty());
        EXPECT_EQ(kopieen().size(), 1u);
    }
    regelaar.reset();
    fs::remove_all(map);
}

// Settings that break while the app runs (a hand edit, an outside writer) lose nothing: the write that
// meets them, a click or a dictation's log line from the log book's thread, keeps the old file aside whole
// and writes the settings last read with its change. The user is told once, by notice and log line naming
// the kept file; the next start is quiet, with consent, hold key and word list in place. Settings emptied
// while the app runs are written again the same way, with nothing kept aside; emptied again and again (a
// writer that rewrites the file in place) they are told once.
TEST_F(RegelaarTest, InstellingenDieTijdensHetDraaienBrekenGaanNietVerloren) {
    // A temporary folder of its own, removed by the destructor when the test ends.
    const InstellingenMap m;
    const CloudToestemming toestemming{2, Datum{5}, {ToestemmingsDoel::mistralViaServer}};
    struct Breuk {
        const char* naam;
        std::function<std::string(const std::string&)> maak;
        bool geleegd = false;
        bool erinHernoemd = false; // put in place by a rename, not written in place
    };
    // Writes the broken content either in place or by writing a file named "nieuw" and renaming it
    // over the settings file.
    const auto breek = [&](const Breuk& b, const std::string& inhoud) {
        if (!b.erinHernoemd) return m.schrijf(inhoud);
        const std::filesystem::path nieuw = m.map / "nieuw";
        std::ofstream(nieuw, std::ios::binary) << inhoud;
        std::filesystem::rename(nieuw, m.bestand);
    };
    // Empties the file; the two cases that use it set geleegd, so they expect a rewrite with
    // nothing kept aside.
    const auto leeg = [](const std::string&) { return std::string(); };
    // Five ways of breaking the file while the controller runs: cut off, invalid UTF-8, over the
    // cap, emptied in place, and emptied by a rename.
    const std::vector<Breuk> breuken{
        {"laatste accolade weg", [](const std::string& h) { return h.substr(0, h.rfind('}')); }},
        {"kapotte UTF-8",
         [](const std::string& h) {
             std::string k = h;
             k.insert(k.find("\"mac.toonBalk\""), "\"x\":\"\xc3\",");
             return k;
         }},
        {"groter dan de grens",
         [](const std::string& h) {
             // The 9 << 20 = 9437184 x's push the file past the 8 << 20 cap the previous test
             // uses.
             return h.substr(0, h.rfind('}')) + ",\"x\":\"" + std::string(std::size_t{9} << 20, 'x') +
                    "\"}\n";
         }},
        {"leeg gemaakt", leeg, true},
        {"leeg bestand erin hernoemd", leeg, true, true},
    };
    struct Schrijven {
        const char* naam;
        std::function<void(Regelaar&)> doe;
    };
    // Two writes that meet the broken file: a settings click on the main thread, and a log line
    // written from the log book's thread.
    const std::vector<Schrijven> schrijvers{
        {"balkje uit", [](Regelaar& r) { r.zetToonBalk(false); }},
        {"regel van een dictaat", [](Regelaar& r) { r.log("Dictaat verwerkt: 12 woorden"); }},
    };
    // All ten pairs of breakage and writer run, each with a fresh folder and controller.
    for (const auto& breuk : breuken)
        for (const auto& schrijver : schrijvers) {
            SCOPED_TRACE(std::string(breuk.naam) + ", " + schrijver.naam);
            regelaar.reset();
            // The previous pair's folder is removed, with its kept copies, before new settings are
            // seeded.
            m.leeg();
            {
                // Seeds words, consent, hold key and the bar switch through a separate store,
                // which is released at the end of the block before the controller opens the file.
                GedeeldeOpslag g(std::make_shared<BestandStandaardOpslag>(m.bestand));
                ZegwerkInstellingen s;
                s.zetWoorden({"Korbelin"});
                ASSERT_TRUE(g.schrijfInstellingen(s));
                ASSERT_TRUE(g.schrijfCloudToestemming(toestemming));
                ASSERT_TRUE(g.schrijfBureaubladInstellingen({HoudToets::rechterCommand, std::nullopt}));
                ASSERT_TRUE(g.schrijfToonBalk(true));
            }
            eigenStandaard = std::make_shared<BestandStandaardOpslag>(m.bestand);
            notificaties.getoond.clear();
            Regelaar& r = maak();
            r.opstarten();
            r.wachtOpLogboek();
            ASSERT_TRUE(notificaties.getoond.empty());

            // The broken bytes are derived from the seeded file as it stands after start, so they
            // match what the controller last read.
            const std::string kapot = breuk.maak(m.lees(m.bestand));
            breek(breuk, kapot);
            // The write that meets the broken file; it must keep the old file aside, or not, and
            // rewrite the settings last read together with this change.
            schrijver.doe(r);
            // Alternated twice so that work the log thread leaves for the clock's queue, and any
            // log work that queue starts again, is done before the checks.
            r.wachtOpLogboek();
            klok.voerWachtendeUit();
            r.wachtOpLogboek();
            klok.voerWachtendeUit();

            const auto bewaard = m.kopieen();
            ASSERT_EQ(notificaties.getoond.size(), 1u);
            EXPECT_EQ(notificaties.getoond[0].first, "Instellingen hersteld");
            std::string melding;
            std::string regel;
            // An emptied file gets a different notice and log line, and no copy is kept.
            if (breuk.geleegd) {
                // Nothing worth keeping.
                EXPECT_TRUE(bewaard.empty());
                melding = "Je instellingenbestand " + m.bestand.filename().string() + " in " +
                          m.map.string() +
                          " was leeg gemaakt terwijl Zegwerk draaide. Zegwerk heeft je instellingen opnieuw "
                          "opgeslagen zoals het ze het laatst las.";
                regel = "Instellingenbestand " + m.bestand.string() +
                        " was leeg gemaakt; de laatst gelezen instellingen zijn opnieuw geschreven";
                // A writer that rewrites the file in place, between a dictation's log lines: told once.
                for (int i = 0; i < 5; ++i) {
                    breek(breuk, kapot);
                    r.log("Dictaat verwerkt: " + std::to_string(i) + " woorden");
                    r.wachtOpLogboek();
                    klok.voerWachtendeUit();
                }
                // Five more emptyings in place, each between log lines, still leave just one
                // notice.
                EXPECT_EQ(notificaties.getoond.size(), 1u);
            } else {
                // Any other breakage keeps exactly one copy, holding the broken bytes as written.
                ASSERT_EQ(bewaard.size(), 1u);
                EXPECT_TRUE(m.lees(bewaard[0]) == kapot) << "het oude bestand, byte voor byte";
                const std::string naam = bewaard[0].filename().string();
                melding = "Je instellingenbestand was onleesbaar geworden en is bewaard als " + naam +
                          " in " + m.map.string() +
                          ". Zegwerk heeft je instellingen opnieuw opgeslagen zoals het ze het laatst las.";
                regel = "Instellingen niet meer te lezen: het bestand is bewaard als " + naam +
                        "; de laatst gelezen instellingen zijn opnieuw geschreven";
            }
            EXPECT_EQ(notificaties.getoond[0].second, melding);
            // The log book is read through a fresh GedeeldeOpslag on the same store, so the check
            // sees what was written to the file.
            const auto regels = teksten(GedeeldeOpslag(eigenStandaard).logboek());
            EXPECT_EQ(std::count(regels.begin(), regels.end(), regel), 1);
            EXPECT_THAT(regels, ::testing::Contains(HasSubstr("Zegwerk gestart")));
            // The five log lines written while the file kept being emptied are all in the
            // rewritten file.
            for (int i = 0; breuk.geleegd && i < 5; ++i)
                EXPECT_THAT(regels,
                            ::testing::Contains("Dictaat verwerkt: " + std::to_string(i) + " woorden"));

            // Restarting on the repaired file must be quiet and bring back consent, hold key and
            // words.
            regelaar.reset();
            notificaties.getoond.clear();
            eigenStandaard = std::make_shared<BestandStandaardOpslag>(m.bestand);
            Regelaar& n = maak();
            n.opstarten();
            n.wachtOpLogboek();
            klok.voerWachtendeUit();
            EXPECT_THAT(notificaties.getoond, ::testing::IsEmpty());
            EXPECT_EQ(n.instellingen().woorden(), std::vector<std::string>{"Korbelin"});
            EXPECT_EQ(n.cloudToestemming(), toestemming);
            EXPECT_EQ(n.bureaubladInstellingen().houdToets, HoudToets::rechterCommand);
            // The bar stays on only when the writer was the log line; the click's change to false
            // was saved with the rewrite.
            EXPECT_EQ(n.toonBalk(), std::string(schrijver.naam) != "balkje uit");
            // The restart keeps no extra copy: still none for an emptied file and one for the
            // others.
            EXPECT_EQ(m.kopieen().size(), bewaard.size());
        }
    regelaar.reset();
}

// A settings file Zegwerk may not read, cannot get from the disk, or cannot set aside is told for what it
// is, once, and never written over: the log lines and a click that fail after it add no notice of a disk
// that refused, and the file stays as it was.
TEST_F(RegelaarTest, OnleesbareInstellingenWordenNaarWaarheidGemeld) {
    namespace fs = std::filesystem;
    const InstellingenMap m;
    // A fingerprint of the settings path: inode, mode, size, the nanosecond part of the change
    // time and the link target, or "niets" when lstat fails; equal fingerprints show the file was
    // neither rewritten nor moved.
    const auto beschrijf = [&] {
        struct stat st {};
        if (::lstat(m.bestand.c_str(), &st) != 0) return std::string("niets");
        std::error_code f;
        return std::to_string(st.st_ino) + " " + std::to_string(st.st_mode) + " " +
               std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_nsec) + " " +
               fs::read_symlink(m.bestand, f).string();
    };
    // The bare file name, which the notices give separately from the folder.
    const std::string naam = m.bestand.filename().string();
    const std::string gevolg =
        " Zegwerk start met de standaardinstellingen en bewaart niets tot dat is opgelost; start Zegwerk "
        "daarna opnieuw.";
    // One case: how the file is made unreadable, whether it needs a non-root user, the expected
    // notice, and how the log line starts.
    struct Geval {
        const char* naam;
        bool zonderRoot; // root reads whatever the rights say
        std::function<void()> maak;
        std::string melding;
        std::string logregel; // its beginning
    };
    // Three cases: read permission refused, a file that fails when read, and a file that is not
    // JSON and cannot be moved aside out of /proc.
    const std::vector<Geval> gevallen{
        {"modus 000", true,
         [&] {
             m.schrijf(R"({"mac.toonBalk":false})");
             ::chmod(m.bestand.c_str(), 0);
         },
         "Zegwerk mag je instellingenbestand " + naam + " in " + m.map.string() + " niet lezen." + gevolg,
         "Instellingenbestand " + m.bestand.string() + " niet te lezen ("},
        // A process's own memory at address 0 does not read, for root neither.
        {"de schijf geeft het niet", false, [&] { fs::create_symlink("/proc/self/mem", m.bestand); },
         "Zegwerk kan je instellingenbestand " + naam + " in " + m.map.string() + " niet lezen." + gevolg,
         "Instellingenbestand " + m.bestand.string() + " niet te lezen ("},
        // Not JSON, and nothing moves in /proc.
        {"niet opzij te zetten", false, [&] { fs::create_symlink("/proc/version", m.bestand); },
         "Zegwerk kan je instellingenbestand " + naam + " in " + m.map.string() +
             " niet lezen en kon het ook niet opzijzetten." + gevolg,
         "Instellingenbestand " + m.bestand.string() + " niet te lezen en niet opzij te zetten"},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        // As root a mode-000 file still reads, so that case is skipped.
        if (g.zonderRoot && ::geteuid() == 0) continue;
        regelaar.reset();
        m.leeg();
        g.maak();
        // Taken before the controller is built, so any change the controller makes shows up in the
        // comparison.
        const std::string ervoor = beschrijf();
        notificaties.getoond.clear();
        eigenStandaard = std::make_shared<BestandStandaardOpslag>(m.bestand);
        Regelaar& r = maak();
        r.opstarten();
        // A log line after start, whose saving must fail and be reported only in the system log.
        r.log("nog een regel");
        r.wachtOpLogboek();
        klok.voerWachtendeUit();
        r.wachtOpLogboek();
        klok.voerWachtendeUit();
        // Only one notice, even though both start and the extra log line failed to save.
        ASSERT_EQ(notificaties.getoond.size(), 1u);
        EXPECT_EQ(notificaties.getoond[0].first, "Instellingen niet gelezen");
        EXPECT_EQ(notificaties.getoond[0].second, g.melding);
        EXPECT_THAT(teksten(r.logregels()), ::testing::Contains(::testing::StartsWith(g.logregel)));
        // The failed log write goes to the system log with its reason, not to a notice.
        EXPECT_THAT(
            systeemLog->regels,
            ::testing::Contains("Bewaren mislukt: logregel (het instellingenbestand is niet te lezen)"));

        // A click says why it was not kept.
        r.zetToonBalk(false);
        // The second notice explains that the click was not saved; it is the only one besides the
        // first.
        r.wachtOpLogboek();
        klok.voerWachtendeUit();
        ASSERT_EQ(notificaties.getoond.size(), 2u);
        EXPECT_EQ(notificaties.getoond[1].second, "Je instellingen zijn niet bewaard: Zegwerk kan het "
                                                  "instellingenbestand niet lezen en overschrijft het niet.");
        // The file, or the link, is exactly what it was before the controller started.
        EXPECT_EQ(beschrijf(), ervoor) << "overschreven of verplaatst";
        EXPECT_TRUE(m.kopieen().empty());
        regelaar.reset();
        // Gives a real file back its owner read and write bits before the next case clears the
        // folder; a symlink is left alone, since chmod would act on its target in /proc.
        if (!fs::is_symlink(m.bestand)) ::chmod(m.bestand.c_str(), 0600);
    }
}
