// Tests a user's own API key by asking the provider for its list of models with it.
#pragma once

#include "Opslag/Instellingen.h"
#include "Verwerking/HTTPTransport.h"

#include <stop_token>
#include <string>
#include <string_view>

namespace zegwerk {

class Sleutelkluis;

namespace SleutelControle {

inline constexpr double timeout = 15;

// "Sleutel werkt.", localised.
std::string werkt();

// GET "/v1/models" of the provider, with the key as bearer credential exactly as given.
HTTPVerzoek verzoek(Aanbieder aanbieder, std::string_view sleutel);

// The text to show: `werkt()` when the provider accepts the stored key, else the message of what went
// wrong (no key stored, refused, no answer, no connection). Never throws; without a stored key nothing
// is sent.
std::string controleer(Aanbieder aanbieder, const Sleutelkluis& kluis, HTTPTransport& transport,
                       std::stop_token stop = {});

} // namespace SleutelControle

} // namespace zegwerk
