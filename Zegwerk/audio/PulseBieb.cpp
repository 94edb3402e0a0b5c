/*
 * Opens libpulse.so.0 on first request and resolves each listed function into one shared table;
 * bieb() answers with that table, or null when anything is missing.
 */
#include "PulseBieb.h"

#include <dlfcn.h>

namespace zegwerk::pulse {

namespace {

const Bieb* laad() {
    void* bieb = ::dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!bieb) return nullptr;
    static Bieb b;
    bool alles = true;
#define ZEGWERK_PULSE_LAAD(naam)                                                                             \
    b.naam = reinterpret_cast<decltype(b.naam)>(::dlsym(bieb, #naam));                                       \
    alles = alles && b.naam;
    ZEGWERK_PULSE_FUNCTIES(ZEGWERK_PULSE_LAAD)
#undef ZEGWERK_PULSE_LAAD
    if (!alles) {
        ::dlclose(bieb);
        return nullptr;
    }
    return &b;
}

} // namespace

const Bieb* bieb() {
    // C++ runs this static's initialiser exactly once, even when several threads call at the same
    // time; a failed load is never retried.
    static const Bieb* const geladen = laad();
    return geladen;
}

} // namespace zegwerk::pulse
