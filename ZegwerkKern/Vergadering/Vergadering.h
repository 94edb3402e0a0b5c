// One meeting as a value: the transcript in segments, the names the user gave to speakers, the report,
// the recording's length and where its processing stands; with the JSON forms the phone app stores and
// the relay server speaks.
#pragma once

#include "Basis/Json.h"
#include "Vergadering/Codeerfout.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk {

// One stretch of speech of one speaker. "onbekend" marks an unidentified speaker, "spreker_<n>" a
// numbered one; any other id is shown as it is.
struct Segment {
    std::string spreker;
    double start = 0; // seconds from the start of the recording (or of its chunk)
    double eind = 0;
    std::string tekst;

    Json naarJson() const;
    static Segment lees(const Json& j, const vergaderjson::Pad& pad = {});

    friend bool operator==(const Segment&, const Segment&) = default;
};

struct Actie {
    std::optional<std::string> wie; // a speaker id or a name
    std::string wat;
    std::optional<std::string> wanneer; // free text

    Json naarJson() const;
    static Actie lees(const Json& j, const vergaderjson::Pad& pad = {});

    friend bool operator==(const Actie&, const Actie&) = default;
};

struct Verslag {
    std::string samenvatting;
    std::vector<std::string> besluiten;
    std::vector<Actie> acties;

    Json naarJson() const;
    static Verslag lees(const Json& j, const vergaderjson::Pad& pad = {});
    // Non-throwing form for the records codec.
    static std::optional<Verslag> uitJson(const Json& j);

    friend bool operator==(const Verslag&, const Verslag&) = default;
};

enum class VergaderingStap { transcriptie, verslag };

std::string_view rauw(VergaderingStap s);
// Exactly "transcriptie" or "verslag".
std::optional<VergaderingStap> stapUitRauw(std::string_view r);

class VergaderingStatus {
  public:
    enum class Geval { mislukt, opgenomen, transcriptieKlaar, klaar };

    static VergaderingStatus mislukt(VergaderingStap stap) { return {Geval::mislukt, stap}; }
    static VergaderingStatus opgenomen() { return {Geval::opgenomen, {}}; }
    static VergaderingStatus transcriptieKlaar() { return {Geval::transcriptieKlaar, {}}; }
    static VergaderingStatus klaar() { return {Geval::klaar, {}}; }

    Geval geval() const { return geval_; }
    // The failed step; only for `mislukt`.
    std::optional<VergaderingStap> stap() const { return stap_; }

    Json naarJson() const;
    static VergaderingStatus lees(const Json& j, const vergaderjson::Pad& pad = {});

    friend bool operator==(const VergaderingStatus&, const VergaderingStatus&) = default;

  private:
    VergaderingStatus(Geval g, std::optional<VergaderingStap> s) : geval_(g), stap_(s) {}
    Geval geval_;
    std::optional<VergaderingStap> stap_;
};

// The two limits of a meeting recording, in seconds; the phone app's recorder applies them.
struct VergaderingGrenzen {
    static constexpr double maxDuur = 7200.0;
    static constexpr double waarschuwing = 6600.0;
};

class Vergadering {
  public:
    // One paragraph of the transcript for display: consecutive non-blank segments of one speaker.
    struct Alinea {
        std::string spreker;
        double start = 0;
        std::string tekst;
        friend bool operator==(const Alinea&, const Alinea&) = default;
    };

    Vergadering() = default;

    const std::vector<Segment>& segmenten() const { return segmenten_; }
    const std::map<std::string, std::string>& sprekers() const { return sprekers_; }
    const std::optional<Verslag>& verslag() const { return verslag_; }
    double duur() const { return duur_; }
    const VergaderingStatus& status() const { return status_; }

    void transcriptieKlaar(std::vector<Segment> segmenten, double duur);
    void verslagKlaar(Verslag verslag);
    void mislukt(VergaderingStap stap);
    // Back to the status from which a failed step starts again; any other status stays.
    void opnieuw();

    // Distinct speaker ids in order of first appearance.
    std::vector<std::string> sprekerIds() const;
    std::string naam(std::string_view id) const;
    std::optional<std::string> eersteUitspraak(std::string_view id) const;
    // A blank name removes the given name, so the speaker falls back to its default.
    void hernoem(std::string_view id, std::string_view naam);
    std::vector<Alinea> alineas() const;
    // The time stamp of a moment, with hours exactly when the meeting lasts an hour or more.
    std::string tijd(double seconden) const;

    // The plain-text export: the report under its headings and, when asked, the transcript.
    std::string alsTekst(bool metTranscript) const;

    Json naarJson() const;
    static Vergadering lees(const Json& j, const vergaderjson::Pad& pad = {});
    static std::optional<Vergadering> uitJson(const Json& j);

    friend bool operator==(const Vergadering&, const Vergadering&) = default;

  private:
    std::vector<Segment> segmenten_;
    std::map<std::string, std::string> sprekers_;
    std::optional<Verslag> verslag_;
    double duur_ = 0;
    VergaderingStatus status_ = VergaderingStatus::opgenomen();
};

// "%02d:%02d" (all whole minutes) or "%d:%02d:%02d"; the seconds are cut toward zero, below zero is 0.
std::string tijdstempel(double seconden, bool metUren);

// The fixed user-visible texts of the meeting views and exports, localised.
namespace VergaderingTekst {
std::string onbekend();
std::string spreker(int64_t nummer);
std::string samenvatting();
std::string besluiten();
std::string actiepunten();
std::string transcript();
std::string nogNiemand();
} // namespace VergaderingTekst

} // namespace zegwerk
