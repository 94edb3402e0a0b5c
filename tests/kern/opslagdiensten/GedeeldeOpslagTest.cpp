/*
 * Exercises GedeeldeOpslag, the typed layer over a key-value StandaardOpslag that the phone app,
 * keyboard and desktop share. Each record lives under a fixed key as JSON bytes or a plain value.
 * Reads of missing or unreadable data give defaults without touching the stored bytes, lists are
 * capped, one-time migrations are guarded by flags, and failed writes go to a hook. The in-memory
 * store covers the rules; the file store in a temporary folder covers concurrent writers through
 * forked processes.
 */
#include "Opslag/GedeeldeOpslag.h"
#include "Basis/JsonHulp.h"
#include "Hulp.h"
#include "Opslag/BerichtCodec.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zegwerk;
namespace fs = std::filesystem;

namespace {

// Fresh id each time, so lines with the same text and time still differ.
LogRegel regel(std::string tekst, double ms = 1) {
    return LogRegel{Uuid::nieuw(), Datum{ms}, LogRegel::Bron::app, std::move(tekst)};
}

// Builds the stored form of a whole log, a JSON array of lines, so a test can plant a log without
// going through log().
std::string logboekData(const std::vector<LogRegel>& regels) {
    Json lijst = Json::array();
    for (const auto& r : regels)
        lijst.push_back(r.naarJson());
    return json::schrijf(lijst);
}

// Writes raw bytes under a key, bypassing the typed writers, to plant unreadable or oversized
// records.
void zetData(GedeeldeOpslag& o, const std::string& sleutel, std::string bytes) {
    o.defaults()->zet(sleutel, StandaardWaarde{Gegevens{std::move(bytes)}});
}

} // namespace

class Gedeeld : public ::testing::Test {
  protected:
    // Each test gets a new, empty in-memory store.
    GedeeldeOpslag opslag{std::make_shared<GeheugenStandaardOpslag>()};
};

TEST_F(Gedeeld, VerseOpslagGeeftDeStandaarden) {
    // Every reader returns its default on an empty store; wisOudResultaat reports false when there
    // is nothing to remove.
    EXPECT_EQ(opslag.instellingen(), ZegwerkInstellingen::standaard());
    EXPECT_EQ(opslag.cloudToestemming(), std::nullopt);
    EXPECT_EQ(opslag.laatsteDiagnose(), std::nullopt);
    EXPECT_TRUE(opslag.logboek().empty());
    EXPECT_EQ(opslag.status(), SessieStatus::geen());
    EXPECT_TRUE(opslag.wachtrij().opdrachten.empty());
    EXPECT_TRUE(opslag.leerWachtrij().paren.empty());
    EXPECT_TRUE(opslag.voorvertoningTelling().aantallen.empty());
    EXPECT_EQ(opslag.aantalDictaten(), 0);
    EXPECT_EQ(opslag.hartslag(), std::nullopt);
    EXPECT_EQ(opslag.toetsenbordGezien(), std::nullopt);
    EXPECT_EQ(opslag.toetsenbordStijl(), std::nullopt);
    EXPECT_FALSE(opslag.wisOudResultaat());
}

TEST_F(Gedeeld, RecordsHeenEnTerug) {
    auto s = ZegwerkInstellingen::standaard();
    s.motor = Motor::zegwerk;
    s.zetWoorden({"Zegwerk"});
    opslag.schrijfInstellingen(s);
    EXPECT_EQ(opslag.instellingen(), s);

    auto t = CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, Datum{10});
    opslag.schrijfCloudToestemming(t);
    EXPECT_EQ(opslag.cloudToestemming(), t);
    // Writing none removes the key instead of storing a null.
    opslag.schrijfCloudToestemming(std::nullopt);
    EXPECT_EQ(opslag.cloudToestemming(), std::nullopt);
    EXPECT_FALSE(opslag.defaults()->momentopname().bevat("toestemming.cloud"));

    auto d = DictaatDiagnose::maak(HerkenningsFout(HerkenningsFout::Geval::geenNetwerk), 2.5, Datum{20});
    opslag.schrijfDiagnose(d);
    EXPECT_EQ(opslag.laatsteDiagnose(), d);

    SessieStatus st{Toestand::klaar, Uuid::nieuw(), Datum{1}, Datum{2}, std::nullopt};
    opslag.schrijfStatus(st);
    EXPECT_EQ(opslag.status(), st);

    Opdracht o{Uuid::nieuw(), Opdracht::Soort::stop, Uuid::nieuw(), Datum{3}, Stijl::zakelijk};
    opslag.voegToe(o);
    EXPECT_EQ(opslag.wachtrij().opdrachten, std::vector<Opdracht>{o});

    opslag.tel(VoorvertoningTelling::Gebeurtenis::getoond);
    opslag.tel(VoorvertoningTelling::Gebeurtenis::getoond);
    EXPECT_EQ(opslag.voorvertoningTelling().aantallen.at("getoond"), 2);

    // Stored as JSON bytes, dates in milliseconds.
    auto g = opslag.defaults()->momentopname().gegevens("diagnose.laatsteDictaat");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->bytes, R"({"foutcode":"geen-netwerk","verwerkingsMs":2500,"tijd":20})");
}

TEST_F(Gedeeld, OnleesbareRecordsGevenStandaardEnBlijvenStaan) {
    // A top-level array, a consent object the reader rejects, non-JSON bytes, and a text value
    // where data is expected.
    zetData(opslag, "instellingen", "[1,2,3]");
    zetData(opslag, "toestemming.cloud", R"({"versie":2})");
    zetData(opslag, "sessie.status", "kapot");
    opslag.defaults()->zet("sessie.opdrachten",
                           StandaardWaarde{std::string(R"({"opdrachten":[]})")}); // text, no data
    EXPECT_EQ(opslag.instellingen(), ZegwerkInstellingen::standaard());
    EXPECT_EQ(opslag.cloudToestemming(), std::nullopt);
    EXPECT_EQ(opslag.status(), SessieStatus::geen());
    EXPECT_TRUE(opslag.wachtrij().opdrachten.empty());
    // Reading falls back to defaults but leaves the unreadable bytes in place.
    EXPECT_EQ(opslag.defaults()->momentopname().gegevens("instellingen"), Gegevens{"[1,2,3]"});

    // Inside an object each field falls back on its own.
    zetData(opslag, "instellingen", R"({"motor":"mistral","opschonen":"ja"})");
    EXPECT_EQ(opslag.instellingen().motor, Motor::mistral);
    EXPECT_TRUE(opslag.instellingen().opschonen);
}

TEST_F(Gedeeld, LogboekHoudtDeNieuwste200) {
    std::vector<LogRegel> regels;
    for (int i = 0; i < 3; ++i) {
        regels.push_back(regel("regel " + std::to_string(i), i));
        opslag.log(regels.back());
    }
    EXPECT_EQ(opslag.logboek(), regels);
    // Fill up to 200 in one go, then the 201st line pushes out the oldest.
    while (regels.size() < LogRegel::maximum)
        regels.push_back(regel("regel " + std::to_string(regels.size())));
    zetData(opslag, "logboek", logboekData(regels));
    ASSERT_EQ(opslag.logboek().size(), 200u);
    auto laatste = regel("de 201ste");
    // The 201st line pushes out regels[0], so the front becomes regels[1] and the new line is
    // last.
    opslag.log(laatste);
    auto boek = opslag.logboek();
    ASSERT_EQ(boek.size(), 200u);
    EXPECT_EQ(boek.front(), regels[1]);
    EXPECT_EQ(boek[198], regels[199]);
    EXPECT_EQ(boek.back(), laatste);

    // A book that somehow holds more is cut back to the newest 200 by the next line.
    for (int i = 0; i < 5; ++i)
        regels.push_back(regel("extra"));
    zetData(opslag, "logboek", logboekData(regels));
    opslag.log(laatste);
    boek = opslag.logboek();
    ASSERT_EQ(boek.size(), 200u);
    EXPECT_EQ(boek.front(), regels[6]);

    opslag.wisLogboek();
    EXPECT_TRUE(opslag.logboek().empty());

    // One bad line makes the whole book unreadable; the next line starts a new one.
    auto goed = json::schrijf(regel("a").naarJson());
    // A line without text, a line with an unknown source, and a non-array each make the whole read
    // empty, and the next log() starts a new list rather than keeping the bad one.
    for (const std::string& kapot :
         {"[" + goed + R"(,{"id":")" + Uuid::nieuw().tekst() + R"(","tijd":1,"bron":"app"}])",
          "[" + goed + R"(,{"id":")" + Uuid::nieuw().tekst() + R"(","tijd":1,"bron":"server","tekst":"x"}])",
          std::string("{}")}) {
        zetData(opslag, "logboek", kapot);
        EXPECT_TRUE(opslag.logboek().empty()) << kapot;
        auto r = regel("nieuw");
        opslag.log(r);
        EXPECT_EQ(opslag.logboek(), std::vector<LogRegel>{r});
    }

    auto t = regel("toetsenbord");
    t.bron = LogRegel::Bron::toetsenbord;
    // Lines from the keyboard source are accepted like app lines.
    opslag.log(t);
    EXPECT_EQ(opslag.logboek().back(), t);
}

TEST_F(Gedeeld, MomentenEnTellers) {
    opslag.schrijfHartslag(Datum::vanSeconden(1700000000.25));
    EXPECT_EQ(opslag.hartslag(), Datum::vanSeconden(1700000000.25));
    // The heartbeat is stored as plain seconds, not milliseconds.
    EXPECT_EQ(opslag.defaults()->waarde("sessie.hartslag"), StandaardWaarde{1700000000.25});
    opslag.wisHartslag();
    EXPECT_EQ(opslag.hartslag(), std::nullopt);
    // Zero, negative and text values all read as "not seen".
    for (auto w : {StandaardWaarde{0.0}, StandaardWaarde{int64_t{0}}, StandaardWaarde{-5.0},
                   StandaardWaarde{std::string("1700000000")}}) {
        opslag.defaults()->zet("toetsenbord.gezien", w);
        EXPECT_EQ(opslag.toetsenbordGezien(), std::nullopt);
    }
    opslag.meldToetsenbordGezien(Datum::vanSeconden(12));
    EXPECT_EQ(opslag.toetsenbordGezien(), Datum::vanSeconden(12));

    for (int i = 0; i < 10; ++i)
        opslag.telDictaat();
    // The dictation count is capped: ten calls leave it at 6.
    EXPECT_EQ(opslag.aantalDictaten(), 6);

    opslag.defaults()->zet("sessie.resultaat", StandaardWaarde{std::string("iets")});
    // Removes the stored result if present and reports whether it did, so the second call gives
    // false.
    EXPECT_TRUE(opslag.wisOudResultaat());
    EXPECT_FALSE(opslag.wisOudResultaat());
}

TEST_F(Gedeeld, ToetsenbordStijl) {
    opslag.schrijfToetsenbordStijl(Stijl::los);
    // The keyboard style is stored as its plain raw name; none removes the key.
    EXPECT_EQ(opslag.defaults()->waarde("toetsenbord.stijl"), StandaardWaarde{std::string("los")});
    EXPECT_EQ(opslag.toetsenbordStijl(), Stijl::los);
    opslag.schrijfToetsenbordStijl(std::nullopt);
    EXPECT_FALSE(opslag.defaults()->momentopname().bevat("toetsenbord.stijl"));

    struct Geval {
        StandaardWaarde waarde;
        std::optional<Stijl> stijl;
    };
    // Both a plain string and data bytes are accepted, and the data may hold a JSON string or a
    // bare name; case errors, unknown names and other types give none.
    const Geval gevallen[] = {
        {std::string("zakelijk"), Stijl::zakelijk},
        {std::string("Los"), std::nullopt},
        {std::string("plechtig"), std::nullopt},
        {Gegevens{R"("letterlijk")"}, Stijl::letterlijk},
        {Gegevens{"neutraal"}, Stijl::neutraal},
        {Gegevens{R"("x")"}, std::nullopt},
        {int64_t{1}, std::nullopt},
    };
    for (const auto& g : gevallen) {
        opslag.defaults()->zet("toetsenbord.stijl", g.waarde);
        EXPECT_EQ(opslag.toetsenbordStijl(), g.stijl);
    }
}

TEST_F(Gedeeld, LeerParen) {
    // bevestig turns the correction's first text into the variant and its second into the term;
    // the second call differs only in case, so it is refused.
    EXPECT_TRUE(opslag.bevestig(Verbetering{"zeg werk", "Zegwerk"}, Datum{3000}));
    EXPECT_FALSE(opslag.bevestig(Verbetering{"ZEG WERK", "zegwerk"}, Datum{4000}));
    auto w = opslag.leerWachtrij();
    ASSERT_EQ(w.paren.size(), 1u);
    EXPECT_EQ(w.paren[0].term, "Zegwerk");
    EXPECT_EQ(w.paren[0].variant, "zeg werk");
    // Each pair has its own key, built from the prefix and the pair's id.
    auto sleutel = "toetsenbord.leerpaar." + w.paren[0].id.tekst();
    EXPECT_TRUE(opslag.defaults()->momentopname().gegevens(sleutel));

    // Pairs are read oldest first whatever their keys; unreadable ones are skipped.
    LeerWachtrij::Paar oud{Uuid::nieuw(), "Oud", "oude", Datum{1000}};
    zetData(opslag, "toetsenbord.leerpaar.zzz", *BerichtCodec::codeer(oud));
    zetData(opslag, "toetsenbord.leerpaar.000", "kapot");
    opslag.defaults()->zet("toetsenbord.leerpaar.111", StandaardWaarde{std::string("tekst")});
    w = opslag.leerWachtrij();
    ASSERT_EQ(w.paren.size(), 2u);
    EXPECT_EQ(w.paren[0], oud);

    // Once the queue is full, a further confirmation is refused and adds no key.
    for (int i = 0; opslag.leerWachtrij().paren.size() < LeerWachtrij::maximum; ++i)
        ASSERT_TRUE(opslag.bevestig(Verbetering{"v" + std::to_string(i), "t"}, Datum{5000.0 + i}));
    auto voor = opslag.defaults()->momentopname().sleutels().size();
    EXPECT_FALSE(opslag.bevestig(Verbetering{"nog", "een"}, Datum{9000}));
    EXPECT_EQ(opslag.defaults()->momentopname().sleutels().size(), voor);

    // Deletion builds the key from the id, so the pair planted under "zzz" stays and the unknown
    // id changes nothing.
    opslag.wisLeerParen({oud.id, Uuid::nieuw()});
    EXPECT_EQ(opslag.leerWachtrij().paren.size(),
              LeerWachtrij::maximum); // the stored key differs from the id
    opslag.wisLeerParen({w.paren[1].id});
    EXPECT_EQ(opslag.leerWachtrij().paren.size(), LeerWachtrij::maximum - 1);
}

// Each migration runs at most once; the noise and keyboard ones report true only when they changed
// the settings.
TEST_F(Gedeeld, MigratiesLopenEenKeer) {
    auto s = ZegwerkInstellingen::standaard();
    s.ruisonderdrukking = true;
    s.abcKnop = AbcKnop::iosToetsenbord;
    s.motor = Motor::openAI;
    s.opToestel = true;
    s.serverAanbieder = Aanbieder::openAI;
    s.automatischOffline = false;
    opslag.schrijfInstellingen(s);

    EXPECT_TRUE(opslag.migreerRuisonderdrukkingUit());
    EXPECT_FALSE(opslag.instellingen().ruisonderdrukking);
    EXPECT_TRUE(opslag.migreerAbcIngebouwd());
    EXPECT_EQ(opslag.instellingen().abcKnop, AbcKnop::ingebouwd);

    int gewist = 0;
    // If the key wiper throws, the error reaches the caller, the settings stay as they were, and
    // no flag is set, so the next call runs again and calls the wiper a second time.
    EXPECT_THROW(opslag.migreerEigenSleutelsNaarZegwerk([&] {
        ++gewist;
        throw std::runtime_error("sleutelbos op slot");
    }),
                 std::runtime_error);
    EXPECT_EQ(opslag.instellingen().motor, Motor::openAI);
    EXPECT_TRUE(opslag.migreerEigenSleutelsNaarZegwerk([&] { ++gewist; }));
    EXPECT_EQ(gewist, 2);
    auto na = opslag.instellingen();
    // The successful run switches to zegwerk, turns on-device off, sets the server provider and
    // turns automatic offline on.
    EXPECT_EQ(na.motor, Motor::zegwerk);
    EXPECT_FALSE(na.opToestel);
    EXPECT_EQ(na.serverAanbieder, Aanbieder::mistral);
    EXPECT_TRUE(na.automatischOffline);

    // A second run changes nothing, even when the settings would qualify again.
    na.ruisonderdrukking = true;
    na.abcKnop = AbcKnop::iosToetsenbord;
    na.motor = Motor::mistral;
    opslag.schrijfInstellingen(na);
    EXPECT_FALSE(opslag.migreerRuisonderdrukkingUit());
    EXPECT_FALSE(opslag.migreerAbcIngebouwd());
    EXPECT_FALSE(opslag.migreerEigenSleutelsNaarZegwerk([&] { ++gewist; }));
    EXPECT_EQ(gewist, 2);
    EXPECT_EQ(opslag.instellingen(), na);
}

TEST_F(Gedeeld, MigratieZonderWijzigingZetAlleenDeVlag) {
    auto s = ZegwerkInstellingen::standaard();
    s.ruisonderdrukking = false;
    s.motor = Motor::test;
    opslag.schrijfInstellingen(s);
    // A migration with nothing to change returns false but still sets its flag.
    EXPECT_FALSE(opslag.migreerRuisonderdrukkingUit());
    EXPECT_FALSE(opslag.migreerAbcIngebouwd()); // already built in
    // The key migration returns true on its first run even though the settings stay unchanged.
    EXPECT_TRUE(opslag.migreerEigenSleutelsNaarZegwerk([] {}));
    EXPECT_EQ(opslag.instellingen(), s);
    auto i = opslag.defaults()->momentopname();
    for (const char* vlag :
         {"migratie.ruisonderdrukkingUit", "migratie.abcIngebouwd", "migratie.eigenSleutelsNaarZegwerk"})
        EXPECT_EQ(i.waarde(vlag), StandaardWaarde{true}) << vlag;
}

// The desktop's own settings keep the keys and the kinds of value they always had, so that files written
// before still read.
TEST_F(Gedeeld, BureaubladInstellingenOnderDeVertrouwdeSleutels) {
    // Defaults: the three switches are on, there is no update check, and the given hold key fills
    // in for missing settings.
    EXPECT_TRUE(opslag.klembordHerstellen());
    EXPECT_TRUE(opslag.toonBalk());
    EXPECT_TRUE(opslag.automatischZoeken());
    EXPECT_EQ(opslag.laatsteUpdateControle(), std::nullopt);
    EXPECT_EQ(opslag.bureaubladInstellingen(HoudToets::rechterOption),
              (BureaubladInstellingen{HoudToets::rechterOption, std::nullopt}));

    // The Toetscombinatie values are arbitrary; only the round trip matters.
    const BureaubladInstellingen b{HoudToets::fn, Toetscombinatie{2, Toetscombinatie::Modificaties(9), "D"}};
    EXPECT_TRUE(opslag.schrijfBureaubladInstellingen(b));
    EXPECT_TRUE(opslag.schrijfKlembordHerstellen(false));
    EXPECT_TRUE(opslag.schrijfToonBalk(false));
    EXPECT_TRUE(opslag.schrijfAutomatischZoeken(false));
    opslag.schrijfLaatsteUpdateControle(Datum::vanSeconden(1.7e9));

    const auto i = opslag.defaults()->momentopname();
    // Switches are stored as plain Booleans and the update check as plain seconds, while the
    // desktop settings are JSON data.
    for (const char* k : {"mac.klembordHerstellen", "mac.toonBalk", "updates.automatischZoeken"})
        EXPECT_EQ(i.waarde(k), StandaardWaarde{false}) << k;
    EXPECT_EQ(i.waarde("updates.laatsteControle"), StandaardWaarde{1.7e9});
    const auto g = i.gegevens("mac.instellingen");
    ASSERT_TRUE(g);
    EXPECT_EQ(BerichtCodec::decodeer<BureaubladInstellingen>(g->bytes), b);
    // A stored hold key stays, whatever stands in for a missing one.
    EXPECT_EQ(opslag.bureaubladInstellingen(HoudToets::rechterOption), b);
    EXPECT_EQ(opslag.laatsteUpdateControle(), Datum::vanSeconden(1.7e9));

    // Only a Boolean false switches off; settings without a hold key that reads take the stand-in.
    opslag.defaults()->zet("mac.toonBalk", StandaardWaarde{std::string("nee")});
    EXPECT_TRUE(opslag.toonBalk());
    zetData(opslag, "mac.instellingen", R"({"houdToets":"duim"})");
    EXPECT_EQ(opslag.bureaubladInstellingen(HoudToets::rechterOption).houdToets, HoudToets::rechterOption);
}

// The desktop and another process (or the phone app and its keyboard) writing the same file at once.
class GedeeldBestand : public ::testing::Test {
  protected:
    hulp::TijdelijkeMap map;
    fs::path bestand = map.pad() / "group.design.korbelin.zegwerk.json";
    // Each call opens a separate handle on the same file, the way another process would.
    GedeeldeOpslag nieuw() const { return GedeeldeOpslag(std::make_shared<BestandStandaardOpslag>(bestand)); }
};

// Parent and child each write 40 lines and 40 counts at the same time; every one of them must
// survive, so each change has to see the other's earlier writes.
TEST_F(GedeeldBestand, TweeProcessenVerliezenGeenRegel) {
    constexpr int perProces = 40;
    auto schrijver = [&](const std::string& naam) {
        auto o = nieuw();
        for (int i = 0; i < perProces; ++i) {
            o.log(regel(naam + " " + std::to_string(i)));
            o.tel(VoorvertoningTelling::Gebeurtenis::getoond);
        }
        return true;
    };
    hulp::Kinderen kinderen;
    kinderen.start([&] { return schrijver("kind"); });
    // Lets the waiting child start, so both write concurrently.
    kinderen.geefStart();
    schrijver("ouder");
    ASSERT_TRUE(kinderen.wachtOpAllen());

    auto o = nieuw();
    auto boek = o.logboek();
    ASSERT_EQ(boek.size(), 2u * perProces);
    std::set<std::string> teksten;
    for (const auto& r : boek)
        teksten.insert(r.tekst);
    for (int i = 0; i < perProces; ++i) {
        EXPECT_TRUE(teksten.contains("kind " + std::to_string(i))) << i;
        EXPECT_TRUE(teksten.contains("ouder " + std::to_string(i))) << i;
    }
    EXPECT_EQ(o.voorvertoningTelling().aantallen.at("getoond"), 2 * perProces);
}

// The same 200-line cap holds in the file store, checked through a fresh handle.
TEST_F(GedeeldBestand, LogboekOpSchijfHoudtDeNieuwste200) {
    auto o = nieuw();
    std::vector<LogRegel> regels;
    for (int i = 0; i < 200; ++i)
        regels.push_back(regel(std::to_string(i), i));
    zetData(o, "logboek", logboekData(regels));
    o.log(regel("200", 200));
    auto boek = nieuw().logboek();
    ASSERT_EQ(boek.size(), 200u);
    EXPECT_EQ(boek.front().tekst, "1");
    EXPECT_EQ(boek.back().tekst, "200");
}

TEST_F(GedeeldBestand, MigratieLooptEenKeerOverProcessenHeen) {
    auto s = ZegwerkInstellingen::standaard();
    s.ruisonderdrukking = true;
    s.motor = Motor::mistral;
    nieuw().schrijfInstellingen(s);

    // Each child reports through its exit status whether its run did the work.
    constexpr int aantal = 4;
    std::vector<pid_t> pids;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    for (int k = 0; k < aantal; ++k) {
        pid_t p = ::fork();
        if (p == 0) {
            ::close(start[1]);
            char c;
            // The read blocks until the parent closes its write end and then returns 0; a negative
            // result, such as an interrupted read, is retried.
            while (::read(start[0], &c, 1) < 0) {
            }
            auto o = nieuw();
            int uit = (o.migreerRuisonderdrukkingUit() ? 1 : 0) |
                      (o.migreerEigenSleutelsNaarZegwerk([] {}) ? 2 : 0);
            ::_exit(uit);
        }
        pids.push_back(p);
    }
    ::close(start[0]);
    ::close(start[1]);
    int ruis = 0, sleutels = 0;
    for (pid_t p : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(p, &status, 0), p);
        ASSERT_TRUE(WIFEXITED(status));
        ruis += WEXITSTATUS(status) & 1;
        sleutels += (WEXITSTATUS(status) >> 1) & 1;
    }
    EXPECT_EQ(ruis, 1);
    EXPECT_EQ(sleutels, 1);
    auto na = nieuw().instellingen();
    EXPECT_FALSE(na.ruisonderdrukking);
    EXPECT_EQ(na.motor, Motor::zegwerk);
}

// A store that cannot write (full disk, read-only folder): no write claims success, and each one is
// reported once by name, never with its value.
TEST_F(GedeeldBestand, MisluktSchrijvenWordtGemeld) {
    // A plain file named like the folder makes the store's directory path invalid, so every write
    // fails.
    std::ofstream(map.pad() / "geen-map") << "x";
    GedeeldeOpslag o(std::make_shared<BestandStandaardOpslag>(map.pad() / "geen-map" / "domein.json"));
    std::vector<std::string> gemeld;
    o.bijSchrijffout([&](std::string_view wat, Bewaard uitkomst) {
        EXPECT_FALSE(uitkomst.isVol()) << wat; // the disk refused it; the file is not full
        gemeld.emplace_back(wat);
    });

    auto s = ZegwerkInstellingen::standaard();
    // The secret word must not reach the hook; the hook receives only the record name.
    s.zetWoorden({"Geheim"});
    EXPECT_FALSE(o.schrijfInstellingen(s));
    EXPECT_FALSE(o.schrijfCloudToestemming(std::nullopt));
    EXPECT_FALSE(o.schrijfDiagnose(DictaatDiagnose::maak(std::nullopt, 1.0, Datum{1})));
    EXPECT_FALSE(o.log(regel("dictaat van 3 woorden")));
    EXPECT_FALSE(o.schrijfBureaubladInstellingen(BureaubladInstellingen{HoudToets::rechterCommand, {}}));
    EXPECT_FALSE(o.schrijfKlembordHerstellen(false));
    EXPECT_FALSE(o.schrijfToonBalk(false));
    EXPECT_FALSE(o.schrijfAutomatischZoeken(false));
    // One report per failed write, in call order.
    EXPECT_EQ(gemeld,
              (std::vector<std::string>{"instellingen", "toestemming", "diagnose", "logregel", "bureaublad",
                                        "klembordHerstellen", "toonBalk", "automatischZoeken"}));

    // Copies of the handle share the hook; a store that writes reports nothing.
    GedeeldeOpslag kopie = o;
    EXPECT_FALSE(kopie.log(regel("x")));
    EXPECT_EQ(gemeld.size(), 9u);
    // A store that writes successfully never calls the hook.
    GedeeldeOpslag goed(std::make_shared<GeheugenStandaardOpslag>());
    goed.bijSchrijffout([&](std::string_view wat, Bewaard) { gemeld.emplace_back(wat); });
    EXPECT_TRUE(goed.schrijfInstellingen(s));
    EXPECT_TRUE(goed.log(regel("x")));
    EXPECT_TRUE(goed.schrijfToonBalk(false));
    EXPECT_EQ(gemeld.size(), 9u);
}

// A store at its cap refuses writes while the disk is fine: every write says the file is full, and so
// does what the hook hears.
TEST(GedeeldVol, VolBestandWordtAlsVolGemeld) {
    // A store with empty contents that refuses every change as full.
    struct VolleOpslag final : StandaardOpslag {
        StandaardInhoud momentopname() const override { return {}; }
        Bewaard wijzig(const std::function<void(StandaardInhoud&)>&) override { return Bewaard::vol(); }
    };
    GedeeldeOpslag o(std::make_shared<VolleOpslag>());
    std::vector<std::string> vol;
    o.bijSchrijffout([&](std::string_view wat, Bewaard uitkomst) {
        if (uitkomst.isVol()) vol.emplace_back(wat);
    });

    const std::vector<std::pair<std::string, Bewaard>> writes{
        {"instellingen", o.schrijfInstellingen(ZegwerkInstellingen::standaard())},
        {"logregel", o.log(regel("x"))},
        {"bureaublad", o.schrijfBureaubladInstellingen(BureaubladInstellingen::standaard())},
        {"toonBalk", o.schrijfToonBalk(false)},
    };
    // Each write result converts to false, yet it still reports isVol.
    for (const auto& [wat, uitkomst] : writes) {
        EXPECT_FALSE(uitkomst) << wat;
        EXPECT_TRUE(uitkomst.isVol()) << wat;
    }
    EXPECT_EQ(vol, (std::vector<std::string>{"instellingen", "logregel", "bureaublad", "toonBalk"}));
}
