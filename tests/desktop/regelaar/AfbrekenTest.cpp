// Where a shown text may not break: a number stays with its word and unit, a path stays whole.
#include "Regelaar/Afbreken.h"

#include <gtest/gtest.h>

using namespace zegwerk::app;

TEST(Afbreken, GetallenEnPadenBlijvenBijElkaar) {
    // "_" stands for the no-break space, "|" for the word joiner.
    struct Geval {
        const char* tekst;
        const char* verwacht;
    };
    const Geval gevallen[] = {
        {"De Zegwerk-server gaf een fout (code 500).", "De Zegwerk-server gaf een fout (code_500)."},
        {"Fout: Niets verstaan. (na 0,07 s)", "Fout: Niets verstaan. (na_0,07_s)"},
        {"Opname 3,2 s, 51 kB; transcriptie 640 ms", "Opname_3,2_s,_51_kB; transcriptie_640_ms"},
        {"de toetsenborden in /dev/input (evdev)", "de toetsenborden in /|dev/|input (evdev)"},
        {"via /dev/uinput als je gebruiker", "via /|dev/|uinput als je gebruiker"},
        // A slash between spaces, at the end or doubled is no path to keep whole.
        {"aan / uit, en/", "aan / uit, en/"},
        {"https://zegwerk.nl/a", "https://|zegwerk.nl/|a"},
        // Only spaces beside a digit; other white space and other letters are left alone.
        {"Geen verbinding.\n2 pogingen", "Geen verbinding.\n2_pogingen"},
        {"één 5 é", "één_5_é"},
        {"", ""},
    };
    auto leesbaar = [](std::string s) {
        for (auto [van, naar] : {std::pair<std::string, std::string>{"\u00A0", "_"}, {"\u2060", "|"}})
            for (auto p = s.find(van); p != std::string::npos; p = s.find(van, p + naar.size()))
                s.replace(p, van.size(), naar);
        return s;
    };
    for (const Geval& g : gevallen)
        EXPECT_EQ(leesbaar(houdSamen(g.tekst)), g.verwacht) << g.tekst;
    // A text to copy keeps its paths as they are.
    EXPECT_EQ(leesbaar(houdSamen("in /dev/input (3 toetsenborden)", false)),
              "in /dev/input (3_toetsenborden)");
}
