// Feedback reports to the relay server: a category, an optional comment and a few technical facts
// (platform, build, system, engine mode, error code and processing time of the last dictation). A report
// never carries dictated text, the word list or a credential.
#pragma once

#include "Basis/Json.h"
#include "Basis/Rauw.h"
#include "Verwerking/HTTPTransport.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace zegwerk {

class ZegwerkInstellingen;
struct DictaatDiagnose;

enum class FeedbackCategorie { tekst, traag, top, anders };
inline constexpr std::array<FeedbackCategorie, 4> alleFeedbackCategorieen{
    FeedbackCategorie::tekst, FeedbackCategorie::traag, FeedbackCategorie::top, FeedbackCategorie::anders};
std::string_view rauw(FeedbackCategorie c);
template <> std::optional<FeedbackCategorie> uitRauw<FeedbackCategorie>(std::string_view r);
// The localised title shown in the forms.
std::string naam(FeedbackCategorie c);

enum class FeedbackPlatform { toetsenbord, app, mac };
inline constexpr std::array<FeedbackPlatform, 3> alleFeedbackPlatforms{
    FeedbackPlatform::toetsenbord, FeedbackPlatform::app, FeedbackPlatform::mac};
std::string_view rauw(FeedbackPlatform p); // "ios-keyboard", "ios-app", "mac"
template <> std::optional<FeedbackPlatform> uitRauw<FeedbackPlatform>(std::string_view r);

struct FeedbackMelding {
    // The longest comment a form accepts, in Unicode scalars after cleaning.
    static constexpr std::size_t maxTekst = 2000;
    static constexpr std::size_t maxKort = 40; // build and system text
    static constexpr std::size_t maxModus = 32;
    static constexpr std::size_t maxFoutcode = 64;
    static constexpr int64_t maxVerwerkingsMs = 3'600'000;

    FeedbackCategorie categorie = FeedbackCategorie::anders;
    std::optional<std::string> tekst; // never for the keyboard
    std::string build;
    std::string os;
    FeedbackPlatform platform = FeedbackPlatform::mac;
    std::optional<std::string> modus;
    std::optional<std::string> foutcode;
    std::optional<int64_t> verwerkingsMs;

    // Builds a report without failing: a field that does not pass its check is left out, or reads "?"
    // for build and system. `instellingen` and `diagnose` may be null.
    FeedbackMelding(FeedbackCategorie categorie, std::optional<std::string_view> tekst,
                    FeedbackPlatform platform, const ZegwerkInstellingen* instellingen,
                    const DictaatDiagnose* diagnose, std::string_view build, std::string_view os);

    // "1.4 (27)" from the application's short version and build number, "?" for one that is missing.
    static std::string huidigeBuild(std::optional<std::string_view> korteVersie,
                                    std::optional<std::string_view> buildnummer);
    // The running system: the distribution and the kernel version, e.g. "Debian GNU/Linux 12 6.1.0".
    static std::string huidigOS();
    // The same from the text of os-release and the kernel release as uname gives it.
    static std::string linuxOS(std::string_view osRelease, std::string_view kernelRelease);

    // The comment cleaned (line breaks unified, tabs as spaces, other control characters dropped,
    // trimmed); none when nothing remains. Not shortened.
    static std::optional<std::string> schoon(std::string_view tekst);
    // Unicode scalars of the cleaned comment, 0 for none.
    static std::size_t lengte(std::string_view tekst);
    static bool isTeLang(std::string_view tekst);

    // Keys in sorted order, absent fields left out.
    Json naarJson() const;

    friend bool operator==(const FeedbackMelding&, const FeedbackMelding&) = default;
};

class FeedbackFout : public std::exception {
  public:
    enum class Geval { geweigerd, geenVerbinding, teVaak };

    static FeedbackFout geweigerd(int64_t status) { return FeedbackFout(Geval::geweigerd, status); }
    static FeedbackFout geenVerbinding() { return FeedbackFout(Geval::geenVerbinding, 0); }
    static FeedbackFout teVaak() { return FeedbackFout(Geval::teVaak, 0); }

    Geval geval() const { return geval_; }
    std::optional<int64_t> status() const {
        return geval_ == Geval::geweigerd ? std::optional<int64_t>(status_) : std::nullopt;
    }
    std::string melding() const;
    const char* what() const noexcept override;

    friend bool operator==(const FeedbackFout& a, const FeedbackFout& b) {
        return a.geval_ == b.geval_ && a.status_ == b.status_;
    }

  private:
    FeedbackFout(Geval g, int64_t status) : geval_(g), status_(status) {}
    Geval geval_;
    int64_t status_;
};

namespace FeedbackVersturen {

inline constexpr double timeout = 10;

// The relay server's base address with "feedback" appended.
const std::string& adres();
// POST with the report as JSON; only a "Content-Type" header: no credential, no provider.
HTTPVerzoek verzoek(const FeedbackMelding& melding);
// Returns on a 2xx answer. Throws FeedbackFout: `teVaak` for 429, `geweigerd` for any other status,
// `geenVerbinding` when no answer came; and UrlFout `cancelled` when the send was cancelled.
void verstuur(const FeedbackMelding& melding, HTTPTransport& transport, std::stop_token stop = {});

} // namespace FeedbackVersturen

// The texts of the feedback forms, localised.
namespace FeedbackTekst {
std::string titel();
std::string vraag();
std::string toelichting();
std::string verstuur();
std::string bezig();
std::string verstuurd();
std::string sluiten();
std::string uitlegToetsenbord();
std::string uitlegApp();
std::string meerKwijt();
std::string geenVolledigeToegang();
} // namespace FeedbackTekst

} // namespace zegwerk
