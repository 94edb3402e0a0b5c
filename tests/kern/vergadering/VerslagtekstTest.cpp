/*
 * Checks how a meeting is written out as plain text by alsTekst. A meeting is built from
 * transcript segments and an optional report, and may have speakers renamed. The output holds
 * sections for the summary, decisions, action points and, when asked for, the transcript, with a
 * blank line between sections. The tests also check that empty parts drop out and that timestamps
 * gain an hour field for long recordings.
 */
#include "Vergadering/Vergadering.h"

#include <gtest/gtest.h>

using namespace zegwerk;

namespace {

// Hands the segments to transcriptieKlaar first and only then gives the report to verslagKlaar,
// the same order a finished recording goes through.
Vergadering met(std::vector<Segment> segmenten, double duur, std::optional<Verslag> verslag = std::nullopt) {
    Vergadering v;
    v.transcriptieKlaar(std::move(segmenten), duur);
    if (verslag) v.verslagKlaar(std::move(*verslag));
    return v;
}

} // namespace

TEST(Verslagtekst, VolledigeIndeling) {
    Vergadering v = met(
        {{"spreker_1", 5, 9, " Goedemorgen. "},
         {"spreker_1", 9, 12, "Beginnen?"},
         {"spreker_2", 12, 20, "Ja."}},
        20, Verslag{"  Kort overleg.\nTweede regel. ", {"Plan B"}, {{"spreker_2", "Notulen", "vrijdag"}}});
    // The rename shows up both in the action line and in the transcript, while spreker_1, which is
    // not renamed, is written as "Spreker 1".
    v.hernoem("spreker_2", "Eva");
    // The two consecutive segments of spreker_1 form one paragraph stamped with the first
    // segment's start, 5 s as [00:05], with each text trimmed and joined by one blank.
    EXPECT_EQ(v.alsTekst(true), "Samenvatting\nKort overleg.\nTweede regel.\n\n"
                                "Besluiten\n- Plan B\n\n"
                                "Actiepunten\n- Eva: Notulen (vrijdag)\n\n"
                                "Transcript\n[00:05] Spreker 1: Goedemorgen. Beginnen?\n[00:12] Eva: Ja.");
    // Without the transcript, the last section ends the text with no trailing blank line.
    EXPECT_EQ(v.alsTekst(false), "Samenvatting\nKort overleg.\nTweede regel.\n\nBesluiten\n- Plan B\n\n"
                                 "Actiepunten\n- Eva: Notulen (vrijdag)");
}

TEST(Verslagtekst, LegeDelenVallenWeg) {
    const std::vector<Segment> praat{{"onbekend", 2, 3, "Hallo"}};
    const std::vector<Segment> stil{{"onbekend", 2, 3, " \n "}};
    const Verslag leeg{" \n", {}, {}};
    // Each case builds its own meeting, so no case sees a rename or report from another.
    struct Geval {
        const char* naam;
        Vergadering v;
        bool metTranscript;
        std::string verwacht;
    } gevallen[] = {
        {"nothing", Vergadering(), false, ""},
        {"no report, without transcript", met(praat, 3), false, ""},
        {"no report, with transcript", met(praat, 3), true, "Transcript\n[00:02] Onbekend: Hallo"},
        {"only blank segments", met(stil, 3), true, ""},
        {"empty report with transcript", met(praat, 3, leeg), true, "Transcript\n[00:02] Onbekend: Hallo"},
        {"empty report without transcript", met(praat, 3, leeg), false, ""},
        {"blank decisions", met({}, 0, Verslag{"S", {"  ", "\t"}, {}}), false, "Samenvatting\nS"},
    };
    // The streamed name identifies the failing case.
    for (const auto& g : gevallen)
        EXPECT_EQ(g.v.alsTekst(g.metTranscript), g.verwacht) << g.naam;
}

TEST(Verslagtekst, Actieregels) {
    struct Geval {
        Actie actie;
        // Each case checks how one action, with optional who and when fields, becomes a line in
        // the Actiepunten section.
        const char* regel; // nullptr: no line
    } gevallen[] = {
        {{"spreker_2", " Bellen ", " vrijdag "}, "- Spreker 2: Bellen (vrijdag)"},
        {{std::nullopt, "Bellen", std::nullopt}, "- Bellen"},
        {{" ", "Bellen", ""}, "- Bellen"},
        {{"Jan", "  ", "morgen"}, nullptr},
        {{" spreker_1 ", "Mailen", std::nullopt}, "- Voorzitter: Mailen"},
    };
    for (const auto& g : gevallen) {
        // The summary is empty, so Actiepunten is the only section that can appear.
        Vergadering v = met({}, 0, Verslag{"", {}, {g.actie}});
        // Renaming after the report is stored still changes the owner spreker_1, even when it was
        // written with surrounding blanks.
        v.hernoem("spreker_1", "Voorzitter");
        EXPECT_EQ(v.alsTekst(false), g.regel ? std::string("Actiepunten\n") + g.regel : "") << g.actie.wat;
    }
}

// Every timestamp in one transcript uses the same format.
TEST(Verslagtekst, UrenVoorElkeAlineaVanLangeVergadering) {
    // The duration and the last segment end both stay at 3599 s, so minutes and seconds suffice
    // and 3000 s prints as [50:00].
    const Vergadering kort = met({{"A", 5, 6, "een"}, {"B", 3000, 3599, "twee"}}, 3599);
    EXPECT_EQ(kort.alsTekst(true), "Transcript\n[00:05] A: een\n[50:00] B: twee");
    // The duration is only 100, yet the segment ending at 3600 s switches every paragraph to the
    // hour format, including the one at 5 s.
    const Vergadering lang = met({{"A", 5, 6, "een"}, {"B", 3000, 3600, "twee"}}, 100);
    EXPECT_EQ(lang.alsTekst(true), "Transcript\n[0:00:05] A: een\n[0:50:00] B: twee");
}
