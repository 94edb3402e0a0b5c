#include "AudioFout.h"
#include "AudioSchrijver.h"
#include "Hulp.h"
#include "M4a.h"
#include "Omzetter.h"
#include "OpnameMap.h"
#include "Ruisonderdrukker.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace zegwerk;
using namespace zegwerk::test;

namespace {

std::vector<float> sinusSamples(double hz, int rate, double seconden, float amplitude) {
    std::vector<float> s(static_cast<size_t>(seconden * rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * double(i) / rate));
    return s;
}

void schrijfInStukken(AudioSchrijver& w, const std::vector<float>& s, size_t stuk) {
    for (size_t i = 0; i < s.size(); i += stuk)
        w.schrijf(s.data() + i, static_cast<int>(std::min(stuk, s.size() - i)));
}

// The m4a writer as the application uses it: the encoder in a child process.
std::unique_ptr<AudioSchrijver> maakM4aInKind(int fd) {
    return maakM4aSchrijverInKind(fd, ZEGWERK_AAC_PROGRAMMA);
}

// Writes `s` through a writer on `fd`; whether the writer said it failed, in its own words.
bool meldtFout(const std::function<std::unique_ptr<AudioSchrijver>(int)>& maak, int fd,
               const std::vector<float>& s) {
    try {
        auto w = maak(fd);
        schrijfInStukken(*w, s, 683);
        w->sluit();
    } catch (const AudioSysteemFout& e) {
        EXPECT_NE(std::string(e.what()).find("Audiobestand schrijven mislukt"), std::string::npos);
        return true;
    }
    return false;
}

} // namespace

TEST(Schrijver, M4aIsAacZestienKiloHertzMonoMetDeJuisteDuur) {
    for (auto maak : {&maakM4aSchrijver, &maakM4aInKind}) {
        SCOPED_TRACE(maak == &maakM4aSchrijver ? "in dit proces" : "in een kindproces");
        TijdelijkeMap map;
        opnamemap::zekerPrive(map.pad());
        auto pad = map.pad() / "a.m4a";
        auto w = maak(opnamemap::maakBestand(pad));
        // Odd pieces, as the converter hands them out, and a length that is no whole number of AAC frames.
        auto s = sinusSamples(440, 16000, 2.5, 0.5f);
        schrijfInStukken(*w, s, 683);
        w->sluit();

        auto d = decodeer(pad);
        EXPECT_EQ(d.codec, "aac");
        EXPECT_EQ(d.profiel, FF_PROFILE_AAC_LOW);
        EXPECT_EQ(d.sampleRate, 16000);
        EXPECT_EQ(d.kanalen, 1);
        // A tone takes fewer bits than the rate allows.
        EXPECT_GT(d.bitRate, 8000);
        EXPECT_LE(d.bitRate, 34000);
        EXPECT_NEAR(d.duur, 2.5, 0.001);
        EXPECT_GE(d.gedecodeerdeDuur(), 2.5);
        EXPECT_LE(d.gedecodeerdeDuur(), 2.5 + 1024.0 / 16000);
        EXPECT_NEAR(d.rms(1600, 38400), 0.5 / std::sqrt(2.0), 0.03);
        // Within the recording: the encoder's last frame runs on past its end with a faint hiss.
        EXPECT_NEAR(frequentie(std::vector<float>(d.samples.begin(), d.samples.begin() + 40000), 16000, 1600),
                    440, 2);
        // The container is an m4a (ftyp brand "M4A ").
        std::ifstream f(pad, std::ios::binary);
        char kop[12];
        f.read(kop, 12);
        EXPECT_EQ(std::string(kop + 4, 8), "ftypM4A ");
    }
}

// A signal that takes every bit it is given (noise) still comes out near 32 kbit/s: the size of an
// upload stays what it was meant to be.
TEST(Schrijver, RuisBlijftRondDeDoelBitrate) {
    TijdelijkeMap map;
    opnamemap::zekerPrive(map.pad());
    const auto pad = map.pad() / "ruis.m4a";
    std::vector<float> ruis(16000 * 4);
    uint32_t toestand = 12345;
    for (float& x : ruis) {
        toestand = toestand * 1664525u + 1013904223u;
        x = 0.3f * (float(toestand >> 8) / float(1u << 24) * 2 - 1);
    }
    auto w = maakM4aInKind(opnamemap::maakBestand(pad));
    schrijfInStukken(*w, ruis, 683);
    w->sluit();
    const auto d = decodeer(pad);
    EXPECT_GE(d.bitRate, 26000);
    EXPECT_LE(d.bitRate, 34000);
}

// An encoder program that is missing, cannot run, ends at once, ends without saying the file is
// complete, or says so of a file that is no whole m4a: the recording fails with the writer's message
// instead of a file that looks whole, and the file is let go. A program that is not there or cannot run
// is a part missing from the installation.
TEST(Schrijver, KindDatNietAfmaaktWordtGemeld) {
    auto s = sinusSamples(440, 16000, 0.5, 0.5f);
    TijdelijkeMap programmas;
    opnamemap::zekerPrive(programmas.pad());
    // What a whole recording looks like, for a program that hands out only its first part.
    const auto heel = programmas.pad() / "heel.m4a";
    {
        auto w = maakM4aSchrijver(opnamemap::maakBestand(heel));
        schrijfInStukken(*w, s, 683);
        w->sluit();
    }
    std::filesystem::resize_file(heel, std::filesystem::file_size(heel) / 2);
    auto script = [&](const std::string& naam, const std::string& tekst, mode_t modus = 0755) {
        const auto pad = programmas.pad() / naam;
        std::ofstream(pad) << "#!/bin/sh\n" << tekst << "\n";
        ::chmod(pad.c_str(), modus);
        return pad.string();
    };
    // Reads everything, then answers "complete" on the socket (standard input) after its own output.
    const std::string klaar = "printf '\\000' >&0";
    struct Geval {
        std::string programma;
        bool ontbreekt;
    };
    const Geval gevallen[] = {
        {"", true},
        {"/nonexistent/zegwerk-aac", true},
        {script("niet-uitvoerbaar", "exit 0", 0644), true},
        {"/bin/true", false},
        {"/bin/cat", false},
        {script("niets", "cat >/dev/null; " + klaar), false},
        {script("iets-anders", "cat >/dev/null; printf 'RIFF....WAVEfmt '; " + klaar), false},
        {script("half", "cat >/dev/null; cat '" + heel.string() + "'; " + klaar), false},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.programma);
        TijdelijkeMap map;
        opnamemap::zekerPrive(map.pad());
        const int fd = opnamemap::maakBestand(map.pad() / "a.m4a");
        bool ontbreekt = false;
        EXPECT_TRUE(meldtFout(
            [&](int f) {
                try {
                    return maakM4aSchrijverInKind(f, g.programma);
                } catch (const OntbrekendHulpprogramma&) {
                    ontbreekt = true;
                    throw;
                }
            },
            fd, s));
        EXPECT_EQ(ontbreekt, g.ontbreekt);
        EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    }
}

// A loaded machine can hold up the encoder's start: a child that starts late still finishes the
// recording, and one that does nothing is given up within a bound.
TEST(Schrijver, EenTraagKindMaaktHetBestandTochAf) {
    TijdelijkeMap programmas;
    opnamemap::zekerPrive(programmas.pad());
    auto script = [&](const std::string& naam, const std::string& tekst) {
        const auto pad = programmas.pad() / naam;
        std::ofstream(pad) << "#!/bin/sh\n" << tekst << "\n";
        ::chmod(pad.c_str(), 0755);
        return pad.string();
    };
    const std::string echt = ZEGWERK_AAC_PROGRAMMA;
    struct Geval {
        std::string programma;
        bool lukt;
    };
    const Geval gevallen[] = {
        {script("traag-begin", "sleep 2.5; exec '" + echt + "'"), true},
        {script("hangt", "exec sleep 60"), false},
    };
    const auto s = sinusSamples(440, 16000, 1, 0.5f);
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.programma);
        TijdelijkeMap map;
        opnamemap::zekerPrive(map.pad());
        const auto pad = map.pad() / "a.m4a";
        const auto begin = std::chrono::steady_clock::now();
        const bool fout = meldtFout([&](int f) { return maakM4aSchrijverInKind(f, g.programma); },
                                    opnamemap::maakBestand(pad), s);
        const double duur = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        EXPECT_EQ(fout, !g.lukt);
        if (g.lukt) EXPECT_NEAR(decodeer(pad).duur, 1.0, 0.001);
        EXPECT_LT(duur, 7.5); // the main thread's limit, with room for a slow machine
    }
}

// Only a whole m4a with an AAC sound track passes; every cut or changed part of a good one fails.
TEST(M4a, AlleenEenVolledigBestandGeldt) {
    TijdelijkeMap map;
    opnamemap::zekerPrive(map.pad());
    const auto pad = map.pad() / "goed.m4a";
    {
        auto w = maakM4aSchrijver(opnamemap::maakBestand(pad));
        auto s = sinusSamples(440, 16000, 1.0, 0.5f);
        schrijfInStukken(*w, s, 683);
        w->sluit();
    }
    std::ifstream in(pad, std::ios::binary);
    const std::string goed((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(goed.size(), 1000u);
    // Every occurrence, as the brand is named twice.
    auto vervang = [&](const std::string& van, const std::string& naar) {
        std::string b = goed;
        EXPECT_NE(b.find(van), std::string::npos) << van;
        for (auto waar = b.find(van); waar != std::string::npos; waar = b.find(van, waar + naar.size()))
            b.replace(waar, van.size(), naar);
        return b;
    };
    struct Geval {
        const char* naam;
        std::string inhoud;
        bool geldig;
    };
    const Geval gevallen[] = {
        {"zoals geschreven", goed, true},
        {"leeg", "", false},
        {"alleen de kop", goed.substr(0, 32), false},
        {"zonder het laatste byte", goed.substr(0, goed.size() - 1), false},
        {"half", goed.substr(0, goed.size() / 2), false},
        {"een byte te veel", goed + '\0', false},
        {"ander merk", vervang("M4A ", "qt  "), false},
        {"geen moov", vervang("moov", "free"), false},
        {"geen mdat", vervang("mdat", "free"), false},
        {"geen geluidsspoor", vervang("soun", "vide"), false},
        {"geen AAC", vervang("mp4a", "Opus"), false},
        {"WAV", "RIFF....WAVEfmt " + std::string(28, '\0'), false},
        // Thousands of empty boxes after the first: nothing the encoder writes, and not read one by one.
        {"duizenden lege dozen",
         [&] {
             const std::size_t ftyp = std::size_t(uint8_t(goed[2])) << 8 | uint8_t(goed[3]);
             std::string dozen;
             for (int i = 0; i < 5000; ++i)
                 dozen += std::string("\0\0\0\x08"
                                      "free",
                                      8);
             return goed.substr(0, ftyp) + dozen + goed.substr(ftyp);
         }(),
         false},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        const auto p = map.pad() / "proef.m4a";
        std::ofstream(p, std::ios::binary | std::ios::trunc) << g.inhoud;
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(isVolledigeM4a(fd), g.geldig);
        ::close(fd);
    }
}

TEST(Schrijver, WavIsZestienBitsPcmMetJuisteKop) {
    TijdelijkeMap map;
    opnamemap::zekerPrive(map.pad());
    auto pad = map.pad() / "a.wav";
    auto w = maakWavSchrijver(opnamemap::maakBestand(pad));
    std::vector<float> s = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -2.0f};
    w->schrijf(s.data(), static_cast<int>(s.size()));
    w->sluit();

    std::ifstream f(pad, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), {});
    ASSERT_EQ(b.size(), 44u + 14u);
    auto le32 = [&](size_t o) {
        return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
    };
    auto le16 = [&](size_t o) { return int16_t(uint16_t(b[o] | b[o + 1] << 8)); };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(le32(4), 36u + 14u);
    EXPECT_EQ(le16(20), 1); // PCM
    EXPECT_EQ(le16(22), 1); // mono
    EXPECT_EQ(le32(24), 16000u);
    EXPECT_EQ(le16(34), 16);
    EXPECT_EQ(le32(40), 14u);
    std::vector<int16_t> verwacht = {0, 16384, -16384, 32767, -32767, 32767, -32767};
    for (size_t i = 0; i < verwacht.size(); ++i)
        EXPECT_NEAR(le16(44 + 2 * i), verwacht[i], 1) << i;

    auto d = decodeer(pad);
    EXPECT_EQ(d.sampleRate, 16000);
    EXPECT_EQ(d.kanalen, 1);
    EXPECT_EQ(d.samples.size(), 7u);
}

// A full disk: both writers must say so instead of leaving a broken file that looks complete.
TEST(Schrijver, VolleSchijfWordtGemeld) {
    auto s = sinusSamples(440, 16000, 3, 0.5f);
    for (auto maak : {&maakM4aSchrijver, &maakWavSchrijver, &maakM4aInKind}) {
        int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(meldtFout(maak, fd, s));
    }
}

TEST(Omzetter, AchtenveertigKiloHertzStereoWordtZestienKiloHertzMono) {
    Omzetter o(48000, 2);
    EXPECT_EQ(o.capaciteitVoor(2048), 682 + 64);
    EXPECT_EQ(Omzetter(44100, 1).capaciteitVoor(2048), 743 + 64);

    // One second of a 1 kHz tone, the same in both channels, in buffers of 2048.
    std::vector<float> uit;
    std::vector<float> l(2048), r(2048), buf(static_cast<size_t>(o.capaciteitVoor(2048)));
    for (long begin = 0; begin < 48000; begin += 2048) {
        int n = static_cast<int>(std::min<long>(2048, 48000 - begin));
        for (int i = 0; i < n; ++i)
            l[size_t(i)] = r[size_t(i)] = 0.8f * float(std::sin(2 * M_PI * 1000 * double(begin + i) / 48000));
        const float* k[] = {l.data(), r.data()};
        int m = o.zetOm(k, n, buf.data(), o.capaciteitVoor(n));
        ASSERT_LE(m, o.capaciteitVoor(n));
        uit.insert(uit.end(), buf.begin(), buf.begin() + m);
    }
    int m = o.leeg(buf.data(), static_cast<int>(buf.size()));
    uit.insert(uit.end(), buf.begin(), buf.begin() + m);

    EXPECT_NEAR(double(uit.size()), 16000, 2);
    EXPECT_NEAR(frequentie(uit, 16000, 100), 1000, 3);
    // Equal channels keep their level: the downmix averages, it does not add.
    double som = 0;
    for (size_t i = 1000; i < 15000; ++i)
        som += double(uit[i]) * uit[i];
    EXPECT_NEAR(std::sqrt(som / 14000), 0.8 / std::sqrt(2.0), 0.02);
}

// Input that is already 16 kHz (what the sound server hands over with noise suppression) goes through
// as it is, stereo averaged; nothing is held back at the end.
TEST(Omzetter, ZestienKiloHertzGaatOngewijzigdDoor) {
    std::vector<float> l(640), r(640), uit(704);
    for (int i = 0; i < 640; ++i) {
        l[size_t(i)] = 0.5f * float(std::sin(i * 0.37));
        r[size_t(i)] = -0.25f * float(std::cos(i * 0.11));
    }
    const float* mono[] = {l.data()};
    Omzetter een(16000, 1);
    ASSERT_EQ(een.zetOm(mono, 640, uit.data(), een.capaciteitVoor(640)), 640);
    EXPECT_TRUE(std::equal(l.begin(), l.end(), uit.begin()));
    EXPECT_EQ(een.leeg(uit.data(), int(uit.size())), 0);

    const float* stereo[] = {l.data(), r.data()};
    Omzetter twee(16000, 2);
    ASSERT_EQ(twee.zetOm(stereo, 640, uit.data(), twee.capaciteitVoor(640)), 640);
    for (int i = 0; i < 640; ++i)
        EXPECT_FLOAT_EQ(uit[size_t(i)], (l[size_t(i)] + r[size_t(i)]) / 2) << i;
}

TEST(Omzetter, OnbruikbaarFormaatGeeftFout) {
    EXPECT_THROW(Omzetter(0, 2), AudioSysteemFout);
    EXPECT_THROW(Omzetter(48000, 0), AudioSysteemFout);
    EXPECT_THROW(Omzetter(std::nan(""), 1), AudioSysteemFout);
}

TEST(OpnameMap, PriveMapEnBestanden) {
    TijdelijkeMap map;
    opnamemap::zekerPrive(map.pad());
    struct stat st {};
    ASSERT_EQ(::stat(map.pad().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder of ours that others could enter is closed again.
    ::chmod(map.pad().c_str(), 0755);
    opnamemap::zekerPrive(map.pad());
    ::stat(map.pad().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto pad = map.pad() / "zegwerk-opname-x.m4a";
    int fd = opnamemap::maakBestand(pad);
    ::close(fd);
    ::stat(pad.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Never opens a file that is already there.
    EXPECT_THROW(opnamemap::maakBestand(pad), AudioSysteemFout);
}

TEST(OpnameMap, WeigertEenLinkOpDePlekVanDeMap) {
    TijdelijkeMap map;
    auto elders = map.pad().parent_path() / "elders";
    std::filesystem::create_directory(elders);
    std::filesystem::create_directory_symlink(elders, map.pad());
    EXPECT_THROW(opnamemap::zekerPrive(map.pad()), AudioSysteemFout);
}

TEST(OpnameMap, StandaardLigtInDeRuntimeMap) {
    const char* oud = std::getenv("XDG_RUNTIME_DIR");
    std::string bewaard = oud ? oud : "";
    TijdelijkeMap map;
    std::filesystem::create_directories(map.pad());
    ::setenv("XDG_RUNTIME_DIR", map.pad().c_str(), 1);
    EXPECT_EQ(opnamemap::standaard(), map.pad() / "zegwerk");
    ::setenv("XDG_RUNTIME_DIR", "relatief", 1);
    EXPECT_EQ(opnamemap::standaard().filename(), "zegwerk-" + std::to_string(::geteuid()));
    if (oud)
        ::setenv("XDG_RUNTIME_DIR", bewaard.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(OpnameMap, OpruimenTeltAlleenGeslaagdeVerwijderingen) {
    TijdelijkeMap map;
    opnamemap::zekerPrive(map.pad());
    for (auto naam : {"zegwerk-opname-A.m4a", "zegwerk-opname-B.wav", "zegwerk-opnameC.m4a", "ander.m4a"})
        std::ofstream(map.pad() / naam) << "x";
    // Each one's time is when it was last written: when the dictation it held was cut short.
    const timespec tijden[2] = {{1'700'000'000, 0}, {1'700'000'000, 500'000'000}};
    ASSERT_EQ(utimensat(AT_FDCWD, (map.pad() / "zegwerk-opname-A.m4a").c_str(), tijden, 0), 0);
    // An entry that cannot be unlinked (a folder) is skipped without counting.
    std::filesystem::create_directory(map.pad() / "zegwerk-opname-map");
    const std::vector<Datum> verwijderd = opnamemap::ruimOp(map.pad());
    EXPECT_EQ(verwijderd.size(), 2u);
    EXPECT_NE(std::find(verwijderd.begin(), verwijderd.end(), Datum{1'700'000'000'500.0}), verwijderd.end());
    EXPECT_TRUE(std::filesystem::exists(map.pad() / "zegwerk-opnameC.m4a"));
    EXPECT_TRUE(std::filesystem::exists(map.pad() / "ander.m4a"));
    EXPECT_FALSE(std::filesystem::exists(map.pad() / "zegwerk-opname-A.m4a"));
    EXPECT_TRUE(opnamemap::ruimOp(map.pad() / "bestaat-niet").empty());
}

TEST(Ruisonderdrukker, BlokkenVanHoogstensTwintigMilliseconden) {
    EXPECT_EQ(Ruisonderdrukker(48000, 2048).blok(), 512);
    EXPECT_EQ(Ruisonderdrukker(44100, 2048).blok(), 512);
    EXPECT_EQ(Ruisonderdrukker(16000, 2048).blok(), 256);
    EXPECT_EQ(Ruisonderdrukker(8000, 2048).blok(), 128);
}

TEST(Ruisonderdrukker, DemptSteadyRuis) {
    // Three seconds of soft white noise: once the suppressor has learned it, little is left.
    Ruisonderdrukker r(48000, 2048);
    uint32_t toestand = 12345;
    auto ruis = [&] {
        toestand = toestand * 1664525u + 1013904223u;
        return (static_cast<float>(toestand >> 8) / 16777216.0f - 0.5f) * 0.1f;
    };
    double inKwadraat = 0, uitKwadraat = 0;
    std::vector<float> buf(2048);
    for (int b = 0; b < 3 * 48000 / 2048; ++b) {
        for (auto& v : buf)
            v = ruis();
        const bool laatste = b >= 2 * 48000 / 2048;
        if (laatste)
            for (float v : buf)
                inKwadraat += double(v) * v;
        r.verwerk(buf.data(), 2048);
        if (laatste)
            for (float v : buf)
                uitKwadraat += double(v) * v;
    }
    EXPECT_LT(10 * std::log10(uitKwadraat / inKwadraat), -6.0);
}
