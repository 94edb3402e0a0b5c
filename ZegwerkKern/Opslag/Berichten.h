// The small records through which the phone app and its keyboard talk: commands from the keyboard,
// the app's session status and dictation results. Their JSON goes through BerichtCodec
// (Opslag/BerichtCodec.h).
#pragma once

#include "Basis/Json.h"
#include "Basis/Rauw.h"
#include "Basis/Tijd.h"
#include "Basis/Uuid.h"
#include "Opslag/Stijlen.h"
#include "Opslag/TelefoonWaarden.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zegwerk {

// One command from the keyboard to the app.
struct Opdracht {
    enum class Soort { start, stop, sessieStoppen, maakKorter, kortGezegd };

    Uuid id;
    Soort soort = Soort::start;
    Uuid zegwerkId; // the dictation the command is about
    Datum tijd;
    std::optional<Stijl> stijl;

    Json naarJson() const;
    static std::optional<Opdracht> uitJson(const Json& j);
    friend bool operator==(const Opdracht&, const Opdracht&) = default;
};

inline constexpr std::array<Opdracht::Soort, 5> alleOpdrachtSoorten{
    Opdracht::Soort::start, Opdracht::Soort::stop, Opdracht::Soort::sessieStoppen,
    Opdracht::Soort::maakKorter, Opdracht::Soort::kortGezegd};
std::string_view rauw(Opdracht::Soort s);
template <> std::optional<Opdracht::Soort> uitRauw<Opdracht::Soort>(std::string_view r);

// The outcome of one dictation, from the app to the keyboard.
struct Resultaat {
    Uuid zegwerkId;
    std::string tekst;
    Datum tijd;
    std::optional<std::string> fout;
    bool offline = false;
    bool bekijken = false;

    Json naarJson() const;
    static std::optional<Resultaat> uitJson(const Json& j);
    friend bool operator==(const Resultaat&, const Resultaat&) = default;
};

// The session state the app publishes.
struct SessieStatus {
    Toestand toestand = Toestand::geenSessie;
    std::optional<Uuid> zegwerkId;
    std::optional<Datum> sessieStart;
    Datum bijgewerkt;
    std::optional<Datum> sluitOm;

    // No session at all, written long ago (0001-01-01 00:00 UTC).
    static const SessieStatus& geen();

    Json naarJson() const;
    static std::optional<SessieStatus> uitJson(const Json& j);
    friend bool operator==(const SessieStatus&, const SessieStatus&) = default;
};

// The keyboard's commands, oldest first; at most the newest 20 are kept when adding.
struct OpdrachtWachtrij {
    static constexpr std::size_t maximum = 20;

    std::vector<Opdracht> opdrachten;

    void voegToe(const Opdracht& opdracht);
    // Commands not handled yet and given at or after `vanaf`, earliest first.
    std::vector<Opdracht> nieuw(const std::set<Uuid>& verwerkt, Datum vanaf) const;

    Json naarJson() const;
    static std::optional<OpdrachtWachtrij> uitJson(const Json& j);
    friend bool operator==(const OpdrachtWachtrij&, const OpdrachtWachtrij&) = default;
};

} // namespace zegwerk
