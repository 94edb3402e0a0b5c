/*
 * Checks ZegwerkKeten, which transcribes a recording and then, unless the dictation is short, has
 * a model cleaner tidy the text. When strak loses numbers, it retries once at licht. ScriptMotor
 * and ScriptOpschoner are scripted fakes. One Script is shared by a cleaner and every cleaner its
 * opNiveau returns, so the deque of answers is used up in call order across levels and every call
 * is recorded. draai builds a chain from an Opzet and returns the result, the number of
 * before-sending checks and the clean-up calls. Tables cover acceptance, retries, errors,
 * cancellation and the timing log line.
 */
#include "Verwerking/ZegwerkKeten.h"
#include "Verwerking/HerkenningsFout.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <variant>

using namespace zegwerk;
using Soort = HerkenningsFout::Geval;

namespace {

// Runs before an engine or cleaner answers, e.g. to request a stop while it is busy.
using Bijwerking = std::function<void()>;

// Counts each call, then runs the tijdens hook so a stop can be requested mid-call, then throws
// through fout or returns tekst.
class ScriptMotor : public TranscriptieMotor {
  public:
    std::string tekst;
    std::function<std::string()> fout; // throws instead of answering
    Bijwerking tijdens;
    // Mutable because transcribeer is const.
    mutable int aanroepen = 0;

    std::optional<AudioFormaat> audioFormaat() const override { return AudioFormaat::m4a; }
    std::string transcribeer(const Opname&, const std::vector<std::string>&, std::stop_token) const override {
        ++aanroepen;
        if (tijdens) tijdens();
        if (fout) return fout();
        return tekst;
    }
};

// One scripted answer of a cleaner: a text with details, or an error to throw.
using Stap = std::variant<OpschoonAntwoord, std::exception_ptr>;

struct Aanroep {
    std::string tekst;
    bool spraakopdrachten;
    Opschoonniveau niveau;
};

// The answers are shared by the cleaner and the one it gives for another level, in call order.
struct Script {
    std::deque<Stap> stappen;
    std::vector<Aanroep> aanroepen;
    Bijwerking tijdens;
    // ontbreekt makes opNiveau return no cleaner. blijftStrak makes it return one that still
    // reports strak, so the chain is given a variant that is not licht.
    enum class Licht { beschikbaar, ontbreekt, blijftStrak } licht = Licht::beschikbaar;
};

class ScriptOpschoner : public Opschoner {
  public:
    ScriptOpschoner(std::shared_ptr<Script> script, Opschoonniveau niveau)
        : script_(std::move(script)), niveau_(niveau) {}

    Opschoonniveau niveau() const override { return niveau_; }
    // Any cleaner returned here shares script_, so the answers and the call log stay in one
    // sequence.
    std::shared_ptr<const Opschoner> opNiveau(Opschoonniveau n) const override {
        if (script_->licht == Script::Licht::ontbreekt) return nullptr;
        if (script_->licht == Script::Licht::blijftStrak) n = Opschoonniveau::strak;
        return std::make_shared<ScriptOpschoner>(script_, n);
    }
    std::string schoonOp(const std::string& t, const std::vector<std::string>& w, Stijl s, bool o,
                         std::stop_token stop) const override {
        // Routes through the details method so both entry points record a call and use up a step.
        return schoonOpMetDetails(t, w, s, o, stop).tekst;
    }
    OpschoonAntwoord schoonOpMetDetails(const std::string& tekst, const std::vector<std::string>&, Stijl,
                                        bool spraakopdrachten, std::stop_token) const override {
        // Recorded before the hook and before the empty check, so a call that throws or finds no
        // step left still shows up in aanroepen.
        script_->aanroepen.push_back({tekst, spraakopdrachten, niveau_});
        if (script_->tijdens) script_->tijdens();
        // An unexpected extra call fails loudly here, while draai checks that no scripted answer
        // is left over.
        if (script_->stappen.empty()) throw std::logic_error("script op");
        auto stap = script_->stappen.front();
        script_->stappen.pop_front();
        if (auto* f = std::get_if<std::exception_ptr>(&stap)) std::rethrow_exception(*f);
        return std::get<OpschoonAntwoord>(stap);
    }

  private:
    std::shared_ptr<Script> script_;
    Opschoonniveau niveau_;
};

Stap antwoord(std::string tekst, std::optional<std::string> verwerking = {},
              std::optional<double> tijd = {}) {
    return OpschoonAntwoord{std::move(tekst), std::move(verwerking), tijd};
}
template <class E> Stap gooit(E e) {
    return std::make_exception_ptr(e);
}

Opname opnameVan(double seconden, bool onvolledig = false) {
    AudioMeting m(16000);
    // At 16 kHz, seconden * 16000 samples give exactly that duration. The path and format are
    // fixed for every recording.
    m.voegToe(std::vector<float>(static_cast<std::size_t>(seconden * 16000), 0.1f));
    return Opname{"/tmp/zegwerk-opname-test.m4a", AudioFormaat::m4a, m, onvolledig};
}

const std::string zeven = "ik kom morgen wat later naar huis";               // 7 words
const std::string acht = "ik kom morgen om drie uur naar huis";              // 8 words, 3 number-like
const std::string achtZonderGetal = "ik kom morgen wat later naar huis toe"; // 8 words
const std::string schoonAcht = "Ik kom morgen om drie uur naar huis.";
const std::string schoonMinder = "Ik kom morgen later naar huis.";

const std::string geenToestemming =
    "Geef eerst toestemming in de Zegwerk-app om audio naar de spraakdienst te sturen.";

// One run with a scripted engine, cleaner and before-sending check.
struct Opzet {
    // The defaults give an eight-word text with numbers to a strak cleaner, so a plain run reaches
    // the model.
    std::string motorTekst = acht;
    std::optional<Opschoonniveau> niveau = Opschoonniveau::strak; // none: no cleaner
    std::deque<Stap> stappen = {};
    Script::Licht licht = Script::Licht::beschikbaar;
    Stijl stijl = Stijl::neutraal;
    bool spraakopdrachten = true;
    int weigerBijCheck = 0; // the check refuses at this call (1-based), 0: never
};

struct Uitkomst {
    KetenResultaat resultaat;
    int checks = 0;
    std::vector<Aanroep> opschoonAanroepen;
};

Uitkomst draai(const Opzet& o) {
    auto motor = std::make_shared<ScriptMotor>();
    motor->tekst = o.motorTekst;
    auto script = std::make_shared<Script>();
    script->stappen = o.stappen;
    script->licht = o.licht;
    // Built with a word list {"Zegwerk"} and an empty replacement map. The cleaner is set
    // afterwards, and only when a level is given.
    ZegwerkKeten keten{motor, nullptr, {"Zegwerk"}, {}, o.spraakopdrachten, KortDictaat::grens};
    if (o.niveau) keten.opschoner = std::make_shared<ScriptOpschoner>(script, *o.niveau);
    Uitkomst u;
    u.resultaat = keten.verwerk(opnameVan(2), o.stijl, [&] {
        // The counter starts at 1 on the first call, so weigerBijCheck 0 never throws.
        if (++u.checks == o.weigerBijCheck) throw HerkenningsFout(Soort::geenToestemming);
    });
    u.opschoonAanroepen = script->aanroepen;
    // Every run transcribes exactly once, whatever the cleaner does.
    EXPECT_EQ(motor->aanroepen, 1);
    EXPECT_TRUE(script->stappen.empty()) << "not every scripted answer was asked for";
    return u;
}

} // namespace

// checks is one before transcription plus one before each model call: two for a single clean-up,
// and three when strak loses numbers and licht is asked. A refused or failed clean-up falls back
// to the engine text, with the reason in opschoonProbleem. The 100-character answer exceeds the
// bound for the 35-character engine text, 30 + 45 = 75.
TEST(ZegwerkKeten, OpschoonUitkomsten) {
    using L = Script::Licht;
    using N = Opschoonniveau;
    struct Rij {
        const char* naam;
        Opzet opzet;
        std::string tekst;
        std::optional<std::string> probleem;
        int checks;
        std::vector<N> opschoonNiveaus; // the level of every clean-up call
        bool herhaald = false;
        bool overgeslagen = false;
    };
    const Rij gevallen[] = {
        {"7 woorden: regels, geen model",
         {.motorTekst = zeven},
         "Ik kom morgen wat later naar huis",
         {},
         1,
         {},
         false,
         true},
        {"8 woorden: model", {.stappen = {antwoord(schoonAcht)}}, schoonAcht, {}, 2, {N::strak}},
        {"zonder opschoner", {.motorTekst = "hallo", .niveau = std::nullopt}, "hallo", {}, 1, {}},
        {"strak verliest getallen: licht aanvaard, ook met minder getallen",
         {.stappen = {antwoord(schoonMinder), antwoord("Ik kom later thuis.")}},
         "Ik kom later thuis.",
         {},
         3,
         {N::strak, N::licht},
         true},
        {"licht verliest getallen: aanvaard",
         {.niveau = N::licht, .stappen = {antwoord(schoonMinder)}},
         schoonMinder,
         {},
         2,
         {N::licht}},
        {"strak zonder licht",
         {.stappen = {antwoord(schoonMinder)}, .licht = L::ontbreekt},
         acht,
         "Strak gaf minder getallen, Licht niet beschikbaar",
         2,
         {N::strak},
         true},
        {"licht-variant blijft strak",
         {.stappen = {antwoord(schoonMinder)}, .licht = L::blijftStrak},
         acht,
         "Strak gaf minder getallen, Licht niet beschikbaar",
         2,
         {N::strak},
         true},
        {"leeg antwoord geweigerd",
         {.stappen = {antwoord("")}},
         acht,
         "opgeschoonde tekst leek niet op het dictaat",
         2,
         {N::strak}},
        {"te lang antwoord geweigerd",
         {.stappen = {antwoord(std::string(100, 'x'))}},
         acht,
         "opgeschoonde tekst leek niet op het dictaat",
         2,
         {N::strak}},
        {"herhaling geweigerd",
         {.stappen = {antwoord(schoonMinder), antwoord("")}},
         acht,
         "opgeschoonde tekst leek niet op het dictaat",
         3,
         {N::strak, N::licht},
         true},
        {"opschoner: time-out",
         {.stappen = {gooit(HerkenningsFout::timeout(Aanbieder::openAI))}},
         acht,
         HerkenningsFout::timeout(Aanbieder::openAI).melding(),
         2,
         {N::strak}},
        {"opschoner: andere fout",
         {.stappen = {gooit(std::runtime_error("json"))}},
         acht,
         "onbekende fout",
         2,
         {N::strak}},
        {"herhaling: licht faalt",
         {.stappen = {antwoord(schoonMinder), gooit(std::runtime_error("x"))}},
         acht,
         "onbekende fout",
         3,
         {N::strak, N::licht},
         true},
        {"check voor herhaling weigert: geen dictaatfout",
         {.stappen = {antwoord(schoonMinder)}, .weigerBijCheck = 3},
         acht,
         geenToestemming,
         3,
         {N::strak},
         true},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        const auto u = draai(g.opzet);
        const auto& r = u.resultaat;
        EXPECT_EQ(r.tekst, g.tekst);
        EXPECT_EQ(r.ruw, g.opzet.motorTekst);
        EXPECT_EQ(r.opschoonProbleem, g.probleem);
        EXPECT_EQ(u.checks, g.checks);
        std::vector<N> niveaus;
        for (const auto& a : u.opschoonAanroepen) {
            niveaus.push_back(a.niveau);
            // The default style and switch leave no commands in the engine text, so each call
            // receives it unchanged, with spraakopdrachten on.
            EXPECT_EQ(a.tekst, g.opzet.motorTekst);
            EXPECT_TRUE(a.spraakopdrachten);
        }
        EXPECT_EQ(niveaus, g.opschoonNiveaus);
        EXPECT_EQ(r.tijden.opschonenHerhaald.has_value(), g.herhaald);
        if (g.herhaald) {
            EXPECT_EQ(r.tijden.opschonenHerhaald, "Strak gaf minder getallen, opnieuw op Licht");
        }
        EXPECT_EQ(r.tijden.opschonenOvergeslagen,
                  g.overgeslagen ? std::optional<std::string>("kort dictaat") : std::nullopt);
        // `opschonen` is measured exactly when the model cleaner was called.
        EXPECT_EQ(r.tijden.opschonen.has_value(), !u.opschoonAanroepen.empty());
        EXPECT_TRUE(r.tijden.transcriptie.has_value());
        // totaal stays unset, as no row expects verwerk to set it.
        EXPECT_FALSE(r.tijden.totaal.has_value());
        EXPECT_DOUBLE_EQ(r.tijden.opname, 2.0);
        EXPECT_TRUE(r.toepassingen.empty());
    }
}

// With the bound at 9, the eight-word text counts as short, so only the rules run: the first
// letter is capitalised and no period is added.
TEST(ZegwerkKeten, GrensVanKortDictaatIsInstelbaar) {
    auto motor = std::make_shared<ScriptMotor>();
    motor->tekst = acht;
    auto script = std::make_shared<Script>();
    ZegwerkKeten keten{motor, std::make_shared<ScriptOpschoner>(script, Opschoonniveau::licht), {}, {}, true,
                       9};
    auto r = keten.verwerk(opnameVan(1), Stijl::neutraal);
    EXPECT_EQ(r.tekst, "Ik kom morgen om drie uur naar huis");
    EXPECT_TRUE(script->aanroepen.empty());
}

TEST(ZegwerkKeten, DetailsVanHetLaatsteAntwoord) {
    auto u = draai({.stappen = {antwoord(schoonMinder, "fast", 0.8), antwoord(schoonAcht)}});
    EXPECT_EQ(u.resultaat.tekst, schoonAcht);
    // The retry answered without details, so none are left from the first answer.
    EXPECT_EQ(u.resultaat.tijden.opschoonVerwerking, std::nullopt);
    EXPECT_EQ(u.resultaat.tijden.opschoonDienstTijd, std::nullopt);

    u = draai({.niveau = Opschoonniveau::licht, .stappen = {antwoord(schoonAcht, "flex", 1.25)}});
    EXPECT_EQ(u.resultaat.tijden.opschoonVerwerking, "flex");
    EXPECT_EQ(u.resultaat.tijden.opschoonDienstTijd, 1.25);

    // A failing retry keeps the first answer's details.
    u = draai({.stappen = {antwoord(schoonMinder, "fast", 0.8), gooit(std::runtime_error("x"))}});
    EXPECT_EQ(u.resultaat.tijden.opschoonVerwerking, "fast");
    EXPECT_EQ(u.resultaat.tijden.opschoonDienstTijd, 0.8);
}

// The "punt" command becomes a period before the cleaner only for a non-literal style with the
// switch on. The flag passed to the cleaner follows the same condition, and ruw always keeps the
// engine text.
TEST(ZegwerkKeten, SpraakopdrachtenEnStijlLetterlijk) {
    const std::string metPunt = "ik kom morgen om drie uur naar huis punt";
    struct Rij {
        Stijl stijl;
        bool schakelaar;
        std::string naarOpschoner;
        bool vlag;
    };
    const Rij gevallen[] = {
        {Stijl::neutraal, true, "ik kom morgen om drie uur naar huis.", true},
        {Stijl::letterlijk, true, metPunt, false},
        {Stijl::zakelijk, false, metPunt, false},
    };
    for (const auto& g : gevallen) {
        auto u = draai({.motorTekst = metPunt,
                        .niveau = Opschoonniveau::licht,
                        .stappen = {antwoord("Klaar.")},
                        .stijl = g.stijl,
                        .spraakopdrachten = g.schakelaar});
        ASSERT_EQ(u.opschoonAanroepen.size(), 1u);
        EXPECT_EQ(u.opschoonAanroepen[0].tekst, g.naarOpschoner);
        EXPECT_EQ(u.opschoonAanroepen[0].spraakopdrachten, g.vlag);
        EXPECT_EQ(u.resultaat.ruw, metPunt);
    }
    // Without a cleaner the commands still run, and nothing else does.
    auto u = draai({.motorTekst = "thuis punt", .niveau = std::nullopt});
    EXPECT_EQ(u.resultaat.tekst, "thuis.");
    EXPECT_FALSE(u.resultaat.tijden.opschonen);
    EXPECT_FALSE(u.resultaat.tijden.opschonenOvergeslagen);
}

// The cleaner receives the text with "sbv" already replaced by term, and toepassingen counts that
// one replacement.
TEST(ZegwerkKeten, AcceptatieTegenTekstNaVervangingen) {
    const std::string term(100, 'T');
    auto motor = std::make_shared<ScriptMotor>();
    motor->tekst = "wij werken met sbv en met niemand anders hoor"; // 9 words, 45 characters
    auto script = std::make_shared<Script>();
    const std::string vervangen = "wij werken met " + term + " en met niemand anders hoor";
    // 143 characters: far above the bound of the engine's text (88), within that of the replaced one (215).
    script->stappen = {antwoord(vervangen + ".")};
    ZegwerkKeten keten{motor,  std::make_shared<ScriptOpschoner>(script, Opschoonniveau::licht),
                       {term}, {{term, {"sbv"}}},
                       true,   KortDictaat::grens};
    auto r = keten.verwerk(opnameVan(3), Stijl::neutraal);
    EXPECT_EQ(r.tekst, vervangen + ".");
    EXPECT_EQ(r.opschoonProbleem, std::nullopt);
    EXPECT_EQ(r.ruw, motor->tekst);
    EXPECT_EQ(r.toepassingen, (TekstMap<int64_t>{{term, 1}}));
    ASSERT_EQ(script->aanroepen.size(), 1u);
    EXPECT_EQ(script->aanroepen[0].tekst, vervangen);
}

// An incomplete recording fails with opnameMislukt before any check, even when already cancelled.
// A stop before starting gives Geannuleerd without a check. Check 1 comes before transcription and
// check 2 before clean-up. Empty text, or text that becomes empty after commands, gives
// nietsVerstaan. No row reaches the cleaner.
TEST(ZegwerkKeten, Fouten) {
    struct Rij {
        const char* naam;
        std::function<void(ScriptMotor&, std::stop_source&)> motor;
        bool onvolledig = false;
        int weigerBijCheck = 0;
        bool geannuleerdVooraf = false;
        std::optional<HerkenningsFout::Geval> fout; // none: Geannuleerd
        int motorAanroepen;
        int checks;
    };
    const Rij gevallen[] = {
        {"onvolledige opname", {}, true, 0, false, Soort::opnameMislukt, 0, 0},
        {"onvolledig en geannuleerd", {}, true, 0, true, Soort::opnameMislukt, 0, 0},
        {"geannuleerd voor transcriptie", {}, false, 0, true, std::nullopt, 0, 0},
        {"check weigert voor transcriptie", {}, false, 1, false, Soort::geenToestemming, 0, 1},
        {"check weigert voor opschonen", {}, false, 2, false, Soort::geenToestemming, 1, 2},
        {"motor faalt",
         [](ScriptMotor& m, std::stop_source&) {
             m.fout = []() -> std::string { throw HerkenningsFout(Soort::geenNetwerk); };
         },
         false, 0, false, Soort::geenNetwerk, 1, 1},
        {"lege transcriptie", [](ScriptMotor& m, std::stop_source&) { m.tekst = ""; }, false, 0, false,
         Soort::nietsVerstaan, 1, 1},
        {"leeg na spraakopdrachten", [](ScriptMotor& m, std::stop_source&) { m.tekst = "nieuwe alinea"; },
         false, 0, false, Soort::nietsVerstaan, 1, 1},
        {"geannuleerd tijdens transcriptie",
         [](ScriptMotor& m, std::stop_source& s) { m.tijdens = [&s] { s.request_stop(); }; }, false, 0, false,
         std::nullopt, 1, 1},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        std::stop_source stop;
        auto motor = std::make_shared<ScriptMotor>();
        motor->tekst = acht;
        if (g.motor) g.motor(*motor, stop);
        auto script = std::make_shared<Script>();
        script->stappen = {antwoord(schoonAcht)};
        ZegwerkKeten keten{motor, std::make_shared<ScriptOpschoner>(script, Opschoonniveau::strak),
                           {},    {},
                           true,  KortDictaat::grens};
        if (g.geannuleerdVooraf) stop.request_stop();
        int checks = 0;
        const auto voorVersturen = [&] {
            if (++checks == g.weigerBijCheck) throw HerkenningsFout(Soort::geenToestemming);
        };
        if (g.fout) {
            try {
                keten.verwerk(opnameVan(1, g.onvolledig), Stijl::neutraal, voorVersturen, stop.get_token());
                // Reached only if verwerk returns instead of throwing.
                ADD_FAILURE() << "no error";
            } catch (const HerkenningsFout& f) {
                EXPECT_EQ(f.geval(), *g.fout);
            }
        } else {
            EXPECT_THROW(
                keten.verwerk(opnameVan(1, g.onvolledig), Stijl::neutraal, voorVersturen, stop.get_token()),
                Geannuleerd);
        }
        EXPECT_EQ(motor->aanroepen, g.motorAanroepen);
        EXPECT_EQ(checks, g.checks);
        EXPECT_TRUE(script->aanroepen.empty());
    }
}

// Only a truly empty text counts as nothing heard, so a single space passes through as it is.
TEST(ZegwerkKeten, EenSpatieIsNietLeeg) {
    auto u = draai({.motorTekst = " ", .niveau = std::nullopt});
    EXPECT_EQ(u.resultaat.tekst, " ");
}

// Each row passes both checks and ends in Geannuleerd. A network error after the stop is reported
// as cancellation, and a cleaner's own Geannuleerd passes through. A stop during the first
// clean-up prevents the retry, so only one call is made.
TEST(ZegwerkKeten, AnnuleringTijdensOpschonen) {
    struct Rij {
        const char* naam;
        std::deque<Stap> stappen;
        bool stopTijdensOpschonen;
        std::size_t opschoonAanroepen;
    };
    const Rij gevallen[] = {
        {"netwerkfout terwijl gestopt", {gooit(HerkenningsFout(Soort::geenNetwerk))}, true, 1},
        {"opschoner meldt annulering", {gooit(Geannuleerd())}, false, 1},
        // The first answer loses numbers; the stop is seen before the retry.
        {"gestopt voor herhaling", {antwoord(schoonMinder)}, true, 1},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        std::stop_source stop;
        auto motor = std::make_shared<ScriptMotor>();
        motor->tekst = acht;
        auto script = std::make_shared<Script>();
        script->stappen = g.stappen;
        if (g.stopTijdensOpschonen) script->tijdens = [&stop] { stop.request_stop(); };
        ZegwerkKeten keten{motor, std::make_shared<ScriptOpschoner>(script, Opschoonniveau::strak),
                           {},    {},
                           true,  KortDictaat::grens};
        int checks = 0;
        EXPECT_THROW(keten.verwerk(
                         opnameVan(1), Stijl::neutraal, [&] { ++checks; }, stop.get_token()),
                     Geannuleerd);
        EXPECT_EQ(checks, 2);
        EXPECT_EQ(script->aanroepen.size(), g.opschoonAanroepen);
    }
}

TEST(ZegwerkKeten, ZonderVoorVersturenZelfdeUitkomst) {
    auto motor = std::make_shared<ScriptMotor>();
    motor->tekst = acht;
    auto script = std::make_shared<Script>();
    script->stappen = {antwoord(schoonMinder), antwoord(schoonAcht)};
    ZegwerkKeten keten{motor, std::make_shared<ScriptOpschoner>(script, Opschoonniveau::strak),
                       {},    {},
                       true,  KortDictaat::grens};
    // With no check, the run matches one with a check: strak loses numbers, licht is asked, and
    // its answer is kept.
    auto r = keten.verwerk(opnameVan(1), Stijl::neutraal);
    EXPECT_EQ(r.tekst, schoonAcht);
    EXPECT_EQ(script->aanroepen.size(), 2u);

    // An empty check counts as none.
    script->stappen = {antwoord(schoonAcht)};
    // A default-constructed VoorVersturen is never invoked, so it behaves as if no check were
    // given.
    EXPECT_EQ(keten.verwerk(opnameVan(1), Stijl::neutraal, ZegwerkKeten::VoorVersturen{}).tekst, schoonAcht);
}

TEST(Tijden, Logregel) {
    struct Rij {
        Tijden tijden;
        std::string regel;
    };
    // Positional fields: opname, transcription, clean-up, skip reason, total. Opname is shown with
    // one decimal and the rest with two, so 2.126 becomes 2,13 and 4.999 becomes 5,00. Decimals
    // use a comma, and unset parts are left out.
    Tijden volledig(12.34, 1.5, 2.126, std::nullopt, 4.999);
    volledig.opschonenHerhaald = "Strak gaf minder getallen, opnieuw op Licht";
    volledig.opschoonVerwerking = "fast";
    volledig.opschoonDienstTijd = 0.75;
    // The tier and the service time appear in parentheses after the clean-up time, each only when
    // set.
    Tijden alleenDienstTijd(1, std::nullopt, 0.5);
    alleenDienstTijd.opschoonDienstTijd = 0.25;
    Tijden alleenTier(1, std::nullopt, 0.5);
    alleenTier.opschoonVerwerking = "flex";
    const Rij gevallen[] = {
        {Tijden(0.04), "Tijden: opname 0,0 s"},
        {Tijden(4.0, 1.5, std::nullopt, "kort dictaat", 1.75),
         "Tijden: opname 4,0 s, upload+transcriptie 1,50 s, opschonen overgeslagen (kort dictaat), totaal "
         "1,75 s"},
        {Tijden(3.0, 1.0, 2.5), "Tijden: opname 3,0 s, upload+transcriptie 1,00 s, opschonen 2,50 s"},
        {volledig,
         "Tijden: opname 12,3 s, upload+transcriptie 1,50 s, opschonen 2,13 s (tier fast, bij dienst "
         "0,75 s), Strak gaf minder getallen, opnieuw op Licht, totaal 5,00 s"},
        {alleenDienstTijd, "Tijden: opname 1,0 s, opschonen 0,50 s (bij dienst 0,25 s)"},
        {alleenTier, "Tijden: opname 1,0 s, opschonen 0,50 s (tier flex)"},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(g.tijden.logregel(), g.regel);

    EXPECT_EQ(Tijden::secondenTekst(3.4, 1), "3,4 s");
    EXPECT_EQ(Tijden::secondenTekst(1.2, 2), "1,20 s");
    // 1234.5 at zero decimals also rounds to the even neighbour, 1234.
    EXPECT_EQ(Tijden::secondenTekst(1234.5, 0), "1234 s");
    EXPECT_EQ(Tijden::secondenTekst(0.125, 2), "0,12 s"); // round half to even, as printf does
}

TEST(Tijden, GelijkheidPerVeld) {
    EXPECT_EQ(Tijden(1.0), Tijden(1.0));
    // Every field takes part in equality: a transcription time of 0.0 differs from none.
    EXPECT_NE(Tijden(1.0), Tijden(1.0, 0.0));
    Tijden a(1.0);
    a.opschonenHerhaald = "x";
    EXPECT_NE(a, Tijden(1.0));
}
