// The keyboard models of the desktop: modifier flags, the hold key and the state machine that turns its
// events into begin/end/cancel, the toggle shortcut, the desktop-only settings and the login item.
// Key codes and flag bits are the macOS virtual ones; the Linux input layer translates into them.
#pragma once

#include "Basis/Json.h"
#include "Basis/Rauw.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zegwerk {

// The modifier flags of a keyboard event, in the bit positions of the system's event flags.
struct ToetsVlaggen {
    uint64_t rauw = 0;

    static constexpr uint64_t shift = 0x20000;
    static constexpr uint64_t control = 0x40000;
    static constexpr uint64_t option = 0x80000;
    static constexpr uint64_t command = 0x100000;
    static constexpr uint64_t fn = 0x800000;
    // Device-specific bits: which side's key is down.
    static constexpr uint64_t linkerCommand = 0x8;
    static constexpr uint64_t rechterCommand = 0x10;
    static constexpr uint64_t linkerOption = 0x20;
    static constexpr uint64_t rechterOption = 0x40;
    static constexpr uint64_t modificaties = shift | control | option | command;

    constexpr ToetsVlaggen() = default;
    constexpr explicit ToetsVlaggen(uint64_t r) : rauw(r) {}

    // True when any of the given bits is set.
    constexpr bool heeftEen(uint64_t bits) const { return (rauw & bits) != 0; }
    constexpr bool heeft(uint64_t bits) const { return (rauw & bits) == bits; }

    friend constexpr bool operator==(ToetsVlaggen, ToetsVlaggen) = default;
};

enum class HoudToets { fn, rechterOption, rechterCommand, uit };
inline constexpr std::array<HoudToets, 4> alleHoudToetsen{HoudToets::fn, HoudToets::rechterOption,
                                                          HoudToets::rechterCommand, HoudToets::uit};
std::string_view rauw(HoudToets t);
template <> std::optional<HoudToets> uitRauw<HoudToets>(std::string_view r);

namespace houdToets {
std::string omschrijving(HoudToets t);
// The key's virtual key code; none for `uit`.
std::optional<uint16_t> toetscode(HoudToets t);
// Whether the event's flags show the hold key down (for the right-hand keys: that side's bit only).
bool isIngedrukt(HoudToets t, ToetsVlaggen vlaggen);
// Whether a modifier other than the hold key itself is down.
bool andereModificaties(HoudToets t, ToetsVlaggen vlaggen);
} // namespace houdToets

// Turns the hold key's events into begin, end and cancel. It keeps no timer and reads no clock: the
// owner passes every event, a safety poll, and the time from one clock that only moves forward.
struct HoudToetsHerkenner {
    enum class Actie { begin, einde, annuleer };

    // A hold shorter than this is a cancel, not an end.
    static constexpr double minimaleDuur = 0.3;

    HoudToets toets = HoudToets::fn;
    std::optional<double> ingedruktSinds;
    // This press is ignored until the key has been released.
    bool genegeerd = false;
    // Safety polls in a row that found the key released while a hold was running.
    int losGezien = 0;

    explicit HoudToetsHerkenner(HoudToets t) : toets(t) {}

    bool houdtVast() const { return ingedruktSinds.has_value(); }

    // A flags-changed event of the key with `toetscode`.
    std::optional<Actie> modificatie(uint16_t toetscode, ToetsVlaggen vlaggen, double tijd);
    // Another key went down.
    std::optional<Actie> toetsOmlaag();
    // The safety poll with the flags as they are now.
    std::optional<Actie> controleer(ToetsVlaggen huidigeVlaggen, double tijd);
    void herstel();

    friend bool operator==(const HoudToetsHerkenner&, const HoudToetsHerkenner&) = default;

  private:
    Actie uitkomst(double tijd) const;
    bool nogVast(ToetsVlaggen vlaggen) const;
};

// The toggle shortcut.
struct Toetscombinatie {
    struct Modificaties {
        int64_t rauw = 0;
        static constexpr int64_t control = 1;
        static constexpr int64_t option = 2;
        static constexpr int64_t shift = 4;
        static constexpr int64_t command = 8;

        constexpr Modificaties() = default;
        constexpr explicit Modificaties(int64_t r) : rauw(r) {}
        constexpr bool heeft(int64_t bit) const { return (rauw & bit) == bit; }
        friend constexpr bool operator==(Modificaties, Modificaties) = default;
    };

    uint32_t toetscode = 0;
    Modificaties modificaties;
    std::string label;

    // Control, Option or Command is held (Shift alone is not enough) and there is a label.
    bool isGeldig() const;
    // The modifier symbols in the order ⌃ ⌥ ⇧ ⌘, then the label.
    std::string weergave() const;
    // The modifier mask of the hot-key registration.
    uint32_t carbonModificaties() const;
    Json naarJson() const;
    // All three keys are required.
    static std::optional<Toetscombinatie> uitJson(const Json& j);

    friend bool operator==(const Toetscombinatie&, const Toetscombinatie&) = default;
};

namespace toetscombinatie {
// The printable name of a key from the characters it types (if any) and its key code. (A free function:
// the record's field already carries the name `label`.)
std::string label(const std::optional<std::string>& tekens, uint32_t toetscode);
} // namespace toetscombinatie

// The desktop-only settings, stored under "mac.instellingen".
struct BureaubladInstellingen {
    HoudToets houdToets = HoudToets::fn;
    std::optional<Toetscombinatie> wisselSneltoets;

    static BureaubladInstellingen standaard() { return {}; }

    Json naarJson() const;
    // Fails only when the document is no object; each key falls back to its default on its own.
    static std::optional<BureaubladInstellingen> uitJson(const Json& j);

    friend bool operator==(const BureaubladInstellingen&, const BureaubladInstellingen&) = default;
};

// The state of the application's login item.
enum class InlogStand { uit, aan, wachtOpGoedkeuring };

namespace inlogStand {
enum class Actie { registreer, afmelden, niets };
// Whether a switch for the login item shows as on.
bool schakelaarAan(InlogStand s);
Actie actie(InlogStand s, bool gewenst);
} // namespace inlogStand

} // namespace zegwerk
