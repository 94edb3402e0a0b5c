/*
 * Tests the rules that decide how settings and their cloud copy are brought in line. SyncInhoud is
 * written to and read from JSON, has missing maps filled in from local ones, and is compared with
 * and without its stamp and flags. SyncBeslissing::beslis is then checked over a table of
 * local/cloud cases. InstellingenSync is driven over a memory store whose synchronisation count
 * shows when a pass wrote. The helpers below build settings and copies that differ from the
 * default only in their words and stamp.
 */
#include "Basis/JsonHulp.h"
#include "Opslag/Synchronisatie.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using Lijst = std::vector<std::string>;

namespace {

// A fixed clock in ms, passed to every decision and sync, so the stamps a test expects can be
// written out exactly.
constexpr Datum nu{1'700'000'000'000.0};

// Without a stamp the record stays unstamped (nullopt), which the decision treats differently from
// a stamp of 0: compare the table rows for `eigen` and `eigenOp`.
ZegwerkInstellingen metWoorden(Lijst woorden, std::optional<Datum> stempel = std::nullopt) {
    auto s = ZegwerkInstellingen::standaard();
    s.zetWoorden(std::move(woorden));
    s.syncBijgewerkt = stempel;
    return s;
}

// Built from the default's synchronised part, so two copies made here differ only in words and
// stamp.
SyncInhoud wolkMet(Lijst woorden, Datum stempel) {
    SyncInhoud w = syncInhoud(ZegwerkInstellingen::standaard());
    w.woorden = std::move(woorden);
    w.bijgewerkt = stempel;
    return w;
}

// Both text that is no JSON and JSON that uitJson rejects come out as nullopt, so every failure
// reads as "no cloud copy".
std::optional<SyncInhoud> lees(const std::string& tekst) {
    auto j = json::ontleed(tekst);
    if (!j) return std::nullopt;
    return SyncInhoud::uitJson(*j);
}

// Two origins with different sources and dates, so a map is wrong if their keys are swapped.
const WoordHerkomst handmatig{WoordHerkomst::Bron::handmatig, Datum{1000}};
const WoordHerkomst notitie{WoordHerkomst::Bron::notitie, Datum{2000}};

} // namespace

TEST(SyncInhoud, JsonSchrijven) {
    SyncInhoud s{{"Zegwerk"},
                 {{"Zegwerk", {"zeg werk"}}},
                 {{"Zegwerk", handmatig}},
                 Stijl::los,
                 {{"com.apple.mail", "Mail", Stijl::zakelijk}},
                 Datum{1234.5}};
    // Keys are written in a fixed order, which lets the test compare whole strings.
    EXPECT_EQ(
        json::schrijf(s.naarJson()),
        R"({"woorden":["Zegwerk"],"vervangingen":{"Zegwerk":["zeg werk"]},"herkomst":{"Zegwerk":{"bron":"handmatig","datum":1000}},)"
        R"("standaardStijl":"los","stijlPerApp":[{"bundleId":"com.apple.mail","naam":"Mail","stijl":"zakelijk"}],"bijgewerkt":1234.5})");
    // The round trip gives an equal value, flags included, because both maps were written and so
    // are read back as present.
    EXPECT_EQ(SyncInhoud::uitJson(s.naarJson()), s);

    // Empty maps are written too, and the flags never.
    SyncInhoud leeg{{}, {}, {}, Stijl::neutraal, {}, Datum{0}, false, false};
    // Even with both flags cleared the maps appear as {}, so anything this code writes reads back
    // with both flags set.
    EXPECT_EQ(
        json::schrijf(leeg.naarJson()),
        R"({"woorden":[],"vervangingen":{},"herkomst":{},"standaardStijl":"neutraal","stijlPerApp":[],"bijgewerkt":0})");
}

// A missing "vervangingen" or "herkomst" only clears its flag. The other keys are required.
TEST(SyncInhoud, JsonLezen) {
    const std::string rest = R"("standaardStijl":"zakelijk","stijlPerApp":[],"bijgewerkt":5)";
    auto zonder = lees(R"({"woorden":["a"],)" + rest + "}");
    ASSERT_TRUE(zonder);
    EXPECT_FALSE(zonder->bevatVervangingen);
    EXPECT_FALSE(zonder->bevatHerkomst);
    EXPECT_EQ(zonder->standaardStijl, Stijl::zakelijk);
    EXPECT_EQ(zonder->bijgewerkt, Datum{5});

    // A null map counts as present and empty, and an unknown key such as "extra" is ignored.
    auto metNull = lees(R"({"woorden":["a"],"vervangingen":null,"herkomst":null,"extra":1,)" + rest + "}");
    ASSERT_TRUE(metNull);
    EXPECT_TRUE(metNull->bevatVervangingen);
    EXPECT_TRUE(metNull->bevatHerkomst);
    EXPECT_TRUE(metNull->vervangingen.empty());

    // Anything a required key lacks, or a wrong type anywhere, means there is no cloud copy.
    for (const std::string& fout : {
             // In order: no JSON; a top-level array; no woorden; woorden as text, with a number,
             // or null; a replacement that is no list; vervangingen as an array; an unknown bron;
             // no standaardStijl; an unknown style; no stijlPerApp; an app entry with only
             // bundleId; no bijgewerkt; bijgewerkt as text.
             std::string("niet eens json"),
             std::string(R"(["woorden"])"),
             R"({)" + rest + "}",
             R"({"woorden":"a",)" + rest + "}",
             R"({"woorden":[1],)" + rest + "}",
             R"({"woorden":null,)" + rest + "}",
             R"({"woorden":[],"vervangingen":{"a":"b"},)" + rest + "}",
             R"({"woorden":[],"vervangingen":[],)" + rest + "}",
             R"({"woorden":[],"herkomst":{"a":{"bron":"elders","datum":1}},)" + rest + "}",
             std::string(R"({"woorden":[],"stijlPerApp":[],"bijgewerkt":5})"),
             std::string(R"({"woorden":[],"standaardStijl":"formeel","stijlPerApp":[],"bijgewerkt":5})"),
             std::string(R"({"woorden":[],"standaardStijl":"los","bijgewerkt":5})"),
             std::string(
                 R"({"woorden":[],"standaardStijl":"los","stijlPerApp":[{"bundleId":"x"}],"bijgewerkt":5})"),
             std::string(R"({"woorden":[],"standaardStijl":"los","stijlPerApp":[]})"),
             std::string(R"({"woorden":[],"standaardStijl":"los","stijlPerApp":[],"bijgewerkt":"5"})"),
         }) {
        EXPECT_FALSE(lees(fout)) << fout;
    }
}

// normaliseer fills only the maps the copy lacks, and takes just the local entries whose key
// matches one of the copy's words regardless of case.
TEST(SyncInhoud, Normaliseren) {
    TekstMap<WoordHerkomst> lokaleHerkomst{{"foo", handmatig}, {"BAR", notitie}, {"baz", handmatig}};
    TekstMap<Lijst> lokaleVervangingen{{"foo", {"voe"}}, {"baz", {"bas"}}};

    SyncInhoud compleet = wolkMet({"Foo", "bar"}, Datum{9});
    // Both flags are set, so nothing is filled in and the copy comes back equal.
    EXPECT_EQ(compleet.normaliseer(lokaleVervangingen, lokaleHerkomst), compleet);

    SyncInhoud zonderHerkomst = compleet;
    zonderHerkomst.bevatHerkomst = false;
    zonderHerkomst.vervangingen = {{"Foo", {"fu"}}};
    auto n = zonderHerkomst.normaliseer(lokaleVervangingen, lokaleHerkomst);
    // "foo" matches "Foo" and "BAR" matches "bar", each keeping the local spelling. "baz" is
    // dropped because the copy's words are only Foo and bar.
    EXPECT_EQ(n.herkomst, (TekstMap<WoordHerkomst>{{"foo", handmatig}, {"BAR", notitie}}));
    EXPECT_EQ(n.vervangingen, (TekstMap<Lijst>{{"Foo", {"fu"}}})); // present in the copy: kept as it came
    EXPECT_TRUE(n.bevatHerkomst);
    // Filling in leaves the copy's own stamp as it was.
    EXPECT_EQ(n.bijgewerkt, Datum{9});

    SyncInhoud zonderBeide = compleet;
    zonderBeide.bevatHerkomst = zonderBeide.bevatVervangingen = false;
    n = zonderBeide.normaliseer(lokaleVervangingen, lokaleHerkomst);
    // Only "foo" survives for the same reason; "baz" has no word in the copy.
    EXPECT_EQ(n.vervangingen, (TekstMap<Lijst>{{"foo", {"voe"}}}));
    EXPECT_TRUE(n.bevatVervangingen && n.bevatHerkomst);
}

// inhoudGelijk ignores the stamp and the flags, while == compares them too.
TEST(SyncInhoud, InhoudGelijk) {
    SyncInhoud a = wolkMet({"Foo", "bar"}, Datum{1});
    SyncInhoud b = a;
    b.bijgewerkt = Datum{2};
    b.bevatHerkomst = false;
    EXPECT_TRUE(a.inhoudGelijk(b));
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a.inhoudGelijk(wolkMet({"bar", "Foo"}, Datum{1}))); // order counts
    EXPECT_FALSE(a.inhoudGelijk(wolkMet({"foo", "bar"}, Datum{1}))); // case counts
    EXPECT_TRUE(a.inhoudGelijk(wolkMet({"Foo", "bar"}, Datum{1})));
    b = a;
    // This relies on the default having at least one per-app style, since back() is used.
    b.stijlPerApp.back().stijl = Stijl::los;
    EXPECT_FALSE(a.inhoudGelijk(b));
}

TEST(SyncInhoud, StandaardEnStempel) {
    auto standaard = ZegwerkInstellingen::standaard();
    EXPECT_TRUE(isStandaard(standaard));
    // The default record carries no stamp, so its sync part is stamped verreVerleden.
    EXPECT_EQ(syncInhoud(standaard).bijgewerkt, verreVerleden);
    EXPECT_FALSE(isStandaard(metWoorden({"x"})));
    auto stijl = standaard;
    stijl.standaardStijl = Stijl::los;
    EXPECT_FALSE(isStandaard(stijl));
    auto apps = standaard;
    apps.stijlPerApp.pop_back();
    // Removing an app entry from the default also makes the record non-default.
    EXPECT_FALSE(isStandaard(apps));
    auto gestempeld = standaard;
    gestempeld.syncBijgewerkt = Datum{5};
    gestempeld.motor = Motor::zegwerk;
    // isStandaard looks only at the synchronised part: a stamp and a different motor still count
    // as default.
    EXPECT_TRUE(isStandaard(gestempeld));

    // Only a change of the synchronised part stamps the record; the stamp is never cleared.
    EXPECT_EQ(metSyncTijdstip(gestempeld, standaard, nu), gestempeld);
    auto veranderd = metWoorden({"Zegwerk"});
    EXPECT_EQ(metSyncTijdstip(veranderd, standaard, nu).syncBijgewerkt, nu);
    // Changing back to the default is itself a change: it gets the new time (nu + 1) and the stamp
    // is not removed.
    auto terug = metSyncTijdstip(standaard, metSyncTijdstip(veranderd, standaard, nu), Datum{nu.ms + 1});
    EXPECT_EQ(terug.syncBijgewerkt, Datum{nu.ms + 1});
    auto herkomst = veranderd;
    herkomst.herkomst["Zegwerk"] = handmatig;
    // A change to herkomst alone is enough to stamp.
    EXPECT_EQ(metSyncTijdstip(herkomst, veranderd, nu).syncBijgewerkt, nu);
}

// Each row gives the local record, the cloud copy (or none) and the expected Uitkomst. Its lokaal
// is the record to adopt and its wolk is the content to upload; both empty means nothing to do.
TEST(SyncBeslissing, Tabel) {
    using U = SyncBeslissing::Uitkomst;
    auto standaard = ZegwerkInstellingen::standaard();
    // Returns a copy with its stamp set, for the expected uploads.
    auto met = [](SyncInhoud s, Datum d) {
        s.bijgewerkt = d;
        return s;
    };
    // What adopting a copy means: every synchronised field and the stamp are taken from the copy,
    // and all else stays local.
    auto neemOver = [](ZegwerkInstellingen l, const SyncInhoud& w) {
        l.zetWoorden(w.woorden);
        l.vervangingen = w.vervangingen;
        l.herkomst = w.herkomst;
        l.standaardStijl = w.standaardStijl;
        l.stijlPerApp = w.stijlPerApp;
        l.syncBijgewerkt = w.bijgewerkt;
        return l;
    };
    const auto eigen = metWoorden({"Eigen"});
    const auto eigenOp = [&](Datum t) { return metWoorden({"Eigen"}, t); };

    // The rows show the rules. Without a cloud copy the local part goes up, stamped with the local
    // stamp, 0 for the default or nu for an unstamped change. An unstamped default takes any copy.
    // Otherwise the later stamp wins, equal stamps going to local. An unstamped change beats a
    // copy at 0 but loses to one at 1 ms. Equal content does nothing.
    struct Rij {
        const char* naam;
        ZegwerkInstellingen lokaal;
        std::optional<SyncInhoud> wolk;
        U verwacht;
    } rijen[] = {
        {"standaard zonder wolk: stempel 0", standaard, std::nullopt,
         U{std::nullopt, met(syncInhoud(standaard), Datum{0})}},
        {"veranderd zonder wolk: stempel nu, lokaal ongestempeld", eigen, std::nullopt,
         U{std::nullopt, met(syncInhoud(eigen), nu)}},
        {"gestempeld zonder wolk: eigen stempel", eigenOp(Datum{7}), std::nullopt,
         U{std::nullopt, met(syncInhoud(eigen), Datum{7})}},
        {"standaard ongestempeld neemt elke wolk over", standaard, wolkMet({"Wolk"}, Datum{-5}),
         U{neemOver(standaard, wolkMet({"Wolk"}, Datum{-5})), std::nullopt}},
        {"standaard gestempeld vergelijkt stempels (wolk ouder)", metWoorden({}, Datum{10}),
         wolkMet({"Wolk"}, Datum{9}), U{std::nullopt, met(syncInhoud(standaard), Datum{10})}},
        {"standaard gestempeld vergelijkt stempels (wolk nieuwer)", metWoorden({}, Datum{10}),
         wolkMet({"Wolk"}, Datum{11}),
         U{neemOver(metWoorden({}, Datum{10}), wolkMet({"Wolk"}, Datum{11})), std::nullopt}},
        {"ongestempeld eigen tegen wolk op 0: lokaal gaat, gestempeld nu", eigen, wolkMet({"Wolk"}, Datum{0}),
         U{eigenOp(nu), met(syncInhoud(eigen), nu)}},
        {"ongestempeld eigen tegen wolk op 1 ms: wolk wint", eigen, wolkMet({"Wolk"}, Datum{1}),
         U{neemOver(eigen, wolkMet({"Wolk"}, Datum{1})), std::nullopt}},
        {"gelijke stempels, andere inhoud: lokaal overschrijft", eigenOp(Datum{50}),
         wolkMet({"Wolk"}, Datum{50}), U{std::nullopt, met(syncInhoud(eigen), Datum{50})}},
        {"lokaal nieuwer", eigenOp(Datum{51}), wolkMet({"Wolk"}, Datum{50}),
         U{std::nullopt, met(syncInhoud(eigen), Datum{51})}},
        {"wolk nieuwer", eigenOp(Datum{50}), wolkMet({"Wolk"}, Datum{50.5}),
         U{neemOver(eigenOp(Datum{50}), wolkMet({"Wolk"}, Datum{50.5})), std::nullopt}},
        {"zelfde inhoud, andere stempels: niets", eigenOp(Datum{50}), wolkMet({"Eigen"}, Datum{99}), U{}},
        {"zelfde inhoud, lokaal ongestempeld: niets", eigen, wolkMet({"Eigen"}, Datum{0}), U{}},
        {"andere volgorde is andere inhoud", metWoorden({"a", "b"}, Datum{2}), wolkMet({"b", "a"}, Datum{3}),
         U{neemOver(metWoorden({"a", "b"}, Datum{2}), wolkMet({"b", "a"}, Datum{3})), std::nullopt}},
        {"andere hoofdletter is andere inhoud", metWoorden({"Ab"}, Datum{4}), wolkMet({"ab"}, Datum{3}),
         U{std::nullopt, met(syncInhoud(metWoorden({"Ab"})), Datum{4})}},
    };
    // Each half is checked before the whole so a failure says which half differs. The upload is
    // compared as JSON for a readable difference.
    for (const auto& r : rijen) {
        SCOPED_TRACE(r.naam);
        auto u = SyncBeslissing::beslis(r.lokaal, r.wolk, nu);
        EXPECT_EQ(u.lokaal.has_value(), r.verwacht.lokaal.has_value());
        EXPECT_TRUE(u.lokaal == r.verwacht.lokaal);
        EXPECT_EQ(u.wolk.has_value(), r.verwacht.wolk.has_value());
        if (u.wolk && r.verwacht.wolk) {
            EXPECT_EQ(json::schrijf(u.wolk->naarJson()), json::schrijf(r.verwacht.wolk->naarJson()));
        }
        EXPECT_TRUE(u == r.verwacht);
    }
}

// The copy lacks herkomst, so it is filled from local, limited to Foo and bar. The newer copy (20
// over 10) is adopted and also written back completed.
TEST(SyncBeslissing, OntbrekendeHerkomstWordtAangevuldEnTeruggeschreven) {
    auto lokaal = metWoorden({"Foo", "bar", "baz"}, Datum{10});
    lokaal.herkomst = {{"foo", handmatig}, {"BAR", notitie}, {"baz", handmatig}};
    SyncInhoud wolk = wolkMet({"Foo", "bar"}, Datum{20});
    wolk.bevatHerkomst = false;

    auto u = SyncBeslissing::beslis(lokaal, wolk, nu);
    ASSERT_TRUE(u.lokaal && u.wolk);
    const TekstMap<WoordHerkomst> verwacht{{"foo", handmatig}, {"BAR", notitie}};
    EXPECT_EQ(u.wolk->herkomst, verwacht);
    EXPECT_TRUE(u.wolk->bevatHerkomst);
    EXPECT_EQ(u.lokaal->herkomst, verwacht);
    EXPECT_EQ(u.lokaal->woorden(), (Lijst{"Foo", "bar"}));

    // Same content: the completed copy is written back all the same.
    auto gelijk = metWoorden({"Foo", "bar"}, Datum{10});
    gelijk.herkomst = verwacht;
    // Here the content already matches, yet the completed copy is uploaded with its own stamp 20
    // and nothing changes locally.
    u = SyncBeslissing::beslis(gelijk, wolk, nu);
    EXPECT_FALSE(u.lokaal);
    ASSERT_TRUE(u.wolk);
    EXPECT_EQ(u.wolk->herkomst, verwacht);
    EXPECT_EQ(u.wolk->bijgewerkt, Datum{20});

    // "vervangingen": null is present and empty: nothing is filled in, nothing written.
    auto metVarianten = metWoorden({"Foo"}, Datum{10});
    metVarianten.vervangingen = {{"Foo", {"fu"}}};
    auto leeg = lees(
        R"({"woorden":["Foo"],"vervangingen":null,"herkomst":{},"standaardStijl":"neutraal","stijlPerApp":[],"bijgewerkt":20})");
    ASSERT_TRUE(leeg);
    // The newer copy is adopted with its empty variants. Its flags are set, so there is nothing to
    // write back.
    u = SyncBeslissing::beslis(metVarianten, leeg, nu);
    ASSERT_TRUE(u.lokaal);
    EXPECT_TRUE(u.lokaal->vervangingen.empty());
    EXPECT_FALSE(u.wolk);
}

// Adopting trims the local use counts to the copy's words and keeps the local-only fields motor
// and stijlVoorbeelden.
TEST(SyncBeslissing, OvernemenSnoeitToepassingenEnNeemtMapsOver) {
    auto lokaal = metWoorden({"Blijft", "Weg"}, Datum{1});
    lokaal.toepassingen = {{"Blijft", 3}, {"Weg", 4}};
    lokaal.vervangingen = {{"Weg", {"wech"}}};
    lokaal.motor = Motor::zegwerk;
    lokaal.stijlVoorbeelden = {"Hoi!"};

    SyncInhoud wolk = wolkMet({"Blijft", "Nieuw"}, Datum{2});
    wolk.vervangingen = {{"Nieuw", {"nieuf"}}, {"Los", {"zonder term"}}};
    wolk.herkomst = {{"Nieuw", notitie}};
    wolk.standaardStijl = Stijl::zakelijk;
    wolk.stijlPerApp = {{"dev.zed.Zed", "Zed", Stijl::los}};

    auto u = SyncBeslissing::beslis(lokaal, wolk, nu);
    ASSERT_TRUE(u.lokaal);
    const auto& n = *u.lokaal;
    EXPECT_EQ(n.woorden(), (Lijst{"Blijft", "Nieuw"}));
    EXPECT_EQ(n.toepassingen, (TekstMap<int64_t>{{"Blijft", 3}}));
    // The maps come over as they are, including "Los", which is not among the words.
    EXPECT_EQ(n.vervangingen, wolk.vervangingen); // the copy's maps exactly, as they stand
    EXPECT_EQ(n.herkomst, wolk.herkomst);
    EXPECT_EQ(n.standaardStijl, Stijl::zakelijk);
    EXPECT_EQ(n.stijlPerApp, wolk.stijlPerApp);
    EXPECT_EQ(n.syncBijgewerkt, Datum{2});
    EXPECT_EQ(n.motor, Motor::zegwerk);
    EXPECT_EQ(n.stijlVoorbeelden, Lijst{"Hoi!"});
}

// gelijkTrekken returns settings only when the copy is adopted. The memory store's synchronisation
// count shows whether a pass uploaded.
TEST(InstellingenSync, PassenOverGeheugen) {
    auto wolk = std::make_shared<GeheugenWolk>();
    InstellingenSync sync(wolk, [] { return nu; });
    const std::string sleutel(InstellingenSync::sleutel);
    EXPECT_EQ(sleutel, "zegwerk.sync.v1");

    // Default, nothing in the cloud: the default part goes up stamped 0.
    EXPECT_FALSE(sync.gelijkTrekken(ZegwerkInstellingen::standaard()));
    ASSERT_TRUE(wolk->leesData(sleutel));
    // The default part goes up stamped 0, not nu.
    EXPECT_EQ(json::ontleed(*wolk->leesData(sleutel))->at("bijgewerkt"), 0);
    EXPECT_EQ(wolk->aantalSynchronisaties(), 1);
    auto verwacht = syncInhoud(ZegwerkInstellingen::standaard());
    verwacht.bijgewerkt = Datum{0};
    EXPECT_EQ(sync.wolkInhoud(), verwacht);

    // Same content again: nothing written, nothing synchronised.
    EXPECT_FALSE(sync.gelijkTrekken(ZegwerkInstellingen::standaard()));
    EXPECT_EQ(wolk->aantalSynchronisaties(), 1);

    // A newer copy is adopted and not written back.
    wolk->schrijfData(json::schrijf(wolkMet({"Wolk"}, Datum{5}).naarJson()), sleutel);
    auto r = sync.gelijkTrekken(metWoorden({"Eigen"}, Datum{4}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->woorden(), Lijst{"Wolk"});
    EXPECT_EQ(wolk->aantalSynchronisaties(), 1);

    // Listening works only on the sync folder's store; here it does nothing at all.
    sync.luister([] { FAIL() << "no handler for a memory store"; });
    EXPECT_EQ(wolk->aantalSynchronisaties(), 1);
}

// Each broken text is tried against three local records: the default, an unstamped change and a
// stamped one. In every case nothing is adopted and the local content replaces the copy in exactly
// one synchronisation.
TEST(InstellingenSync, KapotWolkdocumentWordtOverschrevenNooitOvergenomen) {
    const std::string sleutel(InstellingenSync::sleutel);
    // The valid copy carries a stamp far beyond nu, so it would beat any local record if read.
    // Cutting its last character is what makes it unreadable.
    const std::string geldig = json::schrijf(wolkMet({"Wolk"}, Datum{9e12}).naarJson());
    for (const std::string& kapot : {
             std::string("{niet json"),
             std::string(""),
             std::string("null"),
             std::string(R"({"woorden":["Wolk"]})"),
             geldig.substr(0, geldig.size() - 1),
             std::string(
                 R"({"woorden":["Wolk"],"standaardStijl":"los","stijlPerApp":[],"bijgewerkt":"morgen"})"),
         }) {
        SCOPED_TRACE(kapot);
        for (const auto& lokaal :
             {ZegwerkInstellingen::standaard(), metWoorden({"Eigen"}), metWoorden({"Eigen"}, Datum{3})}) {
            auto wolk = std::make_shared<GeheugenWolk>();
            wolk->schrijfData(kapot, sleutel);
            InstellingenSync sync(wolk, [] { return nu; });
            EXPECT_FALSE(sync.gelijkTrekken(lokaal));
            auto nieuw = sync.wolkInhoud();
            ASSERT_TRUE(nieuw);
            EXPECT_TRUE(nieuw->inhoudGelijk(syncInhoud(lokaal)));
            EXPECT_EQ(wolk->aantalSynchronisaties(), 1);
        }
    }
}
