// The processing chain: from a finished recording to the final text of one dictation.
#pragma once

#include "Opslag/Instellingen.h"
#include "Opslag/Stijlen.h"
#include "Verwerking/KortDictaat.h"
#include "Verwerking/Opname.h"
#include "Verwerking/Opschoner.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace zegwerk {

// The run was cancelled. Also what a before-sending check throws when its owner is gone.
class Geannuleerd : public std::exception {
  public:
    const char* what() const noexcept override { return "geannuleerd"; }
};

// Throws Geannuleerd when a stop was requested.
void controleerAnnulering(const std::stop_token& stop);

// The durations of one dictation in seconds, all settable.
struct Tijden {
    double opname = 0;
    std::optional<double> transcriptie;               // upload and recognition
    std::optional<double> opschonen;                  // every clean-up attempt, a retry included
    std::optional<std::string> opschonenOvergeslagen; // why the model clean-up was replaced
    std::optional<std::string> opschonenHerhaald;     // why the clean-up ran twice
    std::optional<std::string> opschoonVerwerking;    // the service tier of the last clean-up answer
    std::optional<double> opschoonDienstTijd;         // the service's own time for it
    std::optional<double> totaal;                     // set by a caller that measures the whole dictation

    explicit Tijden(double opname = 0, std::optional<double> transcriptie = std::nullopt,
                    std::optional<double> opschonen = std::nullopt,
                    std::optional<std::string> opschonenOvergeslagen = std::nullopt,
                    std::optional<double> totaal = std::nullopt);

    // "Tijden: opname 4,0 s, upload+transcriptie 1,50 s, ..."; durations only, never text.
    std::string logregel() const;
    // A duration with a decimal comma: (3.4, 1) gives "3,4 s".
    static std::string secondenTekst(double seconden, int decimalen);

    friend bool operator==(const Tijden&, const Tijden&) = default;
};

struct KetenResultaat {
    std::string tekst; // the final text
    std::string ruw;   // exactly as the engine returned it
    Tijden tijden;
    std::optional<std::string> opschoonProbleem; // why a model clean-up was not used
    TekstMap<int64_t> toepassingen;              // replacements made per term

    friend bool operator==(const KetenResultaat&, const KetenResultaat&) = default;
};

// A value: it reads no settings, stores nothing and deletes no file. `transcriptie` must be set.
struct ZegwerkKeten {
    std::shared_ptr<const TranscriptieMotor> transcriptie;
    std::shared_ptr<const Opschoner> opschoner; // none: no clean-up of any kind
    std::vector<std::string> woorden;
    TekstMap<std::vector<std::string>> vervangingen;
    bool spraakopdrachten = false;
    int kortDictaatGrens = KortDictaat::grens;

    // The caller's last check before audio or text leaves the machine; it throws to refuse.
    using VoorVersturen = std::function<void()>;

    // Blocks until the text is final. Throws HerkenningsFout, Geannuleerd, or what the engine or
    // `voorVersturen` threw. A failed clean-up never fails the run.
    KetenResultaat verwerk(const Opname& opname, Stijl stijl, const VoorVersturen& voorVersturen,
                           std::stop_token stop = {}) const;
    // The same run with no check before sending.
    KetenResultaat verwerk(const Opname& opname, Stijl stijl, std::stop_token stop = {}) const;

  private:
    KetenResultaat voerUit(const Opname& opname, Stijl stijl, const VoorVersturen* voorVersturen,
                           const std::stop_token& stop) const;
};

} // namespace zegwerk
