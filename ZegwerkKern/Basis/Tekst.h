// Unicode text over UTF-8 std::string, backed by ICU.
// Strings compare by canonical equivalence, case mapping ignores the locale, and a "character" is a
// user-perceived character (grapheme cluster) unless a function says it counts scalars.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk::tekst {

// Trim sets: `spaties` is horizontal white space (Zs and tab); `witEnRegels` adds the line breaks
// (U+000A..U+000D, U+0085, U+2028, U+2029).
std::string trimSpaties(std::string_view s);
std::string trimWitEnRegels(std::string_view s);

// Number of user-perceived characters, and the first n of them.
std::size_t aantalTekens(std::string_view s);
std::string eersteTekens(std::string_view s, std::size_t n);
std::string laatsteTekens(std::string_view s, std::size_t n);
std::vector<std::string> tekens(std::string_view s);
// Byte offsets of the character boundaries of s, from 0 to s.size() (just {0} for an empty s).
std::vector<std::size_t> tekenGrenzen(std::string_view s);
// Walks the characters of s front to back without copying them and stops at the first for which
// `stop` holds; returns it as a view into s, or none. `stop` must not itself split text into characters.
std::optional<std::string_view> zoekTeken(std::string_view s,
                                          const std::function<bool(std::string_view)>& stop);

// Number of Unicode scalars.
std::size_t aantalScalars(std::string_view s);

// Canonical equivalence.
std::string nfc(std::string_view s);
std::string nfd(std::string_view s);
bool gelijk(std::string_view a, std::string_view b);
bool gelijk(const std::vector<std::string>& a, const std::vector<std::string>& b);

// Orders strings by their NFC form, so canonically equivalent keys land on one map entry.
struct CanoniekeVolgorde {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Full, locale-independent case mapping.
std::string kleineLetters(std::string_view s);
std::string hoofdletters(std::string_view s);
// Full case folding, for comparing without case.
std::string vouw(std::string_view s);
bool gelijkZonderHoofdletters(std::string_view a, std::string_view b);

// Properties of one scalar.
bool isLetter(char32_t c);
bool isCijfer(char32_t c);       // Unicode decimal digit
bool isHoofdletter(char32_t c);  // Uppercase property
bool isKleineLetter(char32_t c); // Lowercase property
bool isWit(char32_t c);          // White_Space property (includes line breaks)
bool isRegeleinde(char32_t c);
bool isLeesteken(char32_t c); // general category P*

// The first and last scalar, none for an empty string.
std::optional<char32_t> eersteScalar(std::string_view s);
std::optional<char32_t> laatsteScalar(std::string_view s);
std::vector<char32_t> scalars(std::string_view s);
std::string utf8(char32_t c);
std::string utf8(const std::vector<char32_t>& cs);
bool isGeldigeUtf8(std::string_view s);
// Replaces invalid sequences with U+FFFD.
std::string repareerUtf8(std::string_view s);

// The first user-perceived character upper-cased, the rest unchanged.
std::string eersteHoofdletter(std::string_view s);

// Splits on a literal separator; keeps empty pieces.
std::vector<std::string> splits(std::string_view s, std::string_view scheiding);
std::string voegSamen(const std::vector<std::string>& delen, std::string_view scheiding);

// A compiled ICU regular expression. Immutable after construction, so one instance may be shared by
// threads; keep it in a function-local static to compile it once on first use.
class Patroon {
  public:
    enum Vlag : unsigned { geen = 0, zonderHoofdletters = 1, punt_alles = 2, meerRegels = 4 };

    struct Treffer {
        std::size_t begin = 0; // byte offsets into the searched string
        std::size_t einde = 0;
        std::vector<std::optional<std::pair<std::size_t, std::size_t>>> groepen; // groups 1..n
        std::string_view tekst(std::string_view bron) const { return bron.substr(begin, einde - begin); }
        std::optional<std::string_view> groep(std::string_view bron, std::size_t n) const;
    };

    explicit Patroon(std::string_view icuPatroon, unsigned vlaggen = geen);
    ~Patroon();
    Patroon(Patroon&&) noexcept;
    Patroon& operator=(Patroon&&) noexcept;

    bool bevat(std::string_view s) const;
    bool komtGeheelOvereen(std::string_view s) const;
    std::optional<Treffer> eerste(std::string_view s, std::size_t vanaf = 0) const;
    std::vector<Treffer> alle(std::string_view s) const;
    // Replaces every match with what the callback returns.
    std::string vervang(std::string_view s, const std::function<std::string(const Treffer&)>& door) const;
    // Replaces every match with a fixed text (taken literally, no group references).
    std::string vervangLetterlijk(std::string_view s, std::string_view door) const;

    // Escapes a text so that it matches itself literally inside a pattern.
    static std::string letterlijk(std::string_view s);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zegwerk::tekst
