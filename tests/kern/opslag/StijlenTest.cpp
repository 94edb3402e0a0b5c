/*
 * Checks how a writing style is chosen for an app and for a kind of input field, how user writing
 * samples are trimmed into three slots and turned into a prompt section, and what the built-in app
 * table holds. Each case starts from ZegwerkInstellingen::standaard() and changes one field, so
 * every expectation shows which rule wins.
 */
#include "Opslag/Stijlen.h"
#include "Opslag/Instellingen.h"

#include <gtest/gtest.h>

using namespace zegwerk;

TEST(Stijlen, StijlVoorApp) {
    auto s = ZegwerkInstellingen::standaard();
    s.standaardStijl = Stijl::los;
    // The bundle id matches regardless of case, and a matching table entry beats the default style
    // set just above.
    EXPECT_EQ(StijlBepaling::voorApp("COM.APPLE.MAIL", s), Stijl::zakelijk);
    EXPECT_EQ(StijlBepaling::voorApp("com.apple.dt.Xcode", s), Stijl::letterlijk);
    // An unknown id, or no id at all, falls back to the settings' default style.
    EXPECT_EQ(StijlBepaling::voorApp("org.onbekend", s), Stijl::los);
    EXPECT_EQ(StijlBepaling::voorApp(std::nullopt, s), Stijl::los);

    // Both entries match "org.een" when case is ignored, and the first one in the list wins, so
    // the result is zakelijk rather than letterlijk.
    s.stijlPerApp = {{"org.Een", "Een", Stijl::zakelijk}, {"org.een", "Een", Stijl::letterlijk}};
    EXPECT_EQ(StijlBepaling::voorApp("org.een", s), Stijl::zakelijk);
    // The mail app matched only through the settings' own list: once that list is empty, the
    // default applies.
    s.stijlPerApp.clear();
    EXPECT_EQ(StijlBepaling::voorApp("com.apple.mail", s), Stijl::los);
}

TEST(Stijlen, StijlVoorInvoer) {
    auto s = ZegwerkInstellingen::standaard();
    s.standaardStijl = Stijl::zakelijk;
    // An explicit style passed for the field beats any rule tied to the field kind.
    EXPECT_EQ(StijlBepaling::voorInvoer(InvoerSoort::zoeken, Stijl::los, s), Stijl::los);
    // Without one, search and address fields get letterlijk and chat gets los whatever the default
    // is; only an ordinary field takes the default.
    EXPECT_EQ(StijlBepaling::voorInvoer(InvoerSoort::zoeken, std::nullopt, s), Stijl::letterlijk);
    EXPECT_EQ(StijlBepaling::voorInvoer(InvoerSoort::adres, std::nullopt, s), Stijl::letterlijk);
    EXPECT_EQ(StijlBepaling::voorInvoer(InvoerSoort::chat, std::nullopt, s), Stijl::los);
    EXPECT_EQ(StijlBepaling::voorInvoer(InvoerSoort::gewoon, std::nullopt, s), Stijl::zakelijk);
}

TEST(Stijlen, VakjesEnBruikbareVoorbeelden) {
    // vakjes always gives exactly three slots: missing ones become empty strings, extra ones are
    // dropped, and each is cut to 400 characters (450 x's leave 400).
    EXPECT_EQ(Schrijfstijl::vakjes({}), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(Schrijfstijl::vakjes({"1", "2", "3", "4", "5"}), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Schrijfstijl::vakjes({std::string(450, 'x')})[0], std::string(400, 'x'));

    // Only the first three samples are looked at, and ones that are blank after trimming are
    // dropped, so this input leaves nothing.
    EXPECT_TRUE(Schrijfstijl::bruikbaar({" ", "\n", "", "vierde telt niet"}).empty());
    // Sample, sample-list and transcript tags are removed in any case and with spaces inside the
    // brackets, while other tags such as <b> stay; the sample that only held a tag becomes empty
    // and is dropped.
    EXPECT_EQ(Schrijfstijl::bruikbaar({"< VoorBeeld >Hoi</ transcriptie ><b>vet</b>", "<voorbeelden>", "x"}),
              (std::vector<std::string>{"Hoi<b>vet</b>", "x"}));
    // The cut comes first: a tag cut in half stays as a fragment.
    auto lang = std::string(395, 'a') + "<voorbeeld>";
    // 395 a's plus the 11-character tag make 406 characters; cutting at 400 leaves "<voor", which
    // no longer matches a tag and so survives.
    EXPECT_EQ(Schrijfstijl::bruikbaar({lang})[0], std::string(395, 'a') + "<voor");
}

TEST(Stijlen, PromptDeel) {
    // No prompt section for letterlijk, and none when no sample is usable.
    EXPECT_FALSE(Schrijfstijl::promptDeel({"Hoi!"}, Stijl::letterlijk));
    EXPECT_FALSE(Schrijfstijl::promptDeel({" "}, Stijl::neutraal));
    auto deel = Schrijfstijl::promptDeel({"Hoi!", "Groet,\nAnna"}, Stijl::neutraal);
    ASSERT_TRUE(deel);
    auto regels = tekst::splits(*deel, "\n");
    // Count: intro line, list open, then open tag + 1 line + close tag, then open tag + 2 lines +
    // close tag, then list close: 1+1+3+4+1 = 10.
    ASSERT_EQ(regels.size(), 10u); // the second example holds a line feed
    EXPECT_TRUE(regels[0].starts_with("Schrijfstijl van de gebruiker: tussen <voorbeelden>"));
    EXPECT_EQ(regels[1], "<voorbeelden>");
    EXPECT_EQ(regels[2], "<voorbeeld>");
    EXPECT_EQ(regels[3], "Hoi!");
    EXPECT_EQ(regels[4], "</voorbeeld>");
    EXPECT_EQ(regels[9], "</voorbeelden>");
    // Two one-line samples give 1+1+3+3+1 = 9 lines; los adds no extra line here.
    EXPECT_EQ(tekst::splits(*Schrijfstijl::promptDeel({"a", "b"}, Stijl::los), "\n").size(), 9u);
}

TEST(Stijlen, AppStijlJsonEnStandaardTabel) {
    const auto& t = AppStijl::standaard();
    // The built-in table is a fixed, ordered list of 17 entries; id() gives the entry's bundle id.
    ASSERT_EQ(t.size(), 17u);
    EXPECT_EQ(t[0].bundleId, "com.apple.mail");
    EXPECT_EQ(t[16].naam, "Warp");
    EXPECT_EQ(t[1].id(), "com.microsoft.outlook");
    // promptRegel gives nothing for neutraal and a line starting with the style name for the
    // others.
    EXPECT_FALSE(stijl::promptRegel(Stijl::neutraal));
    EXPECT_TRUE(stijl::promptRegel(Stijl::los)->starts_with("Stijl: los."));
    // Equality compares bundle ids with exact case, unlike the lookup above.
    EXPECT_NE((AppStijl{"a.B", "x", Stijl::los}), (AppStijl{"a.b", "x", Stijl::los}));
}
