// Writing styles, the style per application and the user's own writing examples.
#pragma once

#include "Basis/Json.h"
#include "Basis/Rauw.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zegwerk {

class ZegwerkInstellingen;

enum class Stijl { zakelijk, neutraal, los, letterlijk };
inline constexpr std::array<Stijl, 4> alleStijlen{Stijl::zakelijk, Stijl::neutraal, Stijl::los,
                                                  Stijl::letterlijk};
std::string_view rauw(Stijl s);
template <> std::optional<Stijl> uitRauw<Stijl>(std::string_view r);

namespace stijl {
std::string naam(Stijl s);
// The style's line in the clean-up prompt; `neutraal` has none.
std::optional<std::string> promptRegel(Stijl s);
} // namespace stijl

// One row of the styles per application; its identity is the lower-cased bundle identifier.
struct AppStijl {
    std::string bundleId;
    std::string naam;
    Stijl stijl = Stijl::neutraal;

    std::string id() const;
    static const std::vector<AppStijl>& standaard();

    Json naarJson() const;
    static std::optional<AppStijl> uitJson(const Json& j);
    friend bool operator==(const AppStijl&, const AppStijl&);
};

// The kind of text field a keyboard reports.
enum class InvoerSoort { gewoon, chat, adres, zoeken };
std::string_view rauw(InvoerSoort s);
template <> std::optional<InvoerSoort> uitRauw<InvoerSoort>(std::string_view r);

namespace StijlBepaling {
Stijl voorApp(const std::optional<std::string>& bundleId, const ZegwerkInstellingen& instellingen);
Stijl voorInvoer(InvoerSoort soort, std::optional<Stijl> handmatig, const ZegwerkInstellingen& instellingen);
} // namespace StijlBepaling

namespace Schrijfstijl {
inline constexpr std::size_t maximumVoorbeelden = 3;
inline constexpr std::size_t maximumLengte = 400;
// The three example boxes the user edits.
std::vector<std::string> vakjes(const std::vector<std::string>& voorbeelden);
// The examples that go into a prompt.
std::vector<std::string> bruikbaar(const std::vector<std::string>& voorbeelden);
// The examples block of the clean-up prompt, none for `letterlijk` or without usable examples.
std::optional<std::string> promptDeel(const std::vector<std::string>& voorbeelden, Stijl stijl);
} // namespace Schrijfstijl

} // namespace zegwerk
