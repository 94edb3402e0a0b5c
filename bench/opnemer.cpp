// The recorder: how long finishing a 60-second recording takes (the encoder runs while recording, so
// the finish only drains it; aim under 20 ms), and the CPU time each second of audio costs while recording:
// through a stand-in engine (conversion, encoding, writing), and through the real capture path on the sound
// server's virtual microphone (scripts/met-diensten), with noise suppression on and off.
#include "AudioOpnemer.h"
#include "BankEngine.h"

#include <benchmark/benchmark.h>
#include <pulse/simple.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zegwerk;

namespace {

// A second of something voice-like at 48 kHz stereo: a wandering tone with noise, in buffers of 2048.
struct Signaal {
    std::vector<std::vector<float>> kanalen;
    Signaal() : kanalen(2, std::vector<float>(48000 + 2048)) {
        uint32_t r = 1;
        for (size_t i = 0; i < kanalen[0].size(); ++i) {
            double t = double(i) / 48000;
            r = r * 1664525u + 1013904223u;
            float v = 0.3f * float(std::sin(2 * M_PI * (180 + 60 * std::sin(2 * M_PI * 3 * t)) * t)) +
                      0.02f * (float(r >> 8) / 16777216.0f - 0.5f);
            kanalen[0][i] = kanalen[1][i] = v;
        }
    }
    void lever(BankEngine& e, double seconden) const {
        const long buffers = std::lround(seconden * 48000 / 2048);
        for (long b = 0; b < buffers; ++b) {
            size_t begin = size_t(b * 2048) % 48000;
            const float* p[] = {kanalen[0].data() + begin, kanalen[1].data() + begin};
            e.tap(TapBuffer{48000, 2, 2048, p});
        }
    }
};

std::filesystem::path bankMap() {
    static std::filesystem::path map = [] {
        std::string s = (std::filesystem::temp_directory_path() / "zegwerk-bank-XXXXXX").string();
        if (!::mkdtemp(s.data())) std::abort();
        return std::filesystem::path(s) / "opnames";
    }();
    return map;
}

std::unique_ptr<AudioOpnemer> maak(BankEngine*& engine) {
    auto e = std::make_unique<BankEngine>();
    engine = e.get();
    AudioOpnemer::Omgeving o;
    o.engine = std::move(e);
    o.naarHoofdthread = [](std::function<void()>) {};
    o.map = bankMap();
    // The encoder in this process, so its cost is counted here.
    o.maakSchrijver = [](AudioFormaat f, int fd) {
        return f == AudioFormaat::m4a ? maakM4aSchrijver(fd) : maakWavSchrijver(fd);
    };
    return std::make_unique<AudioOpnemer>(std::move(o));
}

double cpuSeconden() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

AudioFormaat formaatVan(const benchmark::State& state) {
    return state.range(0) ? AudioFormaat::wav : AudioFormaat::m4a;
}

void RondAfNaZestigSeconden(benchmark::State& state) {
    static const Signaal signaal;
    for (auto _ : state) {
        BankEngine* engine = nullptr;
        auto o = maak(engine);
        o->start(false);
        o->begin(formaatVan(state));
        signaal.lever(*engine, 60);
        auto begin = std::chrono::steady_clock::now();
        auto afronding = o->rondAf();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        if (afronding.fout || !afronding.opname.bestand) state.SkipWithError("opname mislukt");
        o->annuleer();
        if (afronding.opname.bestand) std::filesystem::remove(*afronding.opname.bestand);
    }
}
BENCHMARK(RondAfNaZestigSeconden)
    ->ArgName("wav")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// CPU time of the tap (meter, level, conversion to 16 kHz mono, encoding, writing) per second of audio.
void CpuPerSecondeAudio(benchmark::State& state) {
    static const Signaal signaal;
    BankEngine* engine = nullptr;
    auto o = maak(engine);
    o->start(false);
    o->begin(formaatVan(state));
    double cpu = 0, audio = 0;
    for (auto _ : state) {
        double voor = cpuSeconden();
        signaal.lever(*engine, 10);
        cpu += cpuSeconden() - voor;
        audio += std::lround(10.0 * 48000 / 2048) * 2048.0 / 48000;
    }
    auto afronding = o->rondAf();
    o->annuleer();
    if (afronding.opname.bestand) std::filesystem::remove(*afronding.opname.bestand);
    state.counters["cpu_ms_per_audio_s"] = 1000 * cpu / audio;
}
BENCHMARK(CpuPerSecondeAudio)->ArgName("wav")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Plays the voice-like signal into the sink the virtual microphone listens to, in real time, from a child
// process so that its cost does not count as the recorder's.
class Speler {
  public:
    Speler() {
        pa_sample_spec monsters{PA_SAMPLE_FLOAT32LE, 48000, 2};
        int fout = 0;
        pa_simple* s = pa_simple_new(nullptr, "Zegwerk-bank", PA_STREAM_PLAYBACK, nullptr, "stem", &monsters,
                                     nullptr, nullptr, &fout);
        if (!s) return;
        pa_simple_free(s);
        kind_ = ::fork();
        if (kind_ != 0) return;
        s = pa_simple_new(nullptr, "Zegwerk-bank", PA_STREAM_PLAYBACK, nullptr, "stem", &monsters, nullptr,
                          nullptr, &fout);
        if (!s) ::_exit(1);
        static const Signaal signaal;
        std::vector<float> blok(2 * 2048);
        for (size_t b = 0;; ++b) {
            size_t begin = (b * 2048) % 48000;
            for (size_t i = 0; i < 2048; ++i)
                blok[2 * i] = blok[2 * i + 1] = signaal.kanalen[0][begin + i];
            if (pa_simple_write(s, blok.data(), blok.size() * sizeof(float), nullptr) < 0) ::_exit(1);
        }
    }
    ~Speler() {
        if (kind_ > 0) {
            ::kill(kind_, SIGTERM);
            ::waitpid(kind_, nullptr, 0);
        }
    }
    bool speelt() const { return kind_ > 0; }

  private:
    pid_t kind_ = -1;
};

double procesCpu() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// CPU seconds used so far by the sound server (every process called pulseaudio or pipewire of this user).
double serverCpu() {
    double totaal = 0;
    DIR* d = ::opendir("/proc");
    if (!d) return 0;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream f(std::string("/proc/") + e->d_name + "/stat");
        std::string regel;
        if (!std::getline(f, regel)) continue;
        auto open = regel.find('('), dicht = regel.rfind(')');
        if (open == std::string::npos || dicht == std::string::npos) continue;
        std::string naam = regel.substr(open + 1, dicht - open - 1);
        if (naam != "pulseaudio" && naam != "pipewire" && naam != "pipewire-pulse") continue;
        std::istringstream rest(regel.substr(dicht + 2));
        std::string veld;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> veld; ++i) {
            if (i == 14) utime = std::stoull(veld);
            if (i == 15) stime = std::stoull(veld);
        }
        totaal += double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
    }
    ::closedir(d);
    return totaal;
}

// The whole application-side capture path on the virtual microphone: libpulse's thread, noise suppression
// when asked, the tap (meter, level, conversion), AAC encoding and writing. Ten seconds of real time per
// iteration; the figure is this process's CPU time per second of recording, and the sound server's beside it.
void CpuEchteOpname(benchmark::State& state) {
    Speler speler;
    if (!speler.speelt()) {
        state.SkipWithError("geen geluidsserver (draai onder scripts/met-diensten)");
        return;
    }
    const bool ruis = state.range(0) != 0;
    double cpu = 0, server = 0, audio = 0;
    for (auto _ : state) {
        AudioOpnemer::Omgeving omgeving;
        omgeving.naarHoofdthread = [](std::function<void()>) {};
        omgeving.map = bankMap();
        AudioOpnemer o(std::move(omgeving));
        try {
            o.start(ruis);
            o.begin(AudioFormaat::m4a);
        } catch (...) {
            state.SkipWithError("opname starten mislukt");
            return;
        }
        if (ruis && !o.ruisonderdrukkingActief) state.SkipWithError("ruisonderdrukking niet actief");
        const double cpuVoor = procesCpu(), serverVoor = serverCpu();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        cpu += procesCpu() - cpuVoor;
        server += serverCpu() - serverVoor;
        audio += 10;
        auto afronding = o.rondAf();
        o.annuleer();
        if (afronding.fout || !afronding.opname.bestand) state.SkipWithError("opname mislukt");
        if (afronding.opname.bestand) std::filesystem::remove(*afronding.opname.bestand);
    }
    state.counters["cpu_ms_per_audio_s"] = 1000 * cpu / audio;
    state.counters["server_cpu_ms_per_audio_s"] = 1000 * server / audio;
}
BENCHMARK(CpuEchteOpname)
    ->ArgName("ruis")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
