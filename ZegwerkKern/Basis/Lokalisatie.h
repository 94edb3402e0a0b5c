// The core's text bundle: every user-visible text is looked up with its Dutch text as the key. A text
// with values holds "%@" (a text) or "%lld" (a whole number) where each value goes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace zegwerk {

class Bundel {
  public:
    // The entry for a key in the current locale's table, or the key itself.
    std::string zoek(std::string_view sleutel) const;
    const std::string& taal() const { return taal_; }
    // Whether texts are shown in another language than the Dutch of the keys.
    bool vertaald() const { return !tabel_.empty(); }

    // For tests: a bundle over a given table.
    static Bundel metTabel(std::string taal, std::map<std::string, std::string> tabel);

  private:
    friend const Bundel& bundel();
    std::string taal_;
    std::map<std::string, std::string, std::less<>> tabel_;
};

// The one bundle of the run, resolved on first use. Translations are read from
// "<taal>.json" in $ZEGWERK_TEKSTEN or the installed text folder; Dutch needs no table.
const Bundel& bundel();

using TekstWaarde = std::variant<std::string_view, int64_t>;

std::string gelokaliseerd(std::string_view nederlands);
std::string gelokaliseerd(std::string_view sleutel, std::initializer_list<TekstWaarde> waarden);
std::string gelokaliseerd(const Bundel& b, std::string_view sleutel,
                          std::initializer_list<TekstWaarde> waarden);

// Fills "%@" and "%lld" (and "%%") in order; for fallbacks and tests.
std::string vulIn(std::string_view sjabloon, std::initializer_list<TekstWaarde> waarden);

} // namespace zegwerk
