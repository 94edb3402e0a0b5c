// Whole dictations through the controller with the real recorder (conversion, AAC encoding, file) and the
// real chain over CurlTransport, against a stand-in relay on 127.0.0.1:
// - StopTotVerzoek: from the stop of a 60-second recording until the transcription request has arrived
//   at the relay (wall time; the median is the figure).
// - GeheugenNaDictaten: resident memory after the first and after the hundredth dictation.
// The microphone is a stand-in engine that delivers 48 kHz stereo as fast as it is asked (the capture
// path on the sound server has its own benchmark in opnemer.cpp).
#include "AudioOpnemers.h"
#include "BankEngine.h"
#include "Basis/Geheugen.h"
#include "Regelaarbank.h"

#include "Verwerking/ZegwerkServer.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace zegwerk;
using namespace zegwerk::app;
using Klok = std::chrono::steady_clock;

namespace {

// The heap behaves as in the application.
const bool toewijzer = (geheugen::stelToewijzerIn(), true);

// Seconds of something voice-like: a wandering tone with a little noise, in buffers of 2048 frames.
void lever(BankEngine& e, double seconden) {
    static const std::vector<float> toon = [] {
        std::vector<float> v(48000 + 2048);
        uint32_t r = 1;
        for (size_t i = 0; i < v.size(); ++i) {
            double t = double(i) / 48000;
            r = r * 1664525u + 1013904223u;
            v[i] = 0.3f * float(std::sin(2 * M_PI * (180 + 60 * std::sin(2 * M_PI * 3 * t)) * t)) +
                   0.02f * (float(r >> 8) / 16777216.0f - 0.5f);
        }
        return v;
    }();
    const long buffers = std::lround(seconden * 48000 / 2048);
    for (long b = 0; b < buffers && e.tap; ++b) {
        const float* p = toon.data() + size_t(b * 2048) % 48000;
        const float* kanalen[] = {p, p};
        e.tap(TapBuffer{48000, 2, 2048, kanalen});
    }
}

class BankOpnemers final : public Opnemers {
  public:
    explicit BankOpnemers(std::filesystem::path map) : map_(std::move(map)) {}
    std::vector<Datum> ruimOudeOpnamesOp() override { return {}; }
    std::unique_ptr<Opnemer> maak() override {
        AudioOpnemer::Omgeving o;
        o.map = map_;
        o.naarHoofdthread = [](std::function<void()>) {};
        auto e = std::make_unique<BankEngine>();
        engine = e.get();
        o.engine = std::move(e);
        // The encoder in this process, so its cost is counted here.
        o.maakSchrijver = [](AudioFormaat f, int fd) {
            return f == AudioFormaat::m4a ? maakM4aSchrijver(fd) : maakWavSchrijver(fd);
        };
        return std::make_unique<AudioDictaatOpnemer>(std::move(o));
    }
    BankEngine* engine = nullptr;

  private:
    std::filesystem::path map_;
};

// The relay: a bare HTTP listener that notes the moment a transcription request has arrived whole (its
// last body byte read) and answers at once. Bare, so its own parsing does not count in the figure.
class Relay {
  public:
    Relay() {
        luister_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t lengte = sizeof a;
        if (luister_ < 0 || ::bind(luister_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(luister_, 16) != 0 ||
            ::getsockname(luister_, reinterpret_cast<sockaddr*>(&a), &lengte) != 0)
            std::abort();
        poort_ = ntohs(a.sin_port);
        draad_ = std::thread([this] {
            for (;;) {
                int c = ::accept4(luister_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) return;
                bedien(c);
                ::close(c);
            }
        });
    }
    ~Relay() {
        ::shutdown(luister_, SHUT_RDWR);
        ::close(luister_);
        draad_.join();
    }
    std::string adres() const { return "http://127.0.0.1:" + std::to_string(poort_); }
    void vergeet() { aangekomen_.store(0); }
    std::optional<Klok::time_point> aangekomen() const {
        auto t = aangekomen_.load();
        if (!t) return std::nullopt;
        return Klok::time_point(Klok::duration(t));
    }

  private:
    void bedien(int c) {
        std::string in;
        char buf[65536];
        std::size_t kopEind = std::string::npos;
        while (kopEind == std::string::npos) {
            ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0) return;
            in.append(buf, std::size_t(n));
            kopEind = in.find("\r\n\r\n");
        }
        std::string kop = in.substr(0, kopEind);
        for (char& ch : kop)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        std::size_t lengte = 0;
        if (auto p = kop.find("content-length:"); p != std::string::npos)
            lengte = std::stoul(kop.substr(p + 15));
        while (in.size() < kopEind + 4 + lengte) {
            ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0) return;
            in.append(buf, std::size_t(n));
        }
        const bool transcriptie = kop.find(" /v1/audio/transcriptions ") != std::string::npos;
        if (transcriptie) aangekomen_.store(Klok::now().time_since_epoch().count());
        const std::string inhoud =
            transcriptie ? R"({"text":"dit is een proef van het dicteren"})"
                         : R"({"choices":[{"message":{"role":"assistant","content":"Dit is een proef."}}]})";
        const std::string antwoord = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                     std::to_string(inhoud.size()) + "\r\nConnection: close\r\n\r\n" + inhoud;
        (void)!::write(c, antwoord.data(), antwoord.size());
    }

    int luister_ = -1;
    int poort_ = 0;
    std::thread draad_;
    std::atomic<Klok::rep> aangekomen_{0};
};

std::filesystem::path tijdelijkeMap() {
    std::string s = (std::filesystem::temp_directory_path() / "zegwerk-bank-XXXXXX").string();
    if (!::mkdtemp(s.data())) std::abort();
    return s;
}

double rssMB() {
    std::ifstream f("/proc/self/status");
    std::string regel;
    while (std::getline(f, regel))
        if (regel.rfind("VmRSS:", 0) == 0) return std::stod(regel.substr(6)) / 1024.0;
    return 0;
}

// One user set-up: a relay, the application's defaults in a real file with consent and a settings record
// of 100 terms, a focused field, the relay token.
// One relay for the process: the chain reads the relay's address once.
Relay& deRelay() {
    static Relay relay;
    return relay;
}

struct Opzet {
    Relay& relay = deRelay();
    std::filesystem::path map = tijdelijkeMap();
    BankOpnemers opnemers{map / "opnames"};
    bank::Regelaarbank bank;
    std::unique_ptr<Regelaar> regelaar;

    Opzet() {
        ::setenv("ZEGWERK_SERVER", relay.adres().c_str(), 1);
        if (ZegwerkServer::basisAdres() != relay.adres()) std::abort(); // read once per process
        auto standaard = std::make_shared<BestandStandaardOpslag>(map / "design.korbelin.zegwerk.json");
        GedeeldeOpslag opslag(standaard);
        ZegwerkInstellingen i = ZegwerkInstellingen::standaard();
        std::vector<std::string> woorden;
        for (int n = 0; n < 100; ++n)
            woorden.push_back("Term" + std::to_string(n));
        i.zetWoorden(woorden);
        i.motor = Motor::zegwerk;
        i.serverAanbieder = Aanbieder::mistral;
        opslag.schrijfInstellingen(i);
        opslag.schrijfCloudToestemming(
            CloudToestemming::akkoord(gekozenDoel(i).value(), std::nullopt, Datum::nu()));
        bank.toestemmingen.nu = nep::NepToestemmingen::alles();
        bank.plakker.doel =
            DesktopPlakDoel{42, std::string("org.example.tekst"), FocusVeld{1, ":1.5", "/veld"}};
        regelaar = bank.maak(standaard, &opnemers, {}, [] {
            return std::make_shared<GeheugenSleutelkluis>(std::map<Aanbieder, std::string>{},
                                                          std::string("bank-toegang"));
        });
        regelaar->opstarten();
    }
    ~Opzet() {
        regelaar.reset();
        std::filesystem::remove_all(map);
    }

    // Runs the main thread's work until `klaar` holds; false after 30 s.
    template <class F> bool draai(F klaar) {
        auto tot = Klok::now() + std::chrono::seconds(30);
        while (!klaar()) {
            if (Klok::now() > tot) return false;
            bank.klok.voerWachtendeUit();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        bank.klok.voerWachtendeUit();
        return true;
    }

    // What the application does between dictations: its loop runs the work left over for a moment.
    void rust() {
        draai([t = Klok::now() + std::chrono::milliseconds(200)] { return Klok::now() >= t; });
    }

    void neemOp(double seconden) {
        regelaar->startDictaat(Regelaar::Bron::houdtoets);
        if (regelaar->toestand() != Regelaar::Toestand::neemtOp) std::abort();
        lever(*opnemers.engine, seconden);
    }

    // Stops, and returns the time until the request arrived; waits until the text is delivered.
    std::optional<double> stopEnWacht() {
        relay.vergeet();
        auto begin = Klok::now();
        regelaar->stopDictaat();
        std::optional<double> tijd;
        if (draai([&] { return relay.aangekomen().has_value(); }))
            tijd = std::chrono::duration<double>(*relay.aangekomen() - begin).count();
        if (!draai([&] { return regelaar->toestand() == Regelaar::Toestand::klaar; })) return std::nullopt;
        bank.plakker.geplakt.clear();
        return tijd;
    }
};

void StopTotVerzoek(benchmark::State& state) {
    Opzet o;
    std::vector<double> tijden;
    for (auto _ : state) {
        state.PauseTiming();
        o.neemOp(60.0);
        state.ResumeTiming();
        auto t = o.stopEnWacht();
        if (!t) {
            for (const auto& r : o.regelaar->logregels())
                std::fprintf(stderr, "%s\n", r.tekst.c_str());
            state.SkipWithError("geen verzoek aangekomen");
            break;
        }
        state.SetIterationTime(*t);
        tijden.push_back(*t * 1000);
    }
    if (tijden.empty()) return;
    std::sort(tijden.begin(), tijden.end());
    state.counters["mediaan_ms"] = tijden[tijden.size() / 2];
    state.counters["min_ms"] = tijden.front();
    state.counters["max_ms"] = tijden.back();
}
BENCHMARK(StopTotVerzoek)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void GeheugenNaDictaten(benchmark::State& state) {
    for (auto _ : state) {
        Opzet o;
        double na1 = 0;
        for (int n = 1; n <= 100; ++n) {
            o.neemOp(5.0);
            if (!o.stopEnWacht()) {
                state.SkipWithError("dictaat mislukt");
                return;
            }
            if (n == 1) {
                o.rust();
                na1 = rssMB();
            }
        }
        o.rust();
        const double na100 = rssMB();
        ::malloc_trim(0);
        state.counters["rss_na_100_trim_MB"] = rssMB();
        state.counters["rss_na_1_MB"] = na1;
        state.counters["rss_na_100_MB"] = na100;
        state.counters["groei_MB"] = na100 - na1;
    }
}
BENCHMARK(GeheugenNaDictaten)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
