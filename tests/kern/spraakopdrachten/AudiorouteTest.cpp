/*
 * Tests two static helpers used when the audio route changes. invoerVerdwenen reports whether any
 * input named in the old list is missing from the new one, comparing names case-sensitively.
 * logregel formats one log line from a reason and the old and new input and output lists.
 */
#include "Verwerking/Audioroute.h"

#include <gtest/gtest.h>

using namespace zegwerk;

TEST(Audioroute, InvoerVerdwenen) {
    struct Geval {
        std::vector<std::string> oud, nieuw;
        bool verdwenen;
    } gevallen[] = {
        {{"A", "B"}, {"B"}, false},
        {{"A"}, {}, true},
        {{}, {"X"}, false},
        {{}, {}, false},
        {{"Microfoon"}, {"microfoon"}, true},
        {{"A", "A"}, {"C", "A"}, false},
    };
    // Rows: an empty old list never counts as lost, a name that differs only in case counts as
    // gone, and a duplicated old name is satisfied by a single occurrence in the new list.
    for (const auto& g : gevallen)
        EXPECT_EQ(Audioroute::invoerVerdwenen(g.oud, g.nieuw), g.verdwenen);
}

TEST(Audioroute, Logregel) {
    // The argument order is reason, old inputs, old outputs, new inputs, new outputs. An empty
    // list prints as geen, several names are joined with '+', and names are printed untrimmed.
    EXPECT_EQ(Audioroute::logregel("R", {"A"}, {"C"}, {"B"}, {}),
              "Audioroute gewijzigd (R): in A -> B, uit C -> geen");
    EXPECT_EQ(Audioroute::logregel("", {}, {}, {}, {}),
              "Audioroute gewijzigd (): in geen -> geen, uit geen -> geen");
    EXPECT_EQ(Audioroute::logregel("nieuw apparaat", {" x "}, {"L", "R"}, {"C", "D"}, {"K"}),
              "Audioroute gewijzigd (nieuw apparaat): in  x  -> C+D, uit L+R -> K");
}
