#include "Telefoon/Schrijfwijze.h"

#include <gtest/gtest.h>

using namespace zegwerk;

TEST(Schrijfwijze, RestoresInnerCapitals) {
    struct Geval {
        const char* tekst;
        std::vector<std::string> woorden;
        const char* verwacht;
        int64_t aantal;
    };
    const std::vector<Geval> gevallen = {
        {"", {"iPhone"}, "", 0},
        {"mijn iphone", {}, "mijn iphone", 0},
        {"mijn iphone en IPHONE", {"iPhone"}, "mijn iPhone en iPhone", 2},
        {"mijn iPhone", {"iPhone"}, "mijn iPhone", 0},
        {"iphones", {"iPhone"}, "iphones", 0},
        {"iphone-hoesje", {"iPhone"}, "iPhone-hoesje", 1},
        {"2iphone", {"iPhone"}, "2iphone", 0},
        {"(iphone), 'iphone'", {"iPhone"}, "(iPhone), 'iPhone'", 2},
        {"amsterdam", {"Amsterdam"}, "amsterdam", 0},
        {"x en 3d", {"X", "3D"}, "x en 3d", 0},
        {"nasa-logo", {"NASA", "NASA-logo"}, "NASA-logo", 1},
        {"nasa-logo", {"NASA-logo", "NASA"}, "NASA-logo", 1},
        {"iphone", {"iPhone", "IPhone"}, "iPhone", 1},
        {"de a.i. van belux", {"A.I.", "BeLux"}, "de A.I. van BeLux", 2},
        {"mijn e-dossier", {"e-Dossier"}, "mijn e-Dossier", 1},
        // Accents count: "iphoné" is another word.
        {"iphoné", {"iPhone"}, "iphoné", 0},
        // A decomposed accent after the stretch belongs to it.
        {"iphone\u0301", {"iPhone"}, "iphone\u0301", 0},
        {"e\u0301iphone", {"iPhone"}, "e\u0301iphone", 0},
        // Canonically the same as the term: nothing to change.
        {"de Cafe\u0301X", {"CaféX"}, "de Cafe\u0301X", 0},
        // A match of another length than the term: the stretch found is replaced, not the term's length.
        {"GROSSES spel, dan meer", {"grOßes"}, "grOßes spel, dan meer", 1},
        {"großes ding", {"GROSSES"}, "GROSSES ding", 1},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.tekst);
        int64_t aantal = 99;
        EXPECT_EQ(Schrijfwijze::hersteld(g.tekst, g.woorden, aantal), g.verwacht);
        EXPECT_EQ(aantal, g.aantal);
        EXPECT_EQ(Schrijfwijze::hersteld(g.tekst, g.woorden), g.verwacht);
    }
}

TEST(Schrijfwijze, EarlierAndLongerMatchesWin) {
    // "McDonald" inside the longer "McDonald's" match is not applied a second time.
    int64_t aantal = 0;
    EXPECT_EQ(Schrijfwijze::hersteld("bij mcdonald's en mcdonald", {"McDonald", "McDonald's"}, aantal),
              "bij McDonald's en McDonald");
    EXPECT_EQ(aantal, 2);
    // Overlapping terms: the one that starts first wins.
    EXPECT_EQ(Schrijfwijze::hersteld("ab-cd-ef", {"cD-eF", "aB-cD"}, aantal), "aB-cD-ef");
    EXPECT_EQ(aantal, 1);
}
