#include "Basis/Configuratie.h"
#include "Basis/JsonHulp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

using namespace zegwerk;

TEST(Configuratie, Serveradres) {
    struct Geval {
        const char* tekst;
        std::optional<std::string> adres;
    } gevallen[] = {
        {"https://relay.example.org", "https://relay.example.org"},
        {"https://relay.example.org/", "https://relay.example.org"},
        {"HTTPS://Relay.Example.org:8443", "https://Relay.Example.org:8443"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://localhost:3000/", "http://localhost:3000"},
        {"http://[::1]:9000", "http://[::1]:9000"},
        {"http://relay.example.org", std::nullopt}, // the token would cross the network in the clear
        {"http://127.0.0.1.example.org", std::nullopt},
        {"http://10.0.0.1", std::nullopt},
        {"http://localhost@evil.example", std::nullopt},
        {"https://user:pw@relay.example.org", std::nullopt},
        {"https://relay.example.org/api", std::nullopt},
        {"https://relay.example.org?x=1", std::nullopt},
        {"https://relay.example.org:0", std::nullopt},
        {"https://relay.example.org:99999", std::nullopt},
        {"https://", std::nullopt},
        {"ftp://relay.example.org", std::nullopt},
        {"relay.example.org", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(configuratie::serverAdres(g.tekst), g.adres) << g.tekst;
    EXPECT_TRUE(configuratie::serverAdres(configuratie::standaardServer()));
    EXPECT_TRUE(configuratie::standaardServer().starts_with("https://"));
}

TEST(Configuratie, KeuzeVanServer) {
    const std::string standaard(configuratie::standaardServer());
    const Json bestand = Json::parse(R"({"server":"https://uit.bestand.example"})");
    const Json fout = Json::parse(R"({"server":"http://uit.bestand.example"})");
    const Json geenTekst = Json::parse(R"({"server":42})");
    EXPECT_EQ(configuratie::kiesServer("https://uit.omgeving.example", &bestand),
              "https://uit.omgeving.example");
    EXPECT_EQ(configuratie::kiesServer(nullptr, &bestand), "https://uit.bestand.example");
    EXPECT_EQ(configuratie::kiesServer("", &bestand), "https://uit.bestand.example");
    EXPECT_EQ(configuratie::kiesServer("http://uit.omgeving.example", &bestand),
              "https://uit.bestand.example");
    EXPECT_EQ(configuratie::kiesServer(nullptr, &fout), standaard);
    EXPECT_EQ(configuratie::kiesServer(nullptr, &geenTekst), standaard);
    EXPECT_EQ(configuratie::kiesServer(nullptr, nullptr), standaard);
}

TEST(Configuratie, BestandLezen) {
    const auto map =
        std::filesystem::temp_directory_path() / ("zegwerk-config-" + std::to_string(::getpid()));
    const char* oud = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> bewaard = oud ? std::optional<std::string>(oud) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", map.c_str(), 1);

    EXPECT_EQ(configuratie::bestand(), map / "zegwerk" / "config.json");
    EXPECT_FALSE(configuratie::lees());
    std::filesystem::create_directories(map / "zegwerk");
    std::ofstream(map / "zegwerk" / "config.json") << R"({"server":"http://127.0.0.1:4321/"})";
    const auto j = configuratie::lees();
    ASSERT_TRUE(j);
    EXPECT_EQ(configuratie::kiesServer(nullptr, &*j), "http://127.0.0.1:4321");
    std::ofstream(map / "zegwerk" / "config.json") << "[1, 2";
    EXPECT_FALSE(configuratie::lees());

    if (bewaard)
        ::setenv("XDG_CONFIG_HOME", bewaard->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(map);
}

// A refused address is not dropped in silence: the choice says which one was refused, where it came
// from and why, in words a user can act on, without any user information it held.
TEST(Configuratie, GeweigerdAdresMetReden) {
    const Json bestand = Json::parse(R"({"server":"http://uit.bestand.example"})");
    const Json goed = Json::parse(R"({"server":"https://uit.bestand.example"})");
    const Json geenTekst = Json::parse(R"({"server":42})");

    auto k = configuratie::kiesServerMetReden("https://relay.example.org/api", &bestand);
    EXPECT_EQ(k.adres, std::string(configuratie::standaardServer()));
    ASSERT_EQ(k.geweigerd.size(), 2u);
    EXPECT_EQ(k.geweigerd[0].bron, "ZEGWERK_SERVER");
    EXPECT_EQ(k.geweigerd[0].adres, "https://relay.example.org/api");
    EXPECT_EQ(k.geweigerd[1].bron, configuratie::bestand().string());
    EXPECT_NE(k.geweigerd[0].reden, k.geweigerd[1].reden);

    k = configuratie::kiesServerMetReden("https://uit.omgeving.example", &bestand);
    EXPECT_EQ(k.adres, "https://uit.omgeving.example");
    EXPECT_TRUE(k.geweigerd.empty()) << "the file is not read when the environment wins";
    k = configuratie::kiesServerMetReden("", &goed);
    EXPECT_EQ(k.adres, "https://uit.bestand.example");
    EXPECT_TRUE(k.geweigerd.empty());
    k = configuratie::kiesServerMetReden(nullptr, &geenTekst);
    ASSERT_EQ(k.geweigerd.size(), 1u);
    EXPECT_FALSE(k.geweigerd[0].reden.empty());

    // One reason per kind of fault; the secret part of user information never shows.
    const char* fouten[] = {
        "relay.example.org",        "ftp://relay.example.org",         "https://relay.example.org/api",
        "http://relay.example.org", "https://relay.example.org:99999", "https://re lay"};
    std::set<std::string> redenen;
    for (const char* f : fouten) {
        auto r = configuratie::waaromGeweigerd(f);
        ASSERT_TRUE(r) << f;
        redenen.insert(*r);
    }
    EXPECT_GE(redenen.size(), 5u);
    EXPECT_FALSE(configuratie::waaromGeweigerd("https://relay.example.org"));
    k = configuratie::kiesServerMetReden("https://user:geheim@relay.example.org", nullptr);
    ASSERT_EQ(k.geweigerd.size(), 1u);
    EXPECT_EQ(k.geweigerd[0].adres.find("geheim"), std::string::npos);
}
