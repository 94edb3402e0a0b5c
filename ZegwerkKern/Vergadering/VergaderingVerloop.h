// The decisions with which the phone app drives a meeting through its two steps: which step a status
// calls for, and how a failure is judged and told to the user.
#pragma once

#include "Vergadering/Vergadering.h"
#include "Vergadering/VergaderingKlant.h"

#include <exception>
#include <optional>
#include <string>

namespace zegwerk {

struct VergaderingVerloop {
    // The step to run, also for a failed one (as its retry).
    static std::optional<VergaderingStap> stap(const VergaderingStatus& status);
    // True while a step waits that has not failed yet.
    static bool wachtOpVerwerking(const VergaderingStatus& status);
    // The task's cancellation, or a URL request that was cancelled.
    static bool isAfgebroken(const std::exception& fout);
    static bool isAfgebroken(const std::exception_ptr& fout);
    static bool wachtOpGebruiker(const VergaderingFout& fout);
    static bool isOnbereikbaar(const VergaderingFout& fout);
    static VergaderingFout fout(const std::exception& fout);
    static VergaderingFout fout(const std::exception_ptr& fout);
    static std::string melding(const VergaderingFout& fout);
};

} // namespace zegwerk
