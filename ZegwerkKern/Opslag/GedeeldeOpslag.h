// The typed store of every persistent record that is not a secret, over one defaults store: the desktop's
// own, or the app group's that the phone app and its keyboard share. No other code spells its keys.
// Also keeps the log book of the newest 200 lines. Every read-modify-write runs as one step of the
// defaults store, so two processes writing at once lose nothing.
#pragma once

#include "Basis/Json.h"
#include "Basis/Rauw.h"
#include "Basis/Tijd.h"
#include "Basis/Uuid.h"
#include "Opslag/Berichten.h"
#include "Opslag/Instellingen.h"
#include "Opslag/Sneltoets.h"
#include "Opslag/StandaardOpslag.h"
#include "Opslag/Stijlen.h"
#include "Opslag/TelefoonWaarden.h"
#include "Opslag/Toestemming.h"
#include "Verwerking/DictaatDiagnose.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk {

// One line of the log book. It carries states, lengths, counts and durations, never dictated text.
struct LogRegel {
    enum class Bron { app, toetsenbord };
    static constexpr std::size_t maximum = 200;

    Uuid id;
    Datum tijd;
    Bron bron = Bron::app;
    std::string tekst;

    Json naarJson() const;
    static std::optional<LogRegel> uitJson(const Json& j);
    friend bool operator==(const LogRegel&, const LogRegel&) = default;
};

inline constexpr std::array<LogRegel::Bron, 2> alleLogBronnen{LogRegel::Bron::app,
                                                              LogRegel::Bron::toetsenbord};
std::string_view rauw(LogRegel::Bron b);
template <> std::optional<LogRegel::Bron> uitRauw<LogRegel::Bron>(std::string_view r);

// A handle on the store; copies share the same defaults store.
class GedeeldeOpslag {
  public:
    explicit GedeeldeOpslag(std::shared_ptr<StandaardOpslag> defaults);
    // The app group's store; none when its file has no place.
    static std::optional<GedeeldeOpslag> appGroup();

    const std::shared_ptr<StandaardOpslag>& defaults() const { return defaults_; }

    // Hears of every write the defaults store could not make (full disk, read-only folder, a store at its
    // cap, a store file it cannot read), with what was being written ("instellingen", "logregel") and why,
    // never a value. Copies of the handle share it.
    using Schrijffout = std::function<void(std::string_view wat, Bewaard uitkomst)>;
    void bijSchrijffout(Schrijffout haak);

    // Records. A record that is missing or does not read gives its default and stays stored until the
    // next write replaces it.
    ZegwerkInstellingen instellingen() const;
    // Each write gives false when the store could not make it (and tells the hook above).
    Bewaard schrijfInstellingen(const ZegwerkInstellingen& instellingen);
    std::optional<CloudToestemming> cloudToestemming() const;
    // None removes the consent (revoking it).
    Bewaard schrijfCloudToestemming(const std::optional<CloudToestemming>& toestemming);
    std::optional<DictaatDiagnose> laatsteDiagnose() const;
    Bewaard schrijfDiagnose(const DictaatDiagnose& diagnose);
    SessieStatus status() const;
    void schrijfStatus(const SessieStatus& status);
    OpdrachtWachtrij wachtrij() const;
    void voegToe(const Opdracht& opdracht);
    VoorvertoningTelling voorvertoningTelling() const;
    void tel(VoorvertoningTelling::Gebeurtenis gebeurtenis);

    // The log book, oldest line first; empty when it does not read as a whole.
    std::vector<LogRegel> logboek() const;
    // Appends the line and keeps the newest LogRegel::maximum.
    Bewaard log(const LogRegel& regel);
    // Appends the lines in order in one step, as if logged one by one.
    Bewaard log(const std::vector<LogRegel>& regels);
    void wisLogboek();

    // The desktop's own settings, under the keys it has always used: the hold key and toggle shortcut
    // ("mac.instellingen", JSON), the switches "mac.klembordHerstellen" and "mac.toonBalk" and the update
    // component's "updates.automatischZoeken" (each true unless a Boolean false is stored), and the
    // moment of its last automatic check ("updates.laatsteControle", seconds since 1970). Writes tell the
    // hook above as "bureaublad", "klembordHerstellen", "toonBalk" and "automatischZoeken".
    // `zonderHoudtoets` is the hold key when none is stored that reads.
    BureaubladInstellingen bureaubladInstellingen(HoudToets zonderHoudtoets) const;
    Bewaard schrijfBureaubladInstellingen(const BureaubladInstellingen& instellingen);
    bool klembordHerstellen() const;
    Bewaard schrijfKlembordHerstellen(bool aan);
    bool toonBalk() const;
    Bewaard schrijfToonBalk(bool aan);
    bool automatischZoeken() const;
    Bewaard schrijfAutomatischZoeken(bool aan);
    std::optional<Datum> laatsteUpdateControle() const;
    void schrijfLaatsteUpdateControle(Datum moment);

    // Moments and counters. A stored moment of 0 or earlier reads as none.
    std::optional<Datum> hartslag() const;
    void schrijfHartslag(Datum moment);
    void wisHartslag();
    std::optional<Datum> toetsenbordGezien() const;
    void meldToetsenbordGezien(Datum moment);
    // Counts up to 6 and then stays.
    int64_t aantalDictaten() const;
    void telDictaat();
    std::optional<Stijl> toetsenbordStijl() const;
    void schrijfToetsenbordStijl(std::optional<Stijl> stijl);
    // Removes a leftover result; true when there was one.
    bool wisOudResultaat();

    // Learned word-list pairs, one key per pair, read oldest first into a bounded queue.
    LeerWachtrij leerWachtrij() const;
    // Stores the correction as a pair unless the queue refuses it.
    bool bevestig(const Verbetering& verbetering, Datum nu);
    void wisLeerParen(const std::vector<Uuid>& ids);

    // One-time migrations: each runs once per store and reports whether it changed something.
    bool migreerRuisonderdrukkingUit();
    bool migreerAbcIngebouwd();
    // Runs `wisSleutels` first; when it throws, the exception passes on and the migration stays due.
    bool migreerEigenSleutelsNaarZegwerk(const std::function<void()>& wisSleutels);

  private:
    Bewaard gemeld(Bewaard uitkomst, std::string_view wat) const;

    std::shared_ptr<StandaardOpslag> defaults_;
    std::shared_ptr<Schrijffout> schrijffout_ = std::make_shared<Schrijffout>();
};

} // namespace zegwerk
