/*
 * Checks the key stored for a provider by sending an authenticated GET to its models endpoint and
 * turns the outcome into text for the user. `controleer` reads the key from the vault, builds the
 * request with `verzoek` and lets HerkenningsFout send it. Whatever is thrown is turned into that
 * type's message, so the caller always gets a string.
 */
#include "Verwerking/SleutelControle.h"

#include "Basis/Lokalisatie.h"
#include "Opslag/Sleutelkluis.h"
#include "Verwerking/Aanbieders.h"
#include "Verwerking/HerkenningsFout.h"

#include <exception>
#include <utility>

namespace zegwerk::SleutelControle {

std::string werkt() {
    return gelokaliseerd("Sleutel werkt.");
}

HTTPVerzoek verzoek(Aanbieder a, std::string_view sleutel) {
    HTTPVerzoek v;
    v.methode = "GET";
    v.adres = aanbieder::adres(a, "/v1/models");
    v.tijdslimiet = timeout;
    v.kopregels.zet("Authorization", "Bearer " + std::string(sleutel));
    return v;
}

std::string controleer(Aanbieder a, const Sleutelkluis& kluis, HTTPTransport& transport,
                       std::stop_token stop) {
    const std::optional<std::string> sleutel = kluis.lees(a);
    // With no stored key the missing-key message comes back before any request is built.
    if (!sleutel) return HerkenningsFout::geenSleutel(a).melding();
    try {
        // Any 2xx answer means the key was accepted; the list itself is not needed.
        HerkenningsFout::verstuur(verzoek(a, *sleutel), transport, a, std::move(stop));
        return werkt();
    } catch (...) {
        // The catch-all hands any exception, of whatever type, to HerkenningsFout::van, so nothing
        // escapes this function.
        return HerkenningsFout::van(std::current_exception(), a).melding();
    }
}

} // namespace zegwerk::SleutelControle
