// Word-by-word difference between a text as inserted and the same stretch after the user's edits.
// Case and punctuation inside a word do not count as a change.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zegwerk {

namespace WoordDiff {

enum class Soort { gelijk, verwijderd, toegevoegd };

struct Deel {
    std::string tekst; // one word; for `gelijk` as written in the later text
    Soort soort;

    Deel(std::string t, Soort s) : tekst(std::move(t)), soort(s) {}
    friend bool operator==(const Deel&, const Deel&) = default;
};

// Above this many word pairs no alignment is made: all removed, then all added.
inline constexpr std::int64_t maximumParen = 4'000'000;

std::vector<Deel> vergelijk(std::string_view ruw, std::string_view schoon);
bool heeftWijzigingen(const std::vector<Deel>& delen);

// The pieces between white space, none empty.
std::vector<std::string> woorden(std::string_view tekst);

// Numbers for comparison keys, for comparing one text with many: words with the same number match.
class Sleutelboek {
  public:
    std::vector<int32_t> nummers(const std::vector<std::string>& woorden);

  private:
    std::unordered_map<std::string, int32_t> nummers_;
};

// The same comparison over words already cut and numbered by one Sleutelboek.
std::vector<Deel> vergelijk(std::span<const std::string> ruw, std::span<const int32_t> ruwNummers,
                            std::span<const std::string> schoon, std::span<const int32_t> schoonNummers);

} // namespace WoordDiff

} // namespace zegwerk
