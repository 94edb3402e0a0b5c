#include "Opslag/Sleutelkluis.h"
#include "Basis/Uuid.h"
#include "Verwerking/KetenBouwer.h"
#include "linux/SecretServiceSleutelkluis.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <gio/gio.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <thread>

using namespace zegwerk;

namespace {

// Compares a stored value without ever printing it.
::testing::AssertionResult bevat(const std::optional<std::string>& gelezen,
                                 const std::optional<std::string>& verwacht) {
    if (gelezen == verwacht) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "stored value differs (" << (gelezen ? "present" : "absent")
                                         << " vs " << (verwacht ? "present" : "absent") << ")";
}

SleutelkluisFout foutVan(const std::function<void()>& f) {
    try {
        f();
    } catch (const SleutelkluisFout& e) {
        return e;
    }
    return SleutelkluisFout::dienst(0);
}

struct Soort {
    const char* naam;
    std::function<std::unique_ptr<Sleutelkluis>(const std::string& dienst)> maak;
    bool echteSleutelbos;
};

void PrintTo(const Soort& s, std::ostream* os) {
    *os << s.naam;
}

// A service name of our own for each run, so the user's own items are never touched.
std::string proefdienst() {
    return "design.korbelin.zegwerk.proef-" + Uuid::nieuw().tekst();
}

class SleutelkluisGedrag : public ::testing::TestWithParam<Soort> {
  protected:
    void SetUp() override {
        if (GetParam().echteSleutelbos && !SecretServiceSleutelkluis::beschikbaar())
            GTEST_SKIP() << "no Secret Service with an unlocked keyring on the session bus; "
                            "run under scripts/met-diensten to exercise the real key store";
        dienst = proefdienst();
        kluis = GetParam().maak(dienst);
    }
    void TearDown() override {
        if (!kluis) return;
        for (Aanbieder a : alleAanbieders)
            kluis->wis(a);
        kluis->wisToegang();
    }
    std::string dienst;
    std::unique_ptr<Sleutelkluis> kluis;
};

} // namespace

TEST_P(SleutelkluisGedrag, BewarenLezenWissen) {
    Sleutelkluis& k = *kluis;
    EXPECT_TRUE(bevat(k.lees(Aanbieder::openAI), std::nullopt));
    EXPECT_TRUE(bevat(k.leesToegang(), std::nullopt));

    k.bewaar("  sk-proef-openai-1234\n", Aanbieder::openAI);
    EXPECT_TRUE(bevat(k.lees(Aanbieder::openAI), "sk-proef-openai-1234"));

    // Blank: refused, and the earlier key stays.
    EXPECT_EQ(foutVan([&] { k.bewaar(" \t\n\u00a0", Aanbieder::openAI); }), SleutelkluisFout::leeg());
    EXPECT_EQ(foutVan([&] { k.bewaarToegang(""); }), SleutelkluisFout::leeg());
    EXPECT_TRUE(bevat(k.lees(Aanbieder::openAI), "sk-proef-openai-1234"));

    // Saving again replaces.
    k.bewaar("sk-proef-openai-5678", Aanbieder::openAI);
    EXPECT_TRUE(bevat(k.lees(Aanbieder::openAI), "sk-proef-openai-5678"));

    // The two keys and the token are independent.
    k.bewaar("mistral-proef", Aanbieder::mistral);
    k.bewaarToegang("\u2003toegang-proef-é\r\n");
    EXPECT_TRUE(bevat(k.leesToegang(), "toegang-proef-é"));
    k.wis(Aanbieder::openAI);
    EXPECT_TRUE(bevat(k.lees(Aanbieder::openAI), std::nullopt));
    EXPECT_TRUE(bevat(k.lees(Aanbieder::mistral), "mistral-proef"));
    EXPECT_TRUE(bevat(k.leesToegang(), "toegang-proef-é"));
    k.wisToegang();
    EXPECT_TRUE(bevat(k.leesToegang(), std::nullopt));
    EXPECT_TRUE(bevat(k.lees(Aanbieder::mistral), "mistral-proef"));

    // Deleting what is not there succeeds, also twice.
    EXPECT_NO_THROW(k.wis(Aanbieder::openAI));
    EXPECT_NO_THROW(k.wis(Aanbieder::openAI));
    EXPECT_NO_THROW(k.wisToegang());
}

INSTANTIATE_TEST_SUITE_P(
    Opslag, SleutelkluisGedrag,
    ::testing::Values(
        Soort{"geheugen", [](const std::string&) { return std::make_unique<GeheugenSleutelkluis>(); }, false},
        Soort{"secretservice",
              [](const std::string& d) { return std::make_unique<SecretServiceSleutelkluis>(d); }, true}),
    [](const auto& info) { return std::string(info.param.naam); });

TEST(GeheugenSleutelkluis, BeginwaardenOnveranderd) {
    GeheugenSleutelkluis k({{Aanbieder::mistral, " m "}}, "  t  ");
    EXPECT_TRUE(bevat(k.leesToegang(), "  t  "));
    EXPECT_TRUE(bevat(k.lees(Aanbieder::mistral), " m "));
    EXPECT_TRUE(bevat(k.lees(Aanbieder::openAI), std::nullopt));
}

TEST(Sleutelmasker, Maskeren) {
    EXPECT_EQ(Sleutelmasker::maskeer(""), "••••");
    EXPECT_EQ(Sleutelmasker::maskeer("abcdefghijk"), "••••");
    EXPECT_EQ(Sleutelmasker::maskeer("abcdefghijkl"), "abc…ijkl");
    EXPECT_EQ(Sleutelmasker::maskeer(" sk-abcdefghij"), " sk…ghij");
    // Characters, not bytes: eleven accented letters are still too short.
    EXPECT_EQ(Sleutelmasker::maskeer("éééééééééé\u0065\u0301"), "••••");
    EXPECT_EQ(Sleutelmasker::maskeer("👍🏽bcdefghijk🇳🇱"), "👍🏽bc…ijk🇳🇱");
}

TEST(SecretServiceSleutelkluis, Items) {
    EXPECT_EQ(SecretServiceSleutelkluis::dienst, "design.korbelin.zegwerk.api-sleutels");
    EXPECT_EQ(SecretServiceSleutelkluis::account(Aanbieder::openAI), "openai");
    EXPECT_EQ(SecretServiceSleutelkluis::account(Aanbieder::mistral), "mistral");
    EXPECT_EQ(SecretServiceSleutelkluis::label(Aanbieder::openAI), "Zegwerk: OpenAI API-sleutel");
    EXPECT_EQ(SecretServiceSleutelkluis::label(Aanbieder::mistral), "Zegwerk: Mistral API-sleutel");
    EXPECT_EQ(SecretServiceSleutelkluis::toegangLabel, "Zegwerk: toegangstoken");
    const std::map<std::string, std::string> verwacht{{"service", "design.korbelin.zegwerk.api-sleutels"},
                                                      {"account", "zegwerk-toegang"}};
    EXPECT_EQ(SecretServiceSleutelkluis::zoekvraag(SecretServiceSleutelkluis::toegangAccount), verwacht);
    EXPECT_EQ(SecretServiceSleutelkluis().dienstNaam(), SecretServiceSleutelkluis::dienst);
}

namespace {
// The number of items under a service and account; secret-tool's output stays inside this process.
int aantalItems(const std::string& dienst, const std::string& account) {
    const std::string opdracht =
        "secret-tool search --all service '" + dienst + "' account " + account + " 2>&1";
    FILE* p = ::popen(opdracht.c_str(), "r");
    if (!p) return -1;
    int aantal = 0;
    char regel[4096];
    while (std::fgets(regel, sizeof regel, p))
        if (regel[0] == '[') ++aantal;
    ::pclose(p);
    return aantal;
}
} // namespace

// A token stored by hand with secret-tool, as a user does on the desktop, is found; an item that is empty
// or not UTF-8 reads as absent.
TEST(SecretServiceSleutelkluis, DoorSecretToolBewaard) {
    if (!SecretServiceSleutelkluis::beschikbaar())
        GTEST_SKIP() << "no Secret Service with an unlocked keyring on the session bus; run under "
                        "scripts/met-diensten";
    if (std::system("command -v secret-tool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "secret-tool is not installed";
    const std::string dienst = proefdienst();
    SecretServiceSleutelkluis k(dienst);
    const auto bewaarMetHand = [&](const char* account, const char* printf) {
        const std::string opdracht = std::string("printf '") + printf +
                                     "' | secret-tool store --label=proef service '" + dienst + "' account " +
                                     account + " >/dev/null 2>&1";
        return std::system(opdracht.c_str()) == 0;
    };
    // What `echo token | secret-tool store ...` leaves: a line break that is no part of the token.
    ASSERT_TRUE(bewaarMetHand("zegwerk-toegang", " met-de-hand-token\\n"));
    EXPECT_TRUE(bevat(k.leesToegang(), "met-de-hand-token"));
    ASSERT_TRUE(bewaarMetHand("zegwerk-toegang", " \\r\\n"));
    EXPECT_TRUE(bevat(k.leesToegang(), std::nullopt));
    ASSERT_TRUE(bewaarMetHand("zegwerk-toegang", "met-de-hand-token"));
    EXPECT_TRUE(bevat(k.leesToegang(), "met-de-hand-token"));
    // Saving replaces the hand-made item instead of adding a second one.
    k.bewaarToegang("nieuw-token");
    EXPECT_TRUE(bevat(k.leesToegang(), "nieuw-token"));
    EXPECT_EQ(aantalItems(dienst, "zegwerk-toegang"), 1);
    k.wisToegang();
    EXPECT_TRUE(bevat(k.leesToegang(), std::nullopt));

    ASSERT_TRUE(bewaarMetHand("openai", "\\377\\376kapot"));
    EXPECT_TRUE(bevat(k.lees(Aanbieder::openAI), std::nullopt));
    ASSERT_TRUE(bewaarMetHand("mistral", ""));
    EXPECT_TRUE(bevat(k.lees(Aanbieder::mistral), std::nullopt));
    k.wis(Aanbieder::openAI);
    k.wis(Aanbieder::mistral);
}

namespace {

// A session bus of this process's own, with no services to start, always at the same address, so it can
// be stopped and started again; and a keyring on it when asked, keeping its items in the bus's folder.
class PriveBus {
  public:
    PriveBus() {
        char sjabloon[] = "/tmp/zegwerk-bus-XXXXXX";
        if (!::mkdtemp(sjabloon)) return;
        map_ = sjabloon;
        std::ofstream(map_ / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig><type>session"
               "</type><listen>unix:path="
            << (map_ / "bus").string()
            << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        start();
    }
    ~PriveBus() {
        stop();
        std::error_code fout;
        if (!map_.empty()) std::filesystem::remove_all(map_, fout);
    }
    PriveBus(const PriveBus&) = delete;
    PriveBus& operator=(const PriveBus&) = delete;

    bool start() {
        if (map_.empty() || pid_ > 0) return false;
        std::error_code fout;
        std::filesystem::remove(map_ / "bus", fout);
        int uitvoer[2];
        if (::pipe(uitvoer) != 0) return false;
        const std::string opzet = "--config-file=" + (map_ / "bus.conf").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(uitvoer[1], 1);
            ::execlp("dbus-daemon", "dbus-daemon", opzet.c_str(), "--nofork", "--print-address=1", nullptr);
            ::_exit(127);
        }
        ::close(uitvoer[1]);
        char regel[512] = {};
        const ssize_t n = pid_ > 0 ? ::read(uitvoer[0], regel, sizeof regel - 1) : -1;
        ::close(uitvoer[0]);
        adres.clear();
        if (n > 0) adres = std::string(regel, static_cast<std::size_t>(n));
        while (!adres.empty() && adres.back() == '\n')
            adres.pop_back();
        return !adres.empty();
    }
    // The keyring dies with its bus.
    void stop() {
        stopSleutelbos();
        eindig(pid_);
    }

    // A keyring unlocked with a throw-away word, answering once it holds its name on the bus.
    bool startSleutelbos() {
        if (map_.empty() || sleutelbos_ > 0) return false;
        std::filesystem::create_directories(map_ / "home" / "gegevens");
        std::filesystem::create_directories(map_ / "run");
        std::filesystem::permissions(map_ / "run", std::filesystem::perms::owner_all);
        int invoer[2];
        if (::pipe(invoer) != 0) return false;
        sleutelbos_ = ::fork();
        if (sleutelbos_ == 0) {
            ::dup2(invoer[0], 0);
            ::close(invoer[1]);
            const int niets = ::open("/dev/null", O_WRONLY);
            ::dup2(niets, 1);
            ::dup2(niets, 2);
            ::setenv("DBUS_SESSION_BUS_ADDRESS", adres.c_str(), 1);
            ::setenv("HOME", (map_ / "home").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (map_ / "home" / "gegevens").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", (map_ / "run").c_str(), 1);
            ::execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground", "--unlock",
                     "--components=secrets", nullptr);
            ::_exit(127);
        }
        ::close(invoer[0]);
        (void)!::write(invoer[1], "proef", 5);
        ::close(invoer[1]);
        return wachtOpNaam();
    }
    void stopSleutelbos() { eindig(sleutelbos_); }

    std::string adres;

  private:
    static void eindig(pid_t& pid) {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

    bool wachtOpNaam() const {
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            adres.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!bus) return false;
        bool heeft = false;
        const auto tot = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!heeft && std::chrono::steady_clock::now() < tot) {
            GVariant* antwoord = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (antwoord) {
                gboolean b = FALSE;
                g_variant_get(antwoord, "(b)", &b);
                g_variant_unref(antwoord);
                heeft = b;
            }
            if (!heeft) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        g_object_unref(bus);
        return heeft;
    }

    std::filesystem::path map_;
    pid_t pid_ = -1;
    pid_t sleutelbos_ = -1;
};

// The session bus of the environment set to another for the rest of one test.
class AndereSessiebus {
  public:
    explicit AndereSessiebus(const std::string& adres) {
        if (const char* oud = std::getenv("DBUS_SESSION_BUS_ADDRESS")) oud_ = oud;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", adres.c_str(), 1);
    }
    ~AndereSessiebus() {
        if (oud_)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", oud_->c_str(), 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    AndereSessiebus(const AndereSessiebus&) = delete;
    AndereSessiebus& operator=(const AndereSessiebus&) = delete;

  private:
    std::optional<std::string> oud_;
};

} // namespace

// The key store goes through GLib's shared connection to the session bus, which by default ends the whole
// process when the bus goes away. A session bus that restarts must not take the application with it.
TEST(SecretServiceSleutelkluis, EenBusDieWegvaltLaatHetProcesLeven) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PriveBus bus;
            if (bus.adres.empty()) std::exit(2);
            ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.adres.c_str(), 1);
            SecretServiceSleutelkluis kluis(proefdienst());
            // No keyring on this bus: nothing to read, but the connection is made and kept, as it is
            // with a keyring.
            (void)SecretServiceSleutelkluis::beschikbaar();
            try {
                (void)kluis.leesToegang();
            } catch (const SleutelkluisFout&) {
            }
            bus.stop();
            // The end of the connection is reported on GLib's main context, which the application's event
            // loop runs.
            const auto tot = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < tot) {
                while (g_main_context_iteration(nullptr, FALSE)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // And the store still answers, without a bus.
            try {
                (void)kluis.leesToegang();
            } catch (const SleutelkluisFout&) {
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

enum class Gelezen { token, geen, onbereikbaar };

const char* naamVan(Gelezen g) {
    return g == Gelezen::token ? "token" : g == Gelezen::geen ? "geen" : "onbereikbaar";
}

// What the store answers, without ever printing the secret.
Gelezen gelezen(const Sleutelkluis& kluis, const std::string& token) {
    std::optional<std::string> waarde;
    try {
        waarde = kluis.vraagToegang();
    } catch (const SleutelkluisFout& f) {
        // Read the plain way, a store that cannot be asked is none.
        if (kluis.leesToegang()) return Gelezen::token;
        return f.geval() == SleutelkluisFout::Geval::dienst ? Gelezen::onbereikbaar : Gelezen::geen;
    }
    if (!waarde) return Gelezen::geen;
    return *waarde == token ? Gelezen::token : Gelezen::geen;
}

} // namespace

// One store for the whole run, as the application keeps it, on a session bus and a keyring that go away
// and come back in every order: once they are back it finds the token again, and while it cannot reach
// them it says so instead of reading as a missing token.
TEST(SecretServiceSleutelkluis, NaEenBusOfSleutelbosDieTerugkomtWeerGevonden) {
    if (std::system("command -v gnome-keyring-daemon >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gnome-keyring-daemon is not installed";
    PriveBus bus;
    ASSERT_FALSE(bus.adres.empty());
    AndereSessiebus omgeving(bus.adres);
    ASSERT_TRUE(bus.startSleutelbos());
    const std::string token = "token-" + Uuid::nieuw().tekst();
    SecretServiceSleutelkluis kluis(proefdienst());
    kluis.bewaarToegang(token);

    struct Stap {
        const char* wat;
        std::function<bool()> doe;
        Gelezen verwacht;
    };
    const std::vector<Stap> stappen = {
        {"bus en sleutelbos", [] { return true; }, Gelezen::token},
        {"sleutelbos weg, bus blijft", [&] { return bus.stopSleutelbos(), true; }, Gelezen::onbereikbaar},
        {"sleutelbos terug", [&] { return bus.startSleutelbos(); }, Gelezen::token},
        {"bus weg", [&] { return bus.stop(), true; }, Gelezen::onbereikbaar},
        {"bus terug zonder sleutelbos", [&] { return bus.start(); }, Gelezen::onbereikbaar},
        {"sleutelbos terug op de nieuwe bus", [&] { return bus.startSleutelbos(); }, Gelezen::token},
        {"bus met sleutelbos opnieuw gestart",
         [&] { return bus.stop(), bus.start() && bus.startSleutelbos(); }, Gelezen::token},
        {"token door een ander gewist",
         [&] { return SecretServiceSleutelkluis(kluis.dienstNaam()).wisToegang(), true; }, Gelezen::geen},
    };
    for (const Stap& stap : stappen) {
        ASSERT_TRUE(stap.doe()) << stap.wat;
        EXPECT_STREQ(naamVan(gelezen(kluis, token)), naamVan(stap.verwacht)) << stap.wat;
    }
}

namespace {

// The stand-in Secret Service (proef_sleutelbos.py) on a bus of the test's own, in one of its modes, with
// one item whose secret it reads from its input; what it prints stays in this process.
class ProefSleutelbos {
  public:
    ~ProefSleutelbos() { stop(); }

    bool start(const std::string& busAdres, const std::string& modus, const std::string& dienst,
               const std::string& geheim, int bedenktijdMs = 50) {
        int invoer[2], uitvoer[2];
        if (::pipe(invoer) != 0 || ::pipe(uitvoer) != 0) return false;
        const std::string bedenktijd = std::to_string(bedenktijdMs);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(invoer[0], 0);
            ::dup2(uitvoer[1], 1);
            const int niets = ::open("/dev/null", O_WRONLY);
            ::dup2(niets, 2);
            ::close(invoer[1]);
            ::close(uitvoer[0]);
            ::setenv("DBUS_SESSION_BUS_ADDRESS", busAdres.c_str(), 1);
            ::execl("/usr/bin/python3", "python3", ZEGWERK_SLEUTELBOS_PROEF, modus.c_str(), dienst.c_str(),
                    std::string(SecretServiceSleutelkluis::toegangAccount).c_str(), bedenktijd.c_str(),
                    nullptr);
            ::_exit(127);
        }
        ::close(invoer[0]);
        ::close(uitvoer[1]);
        uit_ = uitvoer[0];
        gelezen_ = "\n";
        ::fcntl(uit_, F_SETFL, ::fcntl(uit_, F_GETFL) | O_NONBLOCK);
        const std::string regel = geheim + "\n";
        (void)!::write(invoer[1], regel.data(), regel.size());
        ::close(invoer[1]);
        return wachtOp("klaar", std::chrono::seconds(20));
    }
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        if (uit_ >= 0) ::close(uit_);
        uit_ = -1;
    }

    // How often it printed `wat` so far: "klaar", or the name of a method called on it.
    int aantal(const std::string& wat) {
        lees();
        int n = 0;
        for (std::size_t p = 0; (p = gelezen_.find("\n" + wat + "\n", p)) != std::string::npos; ++p)
            ++n;
        return n;
    }
    bool wachtOp(const std::string& wat, std::chrono::milliseconds hoeLang) {
        const auto tot = std::chrono::steady_clock::now() + hoeLang;
        while (aantal(wat) == 0) {
            if (std::chrono::steady_clock::now() > tot) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

  private:
    void lees() {
        char blok[512];
        for (ssize_t n; uit_ >= 0 && (n = ::read(uit_, blok, sizeof blok)) > 0;)
            gelezen_.append(blok, static_cast<std::size_t>(n));
    }

    pid_t pid_ = -1;
    int uit_ = -1;
    std::string gelezen_ = "\n";
};

enum class Uitkomst { token, geen, vergrendeld, onbereikbaar, onbruikbaar };

const char* naamVan(Uitkomst u) {
    switch (u) {
    case Uitkomst::token:
        return "token";
    case Uitkomst::geen:
        return "geen";
    case Uitkomst::vergrendeld:
        return "vergrendeld";
    case Uitkomst::onbereikbaar:
        return "onbereikbaar";
    case Uitkomst::onbruikbaar:
        return "onbruikbaar";
    }
    return "?";
}

// What the store says when the chain asks, without ever printing the secret.
Uitkomst gevraagd(const Sleutelkluis& kluis, const std::string& token) {
    try {
        const auto waarde = kluis.vraagToegang();
        return waarde == token ? Uitkomst::token : Uitkomst::geen;
    } catch (const SleutelkluisFout& f) {
        switch (f.geval()) {
        case SleutelkluisFout::Geval::vergrendeld:
            return Uitkomst::vergrendeld;
        case SleutelkluisFout::Geval::onbruikbaar:
            return Uitkomst::onbruikbaar;
        default:
            return Uitkomst::onbereikbaar;
        }
    }
}

using std::chrono::milliseconds;
using Klok = std::chrono::steady_clock;

// Short bounds, so a store that hangs costs a test seconds; the program's own are checked below.
constexpr SleutelbosTermijnen proefTermijnen{milliseconds(2000), milliseconds(3000)};

class Sleutelbosproef : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("/usr/bin/python3 -c 'import dbus, gi' >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3-dbus or python3-gi is not installed";
        ASSERT_FALSE(bus.adres.empty());
    }

    PriveBus bus;
    AndereSessiebus omgeving{bus.adres};
    ProefSleutelbos sleutelbos;
    const std::string dienst = proefdienst();
    const std::string token = "token-" + Uuid::nieuw().tekst();
};

} // namespace

// The store in every state the stand-in can put it in: what the chain is told, and that it is told within
// the bounds, whatever the store does. A locked item is not a missing one; a prompt is waited for as long
// as a user may take and no longer, and not at all once its store has left the bus, and it is never
// dismissed (a gnome-keyring dies of that); a store that unlocks nothing at its prompt is locked, and asked
// once; a store that takes the question and never answers is told as unreachable within the bound, not
// after the bus's 25 s twice.
TEST_F(Sleutelbosproef, ElkeStandBinnenDeTermijn) {
    const auto a = proefTermijnen.antwoord, o = proefTermijnen.ontgrendelen;
    const milliseconds speling(1500);
    struct Geval {
        const char* modus;
        Uitkomst verwacht;
        milliseconds minstens, hoogstens;
        const char* gevraagd; // the call the store got, once: the question was not asked twice
    } gevallen[] = {
        {"open", Uitkomst::token, {}, a, "GetSecrets"},
        {"leeg", Uitkomst::geen, {}, a, "SearchItems"},
        {"afgewezen", Uitkomst::vergrendeld, {}, a, "Prompt"},
        {"ontgrendeld", Uitkomst::token, {}, a, "GetSecrets"},
        {"blijft-dicht", Uitkomst::vergrendeld, {}, a, "Prompt"},
        // Left unanswered: the user's time, and the prompt stays.
        {"stil", Uitkomst::vergrendeld, o, o + a, "Prompt"},
        {"weg", Uitkomst::onbereikbaar, {}, a, "Prompt"},
        {"dicht-bij-lezen", Uitkomst::vergrendeld, {}, a, "GetSecrets"},
        {"geen-tekst", Uitkomst::onbruikbaar, {}, a, "GetSecrets"},
        {"hangt", Uitkomst::onbereikbaar, a - milliseconds(100), a + speling, "SearchItems"},
        {"hangt-alles", Uitkomst::onbereikbaar, a - milliseconds(100), a + speling, "GetAll"},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.modus);
        ASSERT_TRUE(sleutelbos.start(bus.adres, g.modus, dienst, token));
        SecretServiceSleutelkluis kluis(dienst, proefTermijnen);
        const auto begin = Klok::now();
        EXPECT_STREQ(naamVan(gevraagd(kluis, token)), naamVan(g.verwacht));
        const auto duur = std::chrono::duration_cast<milliseconds>(Klok::now() - begin);
        EXPECT_GE(duur, g.minstens);
        EXPECT_LT(duur, g.hoogstens) << duur.count() << " ms";
        EXPECT_TRUE(sleutelbos.wachtOp(g.gevraagd, milliseconds(2000)));
        EXPECT_EQ(sleutelbos.aantal(g.gevraagd), 1);
        EXPECT_EQ(sleutelbos.aantal("Dismiss"), 0);
        sleutelbos.stop();
    }
}

// A prompt left to the user past the wait stays on the screen, and what becomes of it holds for the next
// question: answered, that one reads the token without a second prompt; dismissed by the user meanwhile, it
// raises a new one. The store is asked to unlock no more often than the user is asked.
TEST_F(Sleutelbosproef, EenPromptDieBlijftStaanGeldtVoorDeVolgendeVraag) {
    // The user answers halfway through the second question's wait: well after the first gave up, well
    // before the second would.
    const SleutelbosTermijnen termijnen{milliseconds(2000), milliseconds(1500)};
    const milliseconds antwoord(2250);
    struct Geval {
        const char* modus;
        Uitkomst tweede;
        int prompts; // shown to the user over both questions
    } gevallen[] = {
        // The user types the password after the first question gave up, while the second waits.
        {"ontgrendeld", Uitkomst::token, 1},
        // The user cancels it after the first question gave up: the second asks again.
        {"afgewezen", Uitkomst::vergrendeld, 2},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.modus);
        ASSERT_TRUE(sleutelbos.start(bus.adres, g.modus, dienst, token, int(antwoord.count())));
        SecretServiceSleutelkluis kluis(dienst, termijnen);
        const auto begin = Klok::now();
        EXPECT_STREQ(naamVan(gevraagd(kluis, token)), naamVan(Uitkomst::vergrendeld));
        // Past the user's answer, so the second question finds the first prompt answered, or not yet.
        if (g.tweede == Uitkomst::vergrendeld)
            std::this_thread::sleep_until(begin + antwoord + milliseconds(1000));
        EXPECT_STREQ(naamVan(gevraagd(kluis, token)), naamVan(g.tweede));
        EXPECT_EQ(sleutelbos.aantal("Prompt"), g.prompts);
        EXPECT_EQ(sleutelbos.aantal("Unlock"), g.prompts);
        EXPECT_EQ(sleutelbos.aantal("Dismiss"), 0);
        if (g.tweede == Uitkomst::token) {
            // Unlocked from then on: no prompt at all.
            EXPECT_STREQ(naamVan(gevraagd(kluis, token)), naamVan(Uitkomst::token));
            EXPECT_EQ(sleutelbos.aantal("Unlock"), 1);
        }
        sleutelbos.stop();
    }
}

// Reading the plain way never fails: a locked store reads as none, as an unreachable one does.
TEST_F(Sleutelbosproef, LezenGeeftGeenBijEenVergrendeldeSleutelbos) {
    ASSERT_TRUE(sleutelbos.start(bus.adres, "afgewezen", dienst, token));
    SecretServiceSleutelkluis kluis(dienst, proefTermijnen);
    EXPECT_TRUE(bevat(kluis.leesToegang(), std::nullopt));
}

// The bus goes while the store's prompt waits for the user: the wait ends at once, as unreachable.
TEST_F(Sleutelbosproef, EenBusDieWegvaltTijdensDePromptEindigtHetWachten) {
    ASSERT_TRUE(sleutelbos.start(bus.adres, "stil", dienst, token));
    SecretServiceSleutelkluis kluis(dienst, SleutelbosTermijnen{milliseconds(2000), milliseconds(60000)});
    auto vraag = std::async(std::launch::async, [&] { return gevraagd(kluis, token); });
    ASSERT_TRUE(sleutelbos.wachtOp("Prompt", milliseconds(5000)));
    const auto weg = Klok::now();
    bus.stop();
    ASSERT_EQ(vraag.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "still waiting for a prompt whose bus is gone";
    EXPECT_STREQ(naamVan(vraag.get()), naamVan(Uitkomst::onbereikbaar));
    EXPECT_LT(Klok::now() - weg, std::chrono::seconds(5));
}

// A second question while the first waits for the user at the prompt waits for that answer on the user's
// time, not the calls': once the user unlocks, both read the token, and the user saw one prompt. One that
// comes while the store hangs is told within its own bound, not after the first one's.
TEST_F(Sleutelbosproef, EenTweedeVraagWachtOpDeEerste) {
    const SleutelbosTermijnen termijnen{milliseconds(1500), milliseconds(10000)};
    ASSERT_TRUE(sleutelbos.start(bus.adres, "ontgrendeld", dienst, token, 4000));
    SecretServiceSleutelkluis kluis(dienst, termijnen);
    auto eerste = std::async(std::launch::async, [&] { return gevraagd(kluis, token); });
    ASSERT_TRUE(sleutelbos.wachtOp("Prompt", milliseconds(5000)));
    auto tweede = std::async(std::launch::async, [&] { return gevraagd(kluis, token); });
    EXPECT_STREQ(naamVan(eerste.get()), naamVan(Uitkomst::token));
    EXPECT_STREQ(naamVan(tweede.get()), naamVan(Uitkomst::token));
    EXPECT_EQ(sleutelbos.aantal("Prompt"), 1);
    sleutelbos.stop();

    ASSERT_TRUE(sleutelbos.start(bus.adres, "hangt", dienst, token));
    SecretServiceSleutelkluis hangt(dienst, termijnen);
    const auto begin = Klok::now();
    auto a = std::async(std::launch::async, [&] { return gevraagd(hangt, token); });
    ASSERT_TRUE(sleutelbos.wachtOp("SearchItems", milliseconds(5000)));
    auto b = std::async(std::launch::async, [&] { return gevraagd(hangt, token); });
    EXPECT_STREQ(naamVan(a.get()), naamVan(Uitkomst::onbereikbaar));
    EXPECT_STREQ(naamVan(b.get()), naamVan(Uitkomst::onbereikbaar));
    EXPECT_LT(Klok::now() - begin, termijnen.antwoord + milliseconds(1500));
}

// The program's own bounds: the chain hears of a store that does not answer within 30 s of the key-up
// (its read began at the key-down), a user has time to type a password, and the chain waits for its
// read-ahead longer than the store can take.
TEST(SecretServiceSleutelkluis, DeTermijnenVanHetProgramma) {
    const SleutelbosTermijnen t;
    EXPECT_EQ(t.antwoord, std::chrono::seconds(20));
    EXPECT_EQ(t.ontgrendelen, std::chrono::seconds(90));
    EXPECT_LT(t.antwoord, std::chrono::seconds(30));
    EXPECT_LE(t.ontgrendelen, std::chrono::minutes(2));
    EXPECT_LT(t.antwoord + t.ontgrendelen + std::chrono::seconds(10),
              KetenBouwer::VoorgelezenKluis::langsteWacht);
}
