// The user's word list: reading and writing the one-term-per-line page text, guarded additions and
// renames, and the forms of the list that go to the speech and language services.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk::Woordenlijst {

// The list size the user is told about; also the most terms that go to a service.
inline constexpr std::size_t maximum = 100;
// The largest list the guarded additions build.
inline constexpr std::size_t technischMaximum = 1000;

// One term per line; every kind of line break separates, blank lines and case duplicates are dropped.
std::vector<std::string> uitTekst(std::string_view paginaTekst);
std::string alsTekst(const std::vector<std::string>& termen);

// Without empty strings and case duplicates (first one wins), at most `maximum`.
std::vector<std::string> zonderDubbelen(const std::vector<std::string>& termen);
// The terms for prompts: without angle brackets or line breaks, so a term cannot close a tag.
std::vector<std::string> openAITrefwoorden(const std::vector<std::string>& termen);
// The terms as single tokens (blanks become "_", commas go) for a context-bias field.
std::vector<std::string> mistralContextBias(const std::vector<std::string>& termen);

// None when refused: empty, a line break inside, a case duplicate, or a full list.
std::optional<std::vector<std::string>> metToegevoegd(std::string_view nieuw,
                                                      const std::vector<std::string>& lijst);
// None when refused: `oud` not listed, `nieuw` empty or with a line break, or a duplicate of another term.
std::optional<std::vector<std::string>> metVervangen(std::string_view oud, std::string_view nieuw,
                                                     const std::vector<std::string>& lijst);

} // namespace zegwerk::Woordenlijst
