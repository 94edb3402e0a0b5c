// The phone's engine picker: one choice read from and written into the settings record, with the
// texts and scores the picker shows, and what the record says about where a dictation goes.
#pragma once

#include "Basis/Rauw.h"
#include "Opslag/Instellingen.h"
#include "Verwerking/Opname.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zegwerk {

enum class EngineKeuze { wereldwijd, europa, uitnodiging, opToestel, test };
inline constexpr std::array<EngineKeuze, 5> alleEngineKeuzes{EngineKeuze::wereldwijd, EngineKeuze::europa,
                                                             EngineKeuze::uitnodiging, EngineKeuze::opToestel,
                                                             EngineKeuze::test};
std::string_view rauw(EngineKeuze k);
template <> std::optional<EngineKeuze> uitRauw<EngineKeuze>(std::string_view r);

struct EngineIndicatoren {
    struct Score {
        static constexpr int maximum = 3;
        int waarde = 1;
        std::string label;
        friend bool operator==(const Score&, const Score&) = default;
    };
    Score kwaliteit;
    Score snelheid;
    Score privacy;
    friend bool operator==(const EngineIndicatoren&, const EngineIndicatoren&) = default;

    static std::string voetnoot();
};

namespace engineKeuze {
// The on-device switch wins over the engine; the relay's service plays no part.
EngineKeuze van(const ZegwerkInstellingen& s);
// Writes only `motor` and `opToestel`.
void pasToe(EngineKeuze k, ZegwerkInstellingen& s);
std::string naam(EngineKeuze k);
std::string regel(EngineKeuze k);
std::string dienstNaam(EngineKeuze k);
// None for the test engine.
std::optional<EngineIndicatoren> indicatoren(EngineKeuze k);
} // namespace engineKeuze

// The upstream service that hears a dictation's audio under these settings; none on the device or
// for the test engine.
std::optional<Aanbieder> dienst(const ZegwerkInstellingen& s);
// The format the phone records in; none for the test engine, which needs no file.
std::optional<AudioFormaat> opnameFormaat(const ZegwerkInstellingen& s);

} // namespace zegwerk
