/*
 * Tests the helper that turns user terms into example sentences for the language model, together
 * with a fingerprint of the term list. Cleaning trims each term, drops blanks, folds case and
 * Unicode-equivalent duplicates onto the first spelling, and keeps at most 100 terms. Sentence
 * templates are chosen by the shape of the term. The fingerprint is taken over the cleaned list,
 * so every cleaning rule also shows up in the key.
 */
#include "Telefoon/TaalModelZinnen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zegwerk;
namespace Z = zegwerk::TaalModelZinnen;

TEST(TaalModelZinnen, OpschonenHoudtEersteSchrijfwijze) {
    // "iphone" disappears behind " iPhone" because only the first spelling survives case folding.
    // "Café" and "cafe" both stay, since accents are not folded away.
    EXPECT_EQ(Z::opgeschoond({" iPhone", "iphone", "NASA", ""}),
              (std::vector<std::string>{"iPhone", "NASA"}));
    EXPECT_EQ(Z::opgeschoond({"  ", "\n\t", "Café\n", "CAFÉ", "cafe"}),
              (std::vector<std::string>{"Café", "cafe"}));
    // A decomposed accent is the same term as the composed one.
    EXPECT_EQ(Z::opgeschoond({"caf\u00e9", "cafe\u0301"}), (std::vector<std::string>{"caf\u00e9"}));

    std::vector<std::string> veel;
    // 101 distinct terms are cut to the first 100.
    for (int i = 0; i < 101; ++i)
        veel.push_back("term" + std::to_string(i));
    const auto eerste100 = std::vector<std::string>(veel.begin(), veel.begin() + 100);
    EXPECT_EQ(Z::opgeschoond(veel), eerste100);
}

TEST(TaalModelZinnen, VormBepaaltDeZinnen) {
    const auto naam = [](const std::string& t) {
        return std::vector<std::string>{"Ik werk met " + t, "Dit gaat via " + t, "Het bericht van " + t,
                                        "Ik heb " + t + " gebeld"};
    };
    // Terms with a capital, a digit, punctuation or a non-letter sign get the four name sentences.
    // "Lopen" falls into this group because of its capital.
    for (const std::string t : {"NASA", "A4", "v.o.f.", "Den Haag", "Lopen", "x\u00bd"}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(Z::zinnen(t), naam(t));
    }

    // Verbs: lower case and ending in "en", nouns like "examen" included.
    for (const std::string t : {"lopen", "bespreken", "examen"}) {
        SCOPED_TRACE(t);
        // Three sentences; the middle one only has to end with the term.
        const auto z = Z::zinnen(t);
        ASSERT_EQ(z.size(), 3u);
        EXPECT_EQ(z[0], "Kun je dit " + t);
        EXPECT_TRUE(z[1].ends_with(" " + t));
        EXPECT_EQ(z[2], "We moeten dat nog " + t);
    }

    // Other: white space wins over the "en" ending.
    for (const std::string t : {"tafel", "goed idee", "mooi en"}) {
        SCOPED_TRACE(t);
        // A space sends "mooi en" to the noun templates even though it ends in "en".
        const auto z = Z::zinnen(t);
        ASSERT_EQ(z.size(), 4u);
        EXPECT_EQ(z[0], "Het staat op de " + t);
        EXPECT_TRUE(z[1].starts_with("Kun je de " + t + " "));
        EXPECT_EQ(z[2], "We bespreken de " + t);
        EXPECT_EQ(z[3], "Open een " + t);
    }

    // A blank or empty term gives no sentences at all.
    EXPECT_TRUE(Z::zinnen("   ").empty());
    EXPECT_TRUE(Z::zinnen("").empty());
    // The term stands trimmed.
    EXPECT_EQ(Z::zinnen("  tafel\n")[0], "Het staat op de tafel");
}

TEST(TaalModelZinnen, VingerafdrukOverVasteBytes) {
    // Expected values from an independent SHA-256 over the same bytes.
    EXPECT_EQ(Z::sleutel({}), "048cd6cbe782f0035f352418518c897240319798a88b7c11f4ac78cb3f7ae0ce");
    // Blank entries are dropped before hashing, so this list hashes the same as the empty list.
    EXPECT_EQ(Z::sleutel({" ", ""}), Z::sleutel({}));
    EXPECT_EQ(Z::sleutel({"iPhone"}), "a7896672540f534a22eac48de4a8c1702d2a6faacddadaa9f0d84f676065fe45");
    EXPECT_EQ(Z::sleutel({"iPhone", " iphone "}), Z::sleutel({"iPhone"}));
    // "café" counts five UTF-8 bytes.
    EXPECT_EQ(Z::sleutel({"caf\u00e9", "NASA"}),
              "0dafa2f3775c37189b175c1ac92470fa1eb660c188f8be56d6a3398e69d6f475");
    // Order is part of the key: swapping two terms changes the hash.
    EXPECT_NE(Z::sleutel({"NASA", "caf\u00e9"}), Z::sleutel({"caf\u00e9", "NASA"}));
    // Only case variants fold together: "iphone" first is another list than "iPhone" first.
    EXPECT_NE(Z::sleutel({"iphone"}), Z::sleutel({"iPhone"}));

    std::vector<std::string> veel;
    for (int i = 0; i < 101; ++i)
        veel.push_back("term" + std::to_string(i));
    // The cap of 100 applies before hashing, so a 101st term does not change the key.
    EXPECT_EQ(Z::sleutel(veel), Z::sleutel(std::vector<std::string>(veel.begin(), veel.begin() + 100)));
    veel.pop_back();
    veel.pop_back();
    // 99 terms against 98: below the cap, every term counts.
    EXPECT_NE(Z::sleutel(veel), Z::sleutel(std::vector<std::string>(veel.begin(), veel.begin() + 98)));
}
