/*
 * Tests Opschoonlabel::bepaal, which compares raw dictation with its cleaned text and returns
 * labels for what changed: how many filler words were removed, a correction of the form "X nee Y"
 * resolved to Y, or opgeschoond for any other change. Differences only in surrounding whitespace,
 * or an empty side, give no labels. Labels compare by value and hash, so they can be stored in
 * unordered sets.
 */
#include "Verwerking/Opschoonlabel.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace zegwerk;

TEST(Opschoonlabel, Bepaal) {
    using L = Opschoonlabel;
    // With a filler label present, a new capital or a final stop alone adds nothing ("eh ik kom
    // morgen" to "Ik kom morgen." gives only ehWeggehaald(1)), while a changed word adds
    // opgeschoond. The count is net: "ehm uh" with one filler kept gives 1. A correction needs
    // "nee" to be gone from the cleaned text and the words on either side of it to differ.
    struct Geval {
        std::string ruw, schoon;
        std::vector<Opschoonlabel> verwacht;
    } gevallen[] = {
        {"Hallo", " Hallo \n", {}},
        {"", "Hallo", {}},
        {"Hallo", " \n", {}},
        {"Hallo", "Hallo.", {L::opgeschoond()}},
        {"hallo daar", "Hallo daar", {L::opgeschoond()}},
        {"eh ik kom morgen", "Ik kom morgen.", {L::ehWeggehaald(1)}},
        {"eh ik kom morgen", "Ik kom morgenochtend.", {L::ehWeggehaald(1), L::opgeschoond()}},
        {"ehm uh ik bel je", "Uh, ik bel je.", {L::ehWeggehaald(1)}},
        {"uh UH, a\xCC\x88h ja", "Ja.", {L::ehWeggehaald(3)}},
        {"ik bel je", "Eh, ik bel je.", {L::opgeschoond()}},
        {"we zien elkaar dinsdag nee woensdag",
         "We zien elkaar woensdag.",
         {L::zelfcorrectie("dinsdag", "woensdag")}},
        {"eh we zien elkaar dinsdag nee woensdag",
         "We zien elkaar woensdag.",
         {L::ehWeggehaald(1), L::zelfcorrectie("dinsdag", "woensdag")}},
        {"om drie uur nee om vier uur", "Om vier uur.", {L::zelfcorrectie("drie", "vier")}},
        {"kom maandag nee dinsdag of woensdag",
         "Kom dinsdag of woensdag.",
         {L::zelfcorrectie("maandag", "dinsdag")}},
        {"Nee, dat klopt", "Dat klopt.", {L::opgeschoond()}},
        // The cleaned text kept "nee": no self-correction.
        {"eerst dinsdag nee woensdag toch", "Nee, woensdag toch.", {L::opgeschoond()}},
        // Same words either side of "nee" are no correction.
        {"ja ja nee ja ja", "Ja ja.", {L::opgeschoond()}},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(Opschoonlabel::bepaal(g.ruw, g.schoon), g.verwacht) << g.ruw << " -> " << g.schoon;
}

// The count takes part in equality. The two self-corrections differ only in how the accent is
// encoded, and they compare equal and hash alike, so the set keeps two entries.
TEST(Opschoonlabel, GelijkheidEnHash) {
    EXPECT_EQ(Opschoonlabel::ehWeggehaald(2), Opschoonlabel::ehWeggehaald(2));
    EXPECT_NE(Opschoonlabel::ehWeggehaald(2), Opschoonlabel::ehWeggehaald(3));
    EXPECT_NE(Opschoonlabel::opgeschoond(), Opschoonlabel::ehWeggehaald(1));
    auto nfc = Opschoonlabel::zelfcorrectie("caf\xC3\xA9", "thee");
    auto nfd = Opschoonlabel::zelfcorrectie("cafe\xCC\x81", "thee");
    EXPECT_EQ(nfc, nfd);
    std::unordered_set<Opschoonlabel> set{nfc, nfd, Opschoonlabel::opgeschoond(),
                                          Opschoonlabel::opgeschoond()};
    EXPECT_EQ(set.size(), 2u);
}
