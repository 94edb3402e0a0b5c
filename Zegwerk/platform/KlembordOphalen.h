// Fetches everything on the X11 clipboard (the CLIPBOARD selection, or another one) over a connection of its
// own, within one time limit for the whole, so that an owner that answers slowly or not at all holds up
// nobody. Safe to call on any thread; it touches nothing of Qt's.
#pragma once

#include "Verwerking/KlembordTransacties.h"

#include <chrono>
#include <optional>
#include <string>

namespace zegwerk::app {

// Formats keyed as Qt names them when it puts them back: text as "text/plain" (UTF-8), other targets by
// their own names; of several image formats only PNG. An empty clipboard gives empty contents; none when
// the display could not be reached or the owner did not even say what it offers in time. Formats that
// did not arrive in time are left out.
std::optional<KlembordInhoud> haalKlembordOp(const std::string& scherm, std::chrono::milliseconds tijdslimiet,
                                             const char* selectie = "CLIPBOARD");

} // namespace zegwerk::app
