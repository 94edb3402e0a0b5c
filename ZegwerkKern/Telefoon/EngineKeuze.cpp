/*
 * Translates between the picker's five engine choices and the two settings fields `motor` and
 * `opToestel`. It also gives each choice the localized name, description line, service line and
 * quality, speed and privacy scores that the picker shows. `van` reads a choice from the record
 * and `pasToe` writes one back, so a choice written with `pasToe` reads back unchanged with `van`.
 * `dienst` and `opnameFormaat` answer from the record itself, without a choice in between.
 */
#include "Telefoon/EngineKeuze.h"

#include "Basis/Lokalisatie.h"

namespace zegwerk {

// `uitRauw` matches against these strings through `zoekRauw`, so the two directions stay in step
// only while these strings are unique.
std::string_view rauw(EngineKeuze k) {
    switch (k) {
    case EngineKeuze::wereldwijd:
        return "wereldwijd";
    case EngineKeuze::europa:
        return "europa";
    case EngineKeuze::uitnodiging:
        return "uitnodiging";
    case EngineKeuze::opToestel:
        return "opToestel";
    case EngineKeuze::test:
        return "test";
    }
    // Reached only for a value outside the listed enumerators; it yields an empty view.
    return {};
}

template <> std::optional<EngineKeuze> uitRauw<EngineKeuze>(std::string_view r) {
    return zoekRauw(alleEngineKeuzes, r);
}

std::string EngineIndicatoren::voetnoot() {
    return gelokaliseerd("Gebaseerd op onze eerste tests; we meten dit verder.");
}

// `opToestel` is checked first, so the stored engine is kept but ignored while the flag is on. For
// example, motor `mistral` with `opToestel` true reads as `opToestel`, not `europa`.
EngineKeuze engineKeuze::van(const ZegwerkInstellingen& s) {
    if (s.opToestel) return EngineKeuze::opToestel;
    switch (s.motor) {
    case Motor::openAI:
        return EngineKeuze::wereldwijd;
    case Motor::mistral:
        return EngineKeuze::europa;
    case Motor::test:
        return EngineKeuze::test;
    case Motor::zegwerk:
        return EngineKeuze::uitnodiging;
    }
    // Fallback for an engine value the switch does not list.
    return EngineKeuze::wereldwijd;
}

void engineKeuze::pasToe(EngineKeuze k, ZegwerkInstellingen& s) {
    // Every network choice clears the on-device flag; otherwise `van` would keep returning
    // `opToestel` after the user picked an engine.
    auto zet = [&](Motor m) {
        s.motor = m;
        s.opToestel = false;
    };
    switch (k) {
    case EngineKeuze::wereldwijd:
        zet(Motor::openAI);
        break;
    case EngineKeuze::europa:
        zet(Motor::mistral);
        break;
    case EngineKeuze::uitnodiging:
        zet(Motor::zegwerk);
        break;
    case EngineKeuze::test:
        zet(Motor::test);
        break;
    // `motor` keeps its previous engine. `van` and `dienst` ignore it while the flag is set, and
    // `opnameFormaat` returns wav.
    case EngineKeuze::opToestel:
        s.opToestel = true;
        break;
    }
}

std::string engineKeuze::naam(EngineKeuze k) {
    switch (k) {
    case EngineKeuze::wereldwijd:
        return gelokaliseerd("Wereldwijd");
    case EngineKeuze::europa:
        return gelokaliseerd("EU-modus");
    case EngineKeuze::uitnodiging:
        return gelokaliseerd("Zegwerk-server");
    case EngineKeuze::opToestel:
        return gelokaliseerd("Op je iPhone (offline)");
    case EngineKeuze::test:
        return gelokaliseerd("Testmodus");
    }
    return {};
}

std::string engineKeuze::regel(EngineKeuze k) {
    switch (k) {
    case EngineKeuze::wereldwijd:
        return gelokaliseerd("Beste herkenning en opschoning.");
    case EngineKeuze::europa:
        return gelokaliseerd(
            "Je spraak wordt verwerkt in datacenters in de EU en EFTA. De herkenning kan iets "
            "minder goed zijn.");
    case EngineKeuze::uitnodiging:
        return gelokaliseerd("Met je uitnodiging via de Zegwerk-server, zonder eigen sleutel.");
    case EngineKeuze::opToestel:
        return gelokaliseerd("Werkt zonder internet. Opschonen gebeurt op je iPhone.");
    case EngineKeuze::test:
        return gelokaliseerd(
            "Geen internet en geen sleutel nodig. Je krijgt een testzin met de duur en het niveau "
            "van de opname.");
    }
    return {};
}

std::string engineKeuze::dienstNaam(EngineKeuze k) {
    switch (k) {
    case EngineKeuze::wereldwijd:
        return gelokaliseerd("Via OpenAI (VS), met je eigen sleutel");
    case EngineKeuze::europa:
        return gelokaliseerd("Via Mistral (EU), met je eigen sleutel");
    case EngineKeuze::uitnodiging:
        return gelokaliseerd("Via de Zegwerk-server naar Mistral (EU)");
    case EngineKeuze::opToestel:
        return gelokaliseerd("Spraakherkenning van Apple, op je iPhone");
    case EngineKeuze::test:
        return gelokaliseerd("Voor het testen van de keten");
    }
    return {};
}

// Each score is 1 to `Score::maximum` (3) and is listed in the struct's order: quality, speed,
// privacy. For example, `europa` gives quality 2, speed 3 and privacy 2. The test engine returns
// none, so it shows no scores.
std::optional<EngineIndicatoren> engineKeuze::indicatoren(EngineKeuze k) {
    // Builds one score and localizes its label.
    auto score = [](int w, std::string_view label) {
        return EngineIndicatoren::Score{w, gelokaliseerd(label)};
    };
    switch (k) {
    case EngineKeuze::wereldwijd:
        return EngineIndicatoren{score(3, "Hoog"), score(3, "Hoog"), score(1, "Verwerkt buiten de EU")};
    case EngineKeuze::europa:
        return EngineIndicatoren{score(2, "Iets lager"), score(3, "Hoog"),
                                 score(2, "Verwerkt in de EU en EFTA")};
    case EngineKeuze::uitnodiging:
        return EngineIndicatoren{score(3, "Hoog"), score(3, "Hoog"), score(1, "Verwerkt in de VS of EU")};
    case EngineKeuze::opToestel:
        return EngineIndicatoren{score(1, "Basis"), score(3, "Hoog"), score(3, "Verlaat je iPhone niet")};
    case EngineKeuze::test:
        return std::nullopt;
    }
    return std::nullopt;
}

// On the device there is no upstream service. Otherwise the answer is whatever the record's
// `verwerker()` returns.
std::optional<Aanbieder> dienst(const ZegwerkInstellingen& s) {
    if (s.opToestel) return std::nullopt;
    return s.verwerker();
}

// On-device recording is always wav, whatever engine is stored. Otherwise the format comes from
// the stored engine through `motor::audioFormaat`.
std::optional<AudioFormaat> opnameFormaat(const ZegwerkInstellingen& s) {
    if (s.opToestel) return AudioFormaat::wav;
    return motor::audioFormaat(s.motor);
}

} // namespace zegwerk
