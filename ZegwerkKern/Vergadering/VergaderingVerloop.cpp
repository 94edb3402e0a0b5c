/*
 * Turns a meeting status and errors from the processing chain into the decisions the app acts on:
 * the next step to run, whether it is still waiting, whether work was cancelled or needs the user,
 * and what message to show. Exceptions of any kind are reduced to a VergaderingFout, with unknown
 * ones becoming a service error for `opnameMislukt`, so `melding` always has a VergaderingFout to
 * describe.
 */
#include "Vergadering/VergaderingVerloop.h"

#include "Basis/Lokalisatie.h"
#include "Verwerking/ZegwerkKeten.h"

namespace zegwerk {

using G = HerkenningsFout::Geval;

std::optional<VergaderingStap> VergaderingVerloop::stap(const VergaderingStatus& status) {
    // Recorded leads to transcription and a finished transcript leads to the report; a finished
    // meeting needs nothing, and a failed one repeats the step it failed at.
    switch (status.geval()) {
    case VergaderingStatus::Geval::opgenomen:
        return VergaderingStap::transcriptie;
    case VergaderingStatus::Geval::transcriptieKlaar:
        return VergaderingStap::verslag;
    case VergaderingStatus::Geval::klaar:
        return std::nullopt;
    case VergaderingStatus::Geval::mislukt:
        return status.stap();
    }
    // Reached only for a value outside the listed cases.
    return std::nullopt;
}

bool VergaderingVerloop::wachtOpVerwerking(const VergaderingStatus& status) {
    return status.geval() == VergaderingStatus::Geval::opgenomen ||
           status.geval() == VergaderingStatus::Geval::transcriptieKlaar;
}

bool VergaderingVerloop::isAfgebroken(const std::exception& fout) {
    // Only the task's own cancellation or a cancelled URL request counts; every other error is a
    // real failure.
    if (dynamic_cast<const Geannuleerd*>(&fout)) return true;
    if (auto* u = dynamic_cast<const UrlFout*>(&fout)) return u->code() == UrlFout::Code::cancelled;
    return false;
}

bool VergaderingVerloop::isAfgebroken(const std::exception_ptr& fout) {
    // The pointer is rethrown so its type can be checked. Null, or an object not derived from
    // std::exception, counts as not cancelled.
    if (!fout) return false;
    try {
        std::rethrow_exception(fout);
    } catch (const std::exception& e) {
        return isAfgebroken(e);
    } catch (...) {
        return false;
    }
}

bool VergaderingVerloop::wachtOpGebruiker(const VergaderingFout& fout) {
    // Only a missing permission waits on the user; every other recognition error and every
    // non-recognition error does not.
    return fout.herkenningsFout() && fout.herkenningsFout()->geval() == G::geenToestemming;
}

bool VergaderingVerloop::isOnbereikbaar(const VergaderingFout& fout) {
    // Whole errors are compared, so only service errors wrapping exactly these two cases count as
    // unreachable.
    return fout == VergaderingFout::dienst(HerkenningsFout(G::geenNetwerk)) ||
           fout == VergaderingFout::dienst(HerkenningsFout(G::serverNietBereikbaar));
}

VergaderingFout VergaderingVerloop::fout(const std::exception& fout) {
    // An error that is already a VergaderingFout is returned unchanged, a recognition error is
    // wrapped as a service error, and anything else becomes `opnameMislukt`.
    if (auto* v = dynamic_cast<const VergaderingFout*>(&fout)) return *v;
    if (auto* h = dynamic_cast<const HerkenningsFout*>(&fout)) return VergaderingFout::dienst(*h);
    return VergaderingFout::dienst(HerkenningsFout(G::opnameMislukt));
}

VergaderingFout VergaderingVerloop::fout(const std::exception_ptr& f) {
    if (f) {
        try {
            std::rethrow_exception(f);
        } catch (const std::exception& e) {
            return fout(e);
        } catch (...) {
        }
    }
    // Also the result for a null pointer or a thrown object that is not a std::exception.
    return VergaderingFout::dienst(HerkenningsFout(G::opnameMislukt));
}

std::string VergaderingVerloop::melding(const VergaderingFout& fout) {
    const auto& h = fout.herkenningsFout();
    // An error without a recognition error gets a generic server message.
    if (!h) return gelokaliseerd("Onverwacht antwoord van de Zegwerk-server. Probeer het opnieuw.");
    switch (h->geval()) {
    case G::geenAudio:
    case G::opnameMislukt:
    case G::opnameOnderbroken:
    case G::dictaatTeLang:
    case G::audioOngeldig:
        // All audio-side failures share one message; every other case uses the recognition error's
        // own text.
        return gelokaliseerd("Deze opname kon niet worden verwerkt.");
    default:
        return h->melding();
    }
}

} // namespace zegwerk
