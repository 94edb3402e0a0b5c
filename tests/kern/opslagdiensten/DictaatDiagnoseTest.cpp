/*
 * Checks DictaatDiagnose::maak and its JSON form. Processing seconds become whole milliseconds,
 * rounded half away from zero and clamped to 0..3,600,000, and non-finite or absent input gives no
 * duration. After an error only its stable code is stored next to the duration and time.
 */
#include "Verwerking/DictaatDiagnose.h"
#include "Basis/JsonHulp.h"
#include "Opslag/BerichtCodec.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zegwerk;

TEST(DictaatDiagnose, VerwerkingInMilliseconden) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Geval {
        std::optional<double> seconden;
        std::optional<int64_t> ms;
    };
    // Worked numbers: 1.2345 s is 1234.5 ms, which rounds to 1235; 0.0015 s is 1.5 ms, which
    // rounds to 2; 5000 s is capped at one hour.
    const Geval gevallen[] = {
        {1.2345, 1235}, // a half goes away from zero
        {0.0004, 0},
        {-3, 0},
        {5000, 3'600'000},
        {1e300, 3'600'000},
        {3600, 3'600'000},
        {0.0015, 2},
        {inf, std::nullopt},
        {-inf, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {-1e300, 0},
        {std::nullopt, std::nullopt},
    };
    // The -0.5 in the failure message only marks the absent-input case.
    for (const auto& g : gevallen)
        EXPECT_EQ(DictaatDiagnose::maak(std::nullopt, g.seconden, Datum{1}).verwerkingsMs, g.ms)
            << (g.seconden ? *g.seconden : -0.5);
}

TEST(DictaatDiagnose, Json) {
    // After a success only the time (and the duration) are written: no code, and never any text.
    EXPECT_EQ(*BerichtCodec::codeer(DictaatDiagnose::maak(std::nullopt, 1.5, Datum{2000})),
              R"({"verwerkingsMs":1500,"tijd":2000})");
    EXPECT_EQ(*BerichtCodec::codeer(DictaatDiagnose::maak(std::nullopt, std::nullopt, Datum{2000.5})),
              R"({"tijd":2000.5})");
    // 0.25 s becomes 250 ms; the error turns into its fixed code.
    auto fout = DictaatDiagnose::maak(HerkenningsFout(HerkenningsFout::Geval::nietsVerstaan), 0.25, Datum{3});
    EXPECT_EQ(*BerichtCodec::codeer(fout), R"({"foutcode":"niets-verstaan","verwerkingsMs":250,"tijd":3})");
    EXPECT_EQ(BerichtCodec::decodeer<DictaatDiagnose>(BerichtCodec::codeer(fout)), fout);
    // Only the stable code is kept, never the message.
    EXPECT_EQ(
        DictaatDiagnose::maak(HerkenningsFout::api(Aanbieder::openAI, 401), std::nullopt, Datum{3}).foutcode,
        "api-openai-401");

    // The time is required; a null error code reads as none.
    EXPECT_FALSE(
        BerichtCodec::decodeer<DictaatDiagnose>(std::string(R"({"foutcode":"x","verwerkingsMs":1})")));
    EXPECT_EQ(BerichtCodec::decodeer<DictaatDiagnose>(std::string(R"({"foutcode":null,"tijd":7})")),
              (DictaatDiagnose{std::nullopt, std::nullopt, Datum{7}}));
}
