// Asks the relay server to erase what it keeps for a relay access token.
#pragma once

#include "Verwerking/HTTPTransport.h"

#include <stop_token>
#include <string>
#include <string_view>

namespace zegwerk {

namespace ZegwerkGegevens {

inline constexpr double timeout = 15;

// DELETE to the relay's data address with the token as bearer credential, and no provider header.
HTTPVerzoek verzoek(std::string_view token);

// Returns when the relay erased the data (204) or does not know the token (401 with the code
// "toegang-onbekend"). Throws HerkenningsFout: `serverNietBereikbaar` for an unreachable relay, the
// relay's own time-out when it had the request but did not answer in time, `limietBereikt` for 429,
// `serverFout` for any other status (200 included), and otherwise what `HerkenningsFout::van` makes of the
// failure. `transport` is the plain one, not the relay transport.
void verwijder(std::string_view token, HTTPTransport& transport, std::stop_token stop = {});

} // namespace ZegwerkGegevens

} // namespace zegwerk
