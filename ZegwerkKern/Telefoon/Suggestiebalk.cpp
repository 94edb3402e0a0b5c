/*
 * Builds the keyboard's three-slot suggestion bar for the word before the cursor and applies a
 * chosen suggestion. suggesties gathers the autocorrection, the word list's completions and the
 * spelling checker's completions and corrections per spelling language into a deduplicated Lijst,
 * whose first three entries fill the slots. kies replaces the current word with the suggestion
 * plus a space and records a literal choice in uitgezonderd_, which is handed to later correctie
 * calls.
 */
#include "Basis/Tekst.h"
#include "Telefoon/Autocorrector.h"
#include "Telefoon/Toetstekens.h"

namespace zegwerk {

namespace tt = toetstekens;

// A literal suggestion, the word as typed, is shown between curly double quotes; its stored text
// stays unquoted.
std::string Suggestie::weergave() const {
    if (!isLetterlijk) return tekst;
    return "\xE2\x80\x9C" + tekst + "\xE2\x80\x9D";
}

// Order is left, middle, right with empty slots skipped, so the result holds zero to three
// entries.
std::vector<Suggestie> SuggestieBalk::alle() const {
    std::vector<Suggestie> uit;
    for (const auto* s : {&links, &midden, &rechts})
        if (*s) uit.push_back(**s);
    return uit;
}

// A selection, or a word character right after the cursor, counts as inside a word; then
// suggesties gives an empty bar and kies does nothing.
bool Autocorrector::isMiddenInWoord(Context contextNa, bool heeftSelectie) {
    if (heeftSelectie) return true;
    if (!contextNa || contextNa->empty()) return false;
    return tt::isWoordteken(tt::eersteTeken(*contextNa));
}

namespace {

// Only a lower-case first character is raised; everything after it is kept as is.
std::string metHoofdletter(std::string s) {
    auto eerste = tt::eersteTeken(s);
    if (!tt::isKleineLetter(eerste)) return s;
    return tekst::hoofdletters(eerste) + s.substr(eerste.size());
}

// The bar's list: no empty text, no text with a space, no text twice regardless of case.
struct Lijst {
    std::vector<Suggestie> suggesties;
    std::vector<std::string> sleutels;

    // Duplicates compare by tt::sleutel, so the first entry added wins over later case variants
    // and keeps its own literal flag.
    void voegToe(const std::string& tekst, bool letterlijk) {
        if (tekst.empty() || tekst.find(' ') != std::string::npos) return;
        auto s = tt::sleutel(tekst);
        for (const auto& k : sleutels)
            if (k == s) return;
        sleutels.push_back(std::move(s));
        suggesties.push_back({tekst, letterlijk});
    }
    void voegToe(const std::vector<std::string>& teksten) {
        for (const auto& t : teksten)
            voegToe(t, false);
    }
};

} // namespace

SuggestieBalk Autocorrector::suggesties(Context contextVoor, Context contextNa, bool heeftSelectie,
                                        SpellingControle& controle) const {
    if (isMiddenInWoord(contextNa, heeftSelectie)) return SuggestieBalk::leeg();
    const std::string woord = huidigWoord(contextVoor.value_or(std::string_view{}));
    if (woord.empty()) return SuggestieBalk::leeg();
    const bool hoofdletter = tt::isHoofdletter(tt::eersteTeken(woord));

    const auto correctie = Autocorrector::correctie(woord, bekend, controle, uitgezonderd_, spellingTalen_);
    bool vertrouwd = bekend.bevat(woord);
    for (std::size_t i = 0; !vertrouwd && i < spellingTalen_.size(); ++i)
        vertrouwd = controle.isGoedGespeld(woord, spellingTalen_[i]);

    // Results come language by language in spellingTalen_ order; when the typed word starts with a
    // capital, each suggestion's first letter is raised to match.
    auto vanControle = [&](auto vraag) {
        std::vector<std::string> uit;
        for (const auto& taal : spellingTalen_)
            for (auto& s : vraag(taal))
                uit.push_back(hoofdletter ? metHoofdletter(std::move(s)) : std::move(s));
        return uit;
    };
    auto aanvullingen = bekend.aanvullingen(woord);
    {
        auto vanChecker =
            vanControle([&](const std::string& taal) { return controle.aanvullingen(woord, taal); });
        aanvullingen.insert(aanvullingen.end(), vanChecker.begin(), vanChecker.end());
    }
    // Deferred so the checker is asked for corrections only in the two branches that use them, not
    // for a trusted word without a correction.
    auto correcties = [&] {
        return vanControle([&](const std::string& taal) { return controle.correcties(woord, taal); });
    };

    Lijst lijst;
    // With a correction: the correction goes in the middle, the typed word quoted to its left,
    // then the other corrections and the completions.
    if (correctie) {
        lijst.voegToe(*correctie, false);
        lijst.voegToe(woord, true);
        lijst.voegToe(correcties());
        lijst.voegToe(aanvullingen);
    } else if (!vertrouwd) {
        const auto sleutel = tt::sleutel(woord);
        const std::string* anders = nullptr;
        for (const auto& a : aanvullingen)
            if (tt::sleutel(a) != sleutel) {
                anders = &a;
                break;
            }
        if (anders) {
            lijst.voegToe(*anders, false);
            lijst.voegToe(woord, true);
            lijst.voegToe(aanvullingen);
        } else {
            lijst.voegToe(woord, true);
        }
        lijst.voegToe(correcties());
    } else {
        lijst.voegToe(woord, false);
        lijst.voegToe(aanvullingen);
    }

    SuggestieBalk balk;
    const auto& s = lijst.suggesties;
    // First entry to the middle, second left, third right; any further entries are dropped.
    if (s.size() > 0) balk.midden = s[0];
    if (s.size() > 1) balk.links = s[1];
    if (s.size() > 2) balk.rechts = s[2];
    return balk;
}

std::optional<ToetsActie> Autocorrector::kies(const Suggestie& suggestie, Context contextVoor,
                                              Context contextNa, bool heeftSelectie) {
    if (isMiddenInWoord(contextNa, heeftSelectie)) return std::nullopt;
    laatste_.reset();
    if (suggestie.isLetterlijk) uitgezonderd_.insert(tt::sleutel(suggestie.tekst));
    const auto woord = huidigWoord(contextVoor.value_or(std::string_view{}));
    // The count comes from tt::aantal over the whole current word, so the entire word before the
    // cursor is replaced.
    return ToetsActie::vervang(static_cast<int64_t>(tt::aantal(woord)), suggestie.tekst + " ");
}

} // namespace zegwerk
