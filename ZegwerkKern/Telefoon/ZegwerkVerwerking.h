// The phone's processing route: a recording goes to the speech service of the settings or is recognised
// on the phone, and a few failures of the service route fall back to the phone, saying why.
#pragma once

#include "Basis/Rauw.h"
#include "Opslag/Instellingen.h"
#include "Verwerking/Opname.h"
#include "Verwerking/Opschoner.h"
#include "Verwerking/ZegwerkKeten.h"

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace zegwerk {

enum class OfflineReden { gekozen, geenInternet, netwerkFout, fairUse };
inline constexpr std::array<OfflineReden, 4> alleOfflineRedenen{
    OfflineReden::gekozen, OfflineReden::geenInternet, OfflineReden::netwerkFout, OfflineReden::fairUse};
std::string_view rauw(OfflineReden r);
template <> std::optional<OfflineReden> uitRauw<OfflineReden>(std::string_view r);
namespace offlineReden {
std::string omschrijving(OfflineReden r);
}

struct Verwerkingsroute {
    enum class Soort { opToestel, dienst };
    Soort soort = Soort::dienst;
    std::optional<OfflineReden> reden; // only on the phone

    static Verwerkingsroute opToestel(OfflineReden r) { return {Soort::opToestel, r}; }
    static Verwerkingsroute dienst() { return {Soort::dienst, std::nullopt}; }
    friend bool operator==(const Verwerkingsroute&, const Verwerkingsroute&) = default;
};

struct VerwerkUitkomst {
    KetenResultaat resultaat;
    std::optional<OfflineReden> offline; // none when the service did the work
    friend bool operator==(const VerwerkUitkomst&, const VerwerkUitkomst&) = default;
};

namespace OfflineRoutering {
Verwerkingsroute route(const ZegwerkInstellingen& s, bool online);
// Why this failure of the service route falls back to the phone; none when it does not.
std::optional<OfflineReden> offlineReden(const std::exception_ptr& fout, const ZegwerkInstellingen& s);
bool valTerug(const std::exception_ptr& fout, const ZegwerkInstellingen& s);
} // namespace OfflineRoutering

namespace zegwerkKeten {
// The chain around the phone's own recogniser; it keeps the cleaner only with clean-up on, whatever
// the engine setting says.
ZegwerkKeten opToestel(std::shared_ptr<const TranscriptieMotor> herkenner, const ZegwerkInstellingen& s,
                       std::shared_ptr<const Opschoner> opschoner);
} // namespace zegwerkKeten

namespace ZegwerkVerwerking {
// Builds the service chain; what it throws (a missing key or token) is a failure of the service route.
using DienstKeten = std::function<ZegwerkKeten()>;

// Blocks until the text is final. A cancellation, a failure with `alleenZonderInternet` and a failure
// without a reason to fall back are thrown as they are; an error of the phone's chain is thrown unchanged.
VerwerkUitkomst verwerk(const Opname& opname, Stijl stijl, const ZegwerkInstellingen& instellingen,
                        bool online, const DienstKeten& dienst,
                        std::shared_ptr<const TranscriptieMotor> opToestel,
                        std::shared_ptr<const Opschoner> opToestelOpschoner, bool alleenZonderInternet,
                        const ZegwerkKeten::VoorVersturen& voorVersturen, std::stop_token stop = {});
} // namespace ZegwerkVerwerking

} // namespace zegwerk
