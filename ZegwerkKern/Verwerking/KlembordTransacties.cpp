/*
 * An in-memory clipboard behind one mutex, where each write, restore or outside change moves the
 * change count that KlembordTransacties compares to decide whether restoring is still allowed.
 */
#include "Verwerking/KlembordTransacties.h"

namespace zegwerk {

int64_t GeheugenKlembord::wijzigingsteller() const {
    std::lock_guard l(slot_);
    return teller_;
}

KlembordInhoud GeheugenKlembord::momentopname() {
    std::lock_guard l(slot_);
    return inhoud_;
}

int64_t GeheugenKlembord::schrijf(const std::string& tekst) {
    std::lock_guard l(slot_);
    inhoud_.items = {{tekstSoort, tekst}};
    // The count after this write lets the caller later tell whether anyone else wrote since.
    return ++teller_;
}

void GeheugenKlembord::herstel(const KlembordInhoud& opname) {
    std::lock_guard l(slot_);
    inhoud_ = opname;
    ++teller_;
}

void GeheugenKlembord::zet(KlembordInhoud inhoud) {
    std::lock_guard l(slot_);
    inhoud_ = std::move(inhoud);
    ++teller_;
}

std::optional<std::string> GeheugenKlembord::tekst() const {
    std::lock_guard l(slot_);
    auto it = inhoud_.items.find(tekstSoort);
    if (it == inhoud_.items.end()) return std::nullopt;
    return it->second;
}

} // namespace zegwerk
