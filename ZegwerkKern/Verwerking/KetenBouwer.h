// Builds the processing chain of one dictation from a settings snapshot and the key store.
#pragma once

#include "Opslag/Instellingen.h"
#include "Opslag/Sleutelkluis.h"
#include "Verwerking/HTTPTransport.h"
#include "Verwerking/ZegwerkKeten.h"
#include "Verwerking/ZegwerkServer.h"

#include <memory>

namespace zegwerk::KetenBouwer {

// The engine of `motor` with the secret it needs, the model cleaner when clean-up is on (never for the
// test engine), and the word list, replacements and spoken-commands switch of the snapshot. Every request
// goes through `transport`; for the relay server wrapped in a relay transport that reports relay errors to
// `bijServerFout`, which the other engines never call. Throws `geenSleutel` when the chosen service's API
// key is missing and `geenToegang` when the relay access token is; nothing is built then.
ZegwerkKeten maak(const ZegwerkInstellingen& instellingen, const Sleutelkluis& kluis,
                  std::shared_ptr<HTTPTransport> transport,
                  ZegwerkServerTransport::FoutHaak bijServerFout = {});

} // namespace zegwerk::KetenBouwer
