// The keyboard's own typing: the words it knows, shortcuts, autocorrection on a separator with undo by
// backspace, the full stop after a double space, and the suggestion bar. Values only; the time, the text
// around the cursor and the spell checker come from the keyboard with every call.
#pragma once

#include "Basis/Uuid.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zegwerk {

// The keyboard's spell checker. Words are passed as typed; an empty list means nothing to offer.
class SpellingControle {
  public:
    virtual ~SpellingControle() = default;
    virtual bool isGoedGespeld(const std::string& woord, const std::string& taal) = 0;
    // Best first.
    virtual std::vector<std::string> correcties(const std::string& woord, const std::string& taal) = 0;
    virtual std::vector<std::string> aanvullingen(const std::string& woord, const std::string& taal) = 0;
};

struct LexiconItem {
    std::string invoer;
    std::string tekst;
    friend bool operator==(const LexiconItem&, const LexiconItem&) = default;
};

// The user's word list and the lexicon, as known words and shortcuts.
class BekendeWoorden {
  public:
    BekendeWoorden() = default;
    BekendeWoorden(std::vector<std::string> woordenlijst, std::vector<LexiconItem> lexicon);

    const std::vector<std::string>& woordenlijst() const { return woordenlijst_; }
    const std::vector<LexiconItem>& lexicon() const { return lexicon_; }

    bool bevat(std::string_view woord) const;
    std::optional<std::string> snelkoppeling(std::string_view woord) const;

    // Word-list terms that complete `woord`: longer, and starting with it regardless of case.
    std::vector<std::string> aanvullingen(std::string_view woord) const;

    friend bool operator==(const BekendeWoorden& a, const BekendeWoorden& b) {
        return a.woordenlijst_ == b.woordenlijst_ && a.lexicon_ == b.lexicon_ && a.bekend_ == b.bekend_ &&
               a.snelkoppelingen_ == b.snelkoppelingen_;
    }

  private:
    std::vector<std::string> woordenlijst_;
    std::vector<LexiconItem> lexicon_;
    std::unordered_set<std::string> bekend_;                       // lower-cased, composed
    std::unordered_map<std::string, std::string> snelkoppelingen_; // lower-cased input to text
    std::vector<std::string> lijstSleutels_;                       // lower-cased terms, list order
};

// The edit to apply at the cursor.
struct ToetsActie {
    enum class Soort { voegIn, vervang, wis };
    Soort soort = Soort::wis;
    int64_t aantalWissen = 0; // vervang only
    std::string tekst;        // voegIn and vervang

    static ToetsActie voegIn(std::string tekst) { return {Soort::voegIn, 0, std::move(tekst)}; }
    static ToetsActie vervang(int64_t aantalWissen, std::string door) {
        return {Soort::vervang, aantalWissen, std::move(door)};
    }
    static ToetsActie wis() { return {}; }
    friend bool operator==(const ToetsActie&, const ToetsActie&) = default;
};

struct Suggestie {
    std::string tekst;
    bool isLetterlijk = false;

    // A literal suggestion shows between curly quotes.
    std::string weergave() const;
    friend bool operator==(const Suggestie&, const Suggestie&) = default;
};

struct SuggestieBalk {
    std::optional<Suggestie> links;
    std::optional<Suggestie> midden;
    std::optional<Suggestie> rechts;

    static SuggestieBalk leeg() { return {}; }
    std::vector<Suggestie> alle() const;
    friend bool operator==(const SuggestieBalk&, const SuggestieBalk&) = default;
};

class Autocorrector {
  public:
    struct Correctie {
        std::string origineel;
        std::string vervanging;
        std::string scheiding;
        friend bool operator==(const Correctie&, const Correctie&) = default;
    };
    using Context = std::optional<std::string_view>;

    static const std::vector<std::string>& talen(); // nl_NL, en_US
    static const std::array<std::string_view, 8>& scheidingstekens();
    static bool isScheiding(std::string_view teken);

    explicit Autocorrector(BekendeWoorden bekend, std::vector<std::string> talen = {});

    BekendeWoorden bekend;
    const std::vector<std::string>& spellingTalen() const { return spellingTalen_; }
    const std::optional<Correctie>& laatste() const { return laatste_; }
    const std::set<std::string>& uitgezonderd() const { return uitgezonderd_; }

    ToetsActie tikTeken(std::string_view teken, Context contextVoor, std::optional<Uuid> veld,
                        SpellingControle& controle);
    ToetsActie tikWis(Context contextVoor, std::optional<Uuid> veld);
    void controleerUndo(Context contextVoor, std::optional<Uuid> veld, bool heeftSelectie);
    void vergeetUndo();

    static std::string huidigWoord(std::string_view tekst);
    static std::optional<std::string> correctie(std::string_view woord, const BekendeWoorden& bekend,
                                                SpellingControle& controle,
                                                const std::set<std::string>& uitgezonderd,
                                                const std::vector<std::string>& talen);
    // Optimal string alignment over characters; case-sensitive.
    static int64_t afstand(std::string_view a, std::string_view b);

    // The suggestion bar; changes nothing.
    SuggestieBalk suggesties(Context contextVoor, Context contextNa, bool heeftSelectie,
                             SpellingControle& controle) const;
    // The user tapped a suggestion; none when the cursor sits in a word or on a selection.
    std::optional<ToetsActie> kies(const Suggestie& suggestie, Context contextVoor, Context contextNa,
                                   bool heeftSelectie);
    static bool isMiddenInWoord(Context contextNa, bool heeftSelectie);

  private:
    std::vector<std::string> spellingTalen_;
    std::optional<Correctie> laatste_;
    std::optional<Uuid> laatsteVeld_;
    std::string laatsteContext_;
    std::set<std::string> uitgezonderd_; // lower-cased, composed
};

} // namespace zegwerk
