// Recordings from a real sound server: scripts/met-diensten starts PulseAudio with a sink "stil" whose
// monitor feeds the default source "zegwerk-mic". Without that server these tests skip.
#include "AudioOpnemer.h"
#include "Hulp.h"
#include "PulseEngine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <pulse/error.h>
#include <pulse/pulseaudio.h>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zegwerk;
using namespace zegwerk::test;
using namespace std::chrono_literals;

namespace {

std::string voerUit(const std::string& opdracht) {
    std::string uit;
    if (FILE* p = ::popen((opdracht + " 2>/dev/null").c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            uit += buf;
        ::pclose(p);
    }
    while (!uit.empty() && (uit.back() == '\n' || uit.back() == ' '))
        uit.pop_back();
    return uit;
}

// Plays into a sink until it is dropped. The server asks for the sound and keeps a second of it ahead,
// so a test thread that a busy machine holds up never leaves the sink without (it would play silence
// meanwhile: a gap in the tone); early requests still have the sink render in steps of about 10 ms, as a
// microphone delivers.
class Speler {
  public:
    // Writes `frames` frames in the stream's format, the first being frame `index` of the signal.
    using Vul = std::function<void(void* doel, size_t frames, long index)>;

    Speler(const char* sink, pa_sample_spec formaat, Vul vul) : formaat_(formaat), vul_(std::move(vul)) {
        lus_ = pa_threaded_mainloop_new();
        if (!lus_) return;
        ctx_ = pa_context_new(pa_threaded_mainloop_get_api(lus_), "zegwerk-test");
        if (!ctx_) return;
        pa_context_set_state_callback(ctx_, &Speler::wek, lus_);
        pa_threaded_mainloop_lock(lus_);
        if (pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
            pa_threaded_mainloop_start(lus_) >= 0)
            speelt_ = verbind(sink);
        pa_threaded_mainloop_unlock(lus_);
    }
    // A sine, 44.1 kHz mono.
    Speler(const char* sink, double hz, float amplitude)
        : Speler(sink, pa_sample_spec{PA_SAMPLE_FLOAT32LE, 44100, 1},
                 [hz, amplitude](void* doel, size_t frames, long index) {
                     auto* v = static_cast<float*>(doel);
                     for (size_t i = 0; i < frames; ++i)
                         v[i] = amplitude *
                                static_cast<float>(std::sin(2 * M_PI * hz * double(index + long(i)) / 44100));
                 }) {}
    ~Speler() {
        if (!lus_) return;
        pa_threaded_mainloop_stop(lus_);
        if (stroom_) {
            pa_stream_disconnect(stroom_);
            pa_stream_unref(stroom_);
        }
        if (ctx_) {
            pa_context_disconnect(ctx_);
            pa_context_unref(ctx_);
        }
        pa_threaded_mainloop_free(lus_);
    }
    Speler(const Speler&) = delete;
    Speler& operator=(const Speler&) = delete;
    bool speelt() const { return speelt_; }

  private:
    // With the loop's lock held.
    bool verbind(const char* sink) {
        while (pa_context_get_state(ctx_) != PA_CONTEXT_READY) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(ctx_))) return false;
            pa_threaded_mainloop_wait(lus_);
        }
        stroom_ = pa_stream_new(ctx_, "toon", &formaat_, nullptr);
        if (!stroom_) return false;
        pa_stream_set_state_callback(stroom_, &Speler::wekStroom, lus_);
        pa_stream_set_write_callback(stroom_, &Speler::schrijf, this);
        const auto seconde = static_cast<uint32_t>(pa_bytes_per_second(&formaat_));
        const auto frame = static_cast<uint32_t>(pa_frame_size(&formaat_));
        pa_buffer_attr attr{static_cast<uint32_t>(-1), seconde, static_cast<uint32_t>(-1),
                            seconde / 100 / frame * frame, static_cast<uint32_t>(-1)};
        if (pa_stream_connect_playback(stroom_, sink, &attr, PA_STREAM_EARLY_REQUESTS, nullptr, nullptr) < 0)
            return false;
        while (pa_stream_get_state(stroom_) != PA_STREAM_READY) {
            if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stroom_))) return false;
            pa_threaded_mainloop_wait(lus_);
        }
        return true;
    }
    static void wek(pa_context*, void* lus) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(lus), 0);
    }
    static void wekStroom(pa_stream*, void* lus) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(lus), 0);
    }
    static void schrijf(pa_stream* s, size_t bytes, void* p) {
        auto* zelf = static_cast<Speler*>(p);
        const size_t frame = pa_frame_size(&zelf->formaat_);
        const size_t frames = bytes / frame;
        if (frames == 0) return;
        zelf->blok_.resize(frames * frame);
        zelf->vul_(zelf->blok_.data(), frames, zelf->index_);
        zelf->index_ += static_cast<long>(frames);
        pa_stream_write(s, zelf->blok_.data(), zelf->blok_.size(), nullptr, 0, PA_SEEK_RELATIVE);
    }

    pa_sample_spec formaat_;
    Vul vul_;
    pa_threaded_mainloop* lus_ = nullptr;
    pa_context* ctx_ = nullptr;
    pa_stream* stroom_ = nullptr;
    bool speelt_ = false;
    long index_ = 0;                  // on the loop's thread
    std::vector<unsigned char> blok_; // on the loop's thread
};

// Blocks the recorder posts for the main thread; the test runs them as its main loop would.
class Hoofdthread {
  public:
    AudioOpnemer::NaarHoofdthread poster() {
        return [this](std::function<void()> f) {
            std::lock_guard vast(m_);
            rij_.push_back(std::move(f));
            cv_.notify_all();
        };
    }
    bool wachtEnVoerUit(std::chrono::milliseconds max) {
        std::unique_lock vast(m_);
        if (!cv_.wait_for(vast, max, [this] { return !rij_.empty(); })) return false;
        auto rij = std::move(rij_);
        rij_.clear();
        vast.unlock();
        for (auto& f : rij)
            f();
        return true;
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::function<void()>> rij_;
};

// An idle null sink sleeps up to two seconds between renders, so a tone played into it reaches its
// monitor only after a while. Waits (at most 10 s, for a busy machine) until the running recorder hears
// it.
bool wachtOpToon(AudioOpnemer& o) {
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard vast(o.slot);
            if (o.niveau > -30) return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

double seconden(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A recording's length against the moments its test saw: at least the time from the return of begin()
// to the call of rondAf(), at most the time from the call of begin() to the return of rondAf(), either
// within `marge` (the server hands over audio in fragments). Not the wall clock across rondAf(): that also
// waits for the encoder to finish the file, which a busy machine holds up for a second and more.
::testing::AssertionResult duurTussen(double duur, double minstens, double hoogstens, double marge) {
    if (duur >= minstens - marge && duur <= hoogstens + marge) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << duur << " s opgenomen, verwacht tussen " << minstens << " en "
                                         << hoogstens << " s (marge " << marge << " s)";
}

class EchtApparaat : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PulseEngine().hardwareFormaat())
            GTEST_SKIP() << "geen geluidsserver (draai onder scripts/met-diensten)";
        if (voerUit("pactl get-default-source") != "zegwerk-mic")
            GTEST_SKIP() << "de standaardinvoer is niet de virtuele microfoon van scripts/met-diensten";
    }

    std::unique_ptr<AudioOpnemer> maak() {
        AudioOpnemer::Omgeving o;
        o.engine = std::make_unique<PulseEngine>();
        o.naarHoofdthread = hoofd.poster();
        o.map = map.pad();
        o.aacProgramma = ZEGWERK_AAC_PROGRAMMA;
        return std::make_unique<AudioOpnemer>(std::move(o));
    }

    TijdelijkeMap map;
    Hoofdthread hoofd;
};

} // namespace

TEST_F(EchtApparaat, OpnameWordtAacZestienKiloHertzMono) {
    Speler speler("stil", 440, 0.5f);
    ASSERT_TRUE(speler.speelt());

    auto o = maak();
    EXPECT_FALSE(o->invoerIsBluetooth());
    o->start(false);
    ASSERT_TRUE(o->invoerFormaat);
    EXPECT_TRUE(o->engine().isRunning());
    ASSERT_TRUE(wachtOpToon(*o));
    const auto voorBegin = std::chrono::steady_clock::now();
    o->begin(AudioFormaat::m4a);
    const auto begonnen = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    const auto eind = std::chrono::steady_clock::now();
    auto [opname, fout] = o->rondAf();
    const auto klaar = std::chrono::steady_clock::now();
    o->annuleer();
    EXPECT_FALSE(o->engine().isRunning());

    EXPECT_FALSE(fout) << beschrijving(fout);
    EXPECT_FALSE(opname.onvolledig);
    EXPECT_TRUE(
        duurTussen(opname.meting.duur(), seconden(eind - begonnen), seconden(klaar - voorBegin), 0.35));
    // A sine of amplitude 0.5 is 20·log10(0.5/√2) ≈ -9 dB.
    EXPECT_NEAR(opname.meting.niveauDB(), -9.0, 3.0);
    ASSERT_TRUE(opname.bestand);
    auto d = decodeer(*opname.bestand);
    EXPECT_EQ(d.codec, "aac");
    EXPECT_EQ(d.sampleRate, 16000);
    EXPECT_EQ(d.kanalen, 1);
    EXPECT_NEAR(d.duur, opname.meting.duur(), 0.1);
    EXPECT_NEAR(mediaanFrequentie(d.samples, 16000, 0, d.samples.size()), 440, 3);
}

// The null sink hands its monitor sound in small steps; the recorder still wakes only a few dozen times
// a second, and loses nothing of it.
TEST_F(EchtApparaat, WektEenPaarDozijnKeerPerSecondeEnVerliestNiets) {
    Speler speler("stil", 440, 0.5f);
    auto o = maak();
    o->start(false);
    ASSERT_TRUE(wachtOpToon(*o));
    auto& engine = dynamic_cast<PulseEngine&>(o->engine());
    const auto voorBegin = std::chrono::steady_clock::now();
    o->begin(AudioFormaat::m4a);
    const long voor = engine.wekkingen();
    const auto begonnen = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    const long wekkingen = engine.wekkingen() - voor;
    const auto eind = std::chrono::steady_clock::now();
    auto [opname, fout] = o->rondAf();
    const auto klaar = std::chrono::steady_clock::now();
    o->annuleer();
    EXPECT_FALSE(fout) << beschrijving(fout);
    const double perSeconde = wekkingen / seconden(eind - begonnen);
    EXPECT_LE(perSeconde, 45) << wekkingen << " keer gewekt";
    EXPECT_GE(perSeconde, 10) << wekkingen << " keer gewekt";
    EXPECT_TRUE(
        duurTussen(opname.meting.duur(), seconden(eind - begonnen), seconden(klaar - voorBegin), 0.35));
}

// A sound thread that a busy machine holds up reads late: the server keeps what the microphone delivers
// meanwhile, and every frame still comes, once and in order. The signal numbers its frames, in the sink's
// own 16-bit format so that they come through unchanged: the test counts frames instead of timing them.
TEST_F(EchtApparaat, EenLateLezingVerliestGeenMonster) {
    Speler speler("stil", pa_sample_spec{PA_SAMPLE_S16LE, 44100, 2},
                  [](void* doel, size_t frames, long index) {
                      auto* v = static_cast<int16_t*>(doel);
                      for (size_t i = 0; i < frames; ++i) {
                          const long n = index + long(i);
                          v[2 * i] = static_cast<int16_t>(1 + n % 30000);
                          v[2 * i + 1] = static_cast<int16_t>(1 + n / 30000 % 30000);
                      }
                  });
    ASSERT_TRUE(speler.speelt());
    std::mutex m;
    long eerste = -1, vorige = -1, frames = 0, sprongen = 0, stil = 0, naOphouden = 0; // under m
    std::atomic<bool> ophouden{false}, opgehouden{false};
    PulseEngine engine;
    engine.installeerTap(2048, InvoerFormaat{44100, 2}, [&](const TapBuffer& b) {
        {
            std::lock_guard vast(m);
            for (int i = 0; i < b.frames; ++i) {
                const long l = std::lround(b.data[0][i] * 32768), r = std::lround(b.data[1][i] * 32768);
                // Silence comes only before the signal has reached the microphone.
                if (l == 0 && r == 0) {
                    if (eerste >= 0) ++stil;
                    continue;
                }
                const long n = l - 1 + 30000 * (r - 1);
                if (eerste < 0)
                    eerste = n;
                else if (n != vorige + 1)
                    ++sprongen;
                vorige = n;
                ++frames;
            }
            if (opgehouden) naOphouden += b.frames;
        }
        if (ophouden.exchange(false)) {
            std::this_thread::sleep_for(1s);
            opgehouden = true;
        }
    });
    engine.start();
    const auto wachtTot = [&](auto klaar) {
        for (int i = 0; i < 200; ++i) {
            {
                std::lock_guard vast(m);
                if (klaar()) return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    };
    ASSERT_TRUE(wachtTot([&] { return eerste >= 0; }));
    ophouden = true;
    // What the server kept during the held-up second, and half a second after it.
    ASSERT_TRUE(wachtTot([&] { return naOphouden >= 44100 + 22050; }));
    engine.haalIn();
    engine.verwijderTap();
    engine.stop();

    std::lock_guard vast(m);
    EXPECT_EQ(sprongen, 0);
    EXPECT_EQ(stil, 0);
    EXPECT_EQ(frames, vorige - eerste + 1);
}

TEST_F(EchtApparaat, RuisonderdrukkingGeeftEenKanaal) {
    Speler speler("stil", 440, 0.3f);
    auto o = maak();
    o->start(true);
    EXPECT_TRUE(o->ruisonderdrukkingActief);
    // The server mixes down and resamples; the suppressor runs at the recording's own rate.
    EXPECT_EQ(o->invoerFormaat->kanalen, 1);
    EXPECT_EQ(o->invoerFormaat->sampleRate, 16000);
    ASSERT_TRUE(wachtOpToon(*o));
    const auto voorBegin = std::chrono::steady_clock::now();
    o->begin(AudioFormaat::m4a);
    const auto begonnen = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1s);
    const auto eind = std::chrono::steady_clock::now();
    auto [opname, fout] = o->rondAf();
    const auto klaar = std::chrono::steady_clock::now();
    o->annuleer();
    EXPECT_FALSE(fout) << beschrijving(fout);
    EXPECT_TRUE(
        duurTussen(opname.meting.duur(), seconden(eind - begonnen), seconden(klaar - voorBegin), 0.25));
    auto d = decodeer(*opname.bestand);
    EXPECT_EQ(d.kanalen, 1);
    EXPECT_NEAR(d.duur, opname.meting.duur(), 0.1);
}

// Another default input mid-recording stops the engine; the restart goes on in the same file.
TEST_F(EchtApparaat, WisselVanInvoerTijdensDeOpname) {
    struct Opruimen {
        std::string sink, bron;
        ~Opruimen() {
            voerUit("pactl set-default-source zegwerk-mic");
            if (!bron.empty()) voerUit("pactl unload-module " + bron);
            if (!sink.empty()) voerUit("pactl unload-module " + sink);
        }
    } opruimen;
    opruimen.sink = voerUit("pactl load-module module-null-sink sink_name=stil2");
    opruimen.bron =
        voerUit("pactl load-module module-virtual-source source_name=zegwerk-mic2 master=stil2.monitor");
    ASSERT_FALSE(opruimen.sink.empty());
    ASSERT_FALSE(opruimen.bron.empty());

    Speler eerste("stil", 440, 0.5f), tweede("stil2", 660, 0.5f);
    // The new sink's first sleep after loading (see wachtOpToon) must be over before the switch.
    std::this_thread::sleep_for(2200ms);
    auto o = maak();
    int wijzigingen = 0;
    o->opConfiguratieWijziging = [&] { ++wijzigingen; };
    o->start(false);
    ASSERT_TRUE(wachtOpToon(*o));
    // The recording's length is held against the moments this test saw, not against fixed figures:
    // starting pactl alone can take longer than the tolerance on a loaded machine.
    const auto begin = std::chrono::steady_clock::now();
    o->begin(AudioFormaat::m4a);
    const auto begonnen = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1s);

    const auto wissel = std::chrono::steady_clock::now();
    voerUit("pactl set-default-source zegwerk-mic2");
    ASSERT_TRUE(hoofd.wachtEnVoerUit(10s));
    const auto gemeld = std::chrono::steady_clock::now();
    EXPECT_GE(wijzigingen, 1);
    EXPECT_FALSE(o->engine().isRunning());
    double duurVoor;
    {
        std::lock_guard vast(o->slot);
        duurVoor = o->meting->duur();
    }
    // Recorded until the switch, which came between the command and its notice.
    EXPECT_GE(duurVoor, seconden(wissel - begonnen) - 0.35);
    EXPECT_LE(duurVoor, seconden(gemeld - begin) + 0.35);
    const auto herstart = std::chrono::steady_clock::now();
    EXPECT_EQ(o->herstartNaWijziging(), FormaatBesluit::ongewijzigd);
    const auto herstartKlaar = std::chrono::steady_clock::now();
    EXPECT_TRUE(o->engine().isRunning());
    std::this_thread::sleep_for(1s);
    const auto eind = std::chrono::steady_clock::now();
    auto [opname, fout] = o->rondAf();
    const auto rondAf = std::chrono::steady_clock::now();
    o->annuleer();

    EXPECT_FALSE(fout) << beschrijving(fout);
    // And goes on in the same file from the restart to the end.
    EXPECT_GE(opname.meting.duur(), duurVoor + seconden(eind - herstartKlaar) - 0.35);
    EXPECT_LE(opname.meting.duur(), duurVoor + seconden(rondAf - herstart) + 0.35);
    auto d = decodeer(*opname.bestand);
    EXPECT_NEAR(d.duur, opname.meting.duur(), 0.1);
    // The first part hears the first microphone, the last part the second.
    EXPECT_NEAR(mediaanFrequentie(d.samples, 16000, 0, 12000), 440, 5);
    ASSERT_GT(d.samples.size(), 13000u);
    EXPECT_NEAR(mediaanFrequentie(d.samples, 16000, d.samples.size() - 13000, d.samples.size()), 660, 5);
}

TEST(EchtApparaatZonderServer, StartFaaltNetjes) {
    // With no server at all the start gives up with the recorder's own error.
    const char* oud = std::getenv("PULSE_SERVER");
    std::string bewaard = oud ? oud : "";
    ::setenv("PULSE_SERVER", "unix:/nonexistent/zegwerk-geen-server", 1);
    std::vector<double> slapen;
    AudioOpnemer::Omgeving o;
    o.slaap = [&](double s) { slapen.push_back(s); };
    TijdelijkeMap map;
    o.map = map.pad();
    AudioOpnemer opnemer(std::move(o));
    EXPECT_FALSE(opnemer.invoerIsBluetooth());
    try {
        opnemer.start(false);
        ADD_FAILURE();
    } catch (const OpnameFout& e) {
        EXPECT_EQ(e.geval(), OpnameFout::Geval::geenInvoer);
    }
    EXPECT_EQ(slapen.size(), 6u);
    opnemer.annuleer();
    if (oud)
        ::setenv("PULSE_SERVER", bewaard.c_str(), 1);
    else
        ::unsetenv("PULSE_SERVER");
}

TEST(EchtApparaatZonderServer, EenHangendeServerHoudtDeStartKort) {
    // A server that takes the connection and never answers: the start gives up within its limits,
    // with the recorder's own error, instead of waiting for ever.
    TijdelijkeMap map;
    // A socket path must be short; the test's own folder may be too deep for it.
    char sjabloon[] = "/tmp/zegwerk-hangt-XXXXXX";
    ASSERT_NE(::mkdtemp(sjabloon), nullptr);
    const std::string pad = std::string(sjabloon) + "/s";
    const int luister = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(luister, 0);
    sockaddr_un adres{};
    adres.sun_family = AF_UNIX;
    std::snprintf(adres.sun_path, sizeof adres.sun_path, "%s", pad.c_str());
    ASSERT_EQ(::bind(luister, reinterpret_cast<sockaddr*>(&adres), sizeof adres), 0);
    ASSERT_EQ(::listen(luister, 8), 0);

    const char* oud = std::getenv("PULSE_SERVER");
    std::string bewaard = oud ? oud : "";
    ::setenv("PULSE_SERVER", ("unix:" + pad).c_str(), 1);
    AudioOpnemer::Omgeving o;
    o.slaap = [](double) {};
    o.map = map.pad();
    const auto begin = std::chrono::steady_clock::now();
    {
        AudioOpnemer opnemer(std::move(o));
        EXPECT_FALSE(opnemer.invoerIsBluetooth());
        try {
            opnemer.start(false);
            ADD_FAILURE();
        } catch (const OpnameFout& e) {
            EXPECT_EQ(e.geval(), OpnameFout::Geval::geenInvoer);
        }
        opnemer.annuleer();
    }
    const double duur = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // One wait of a second; after it the hung server is not asked again for a while.
    EXPECT_LT(duur, 2.0);
    ::close(luister);
    ::unlink(pad.c_str());
    ::rmdir(sjabloon);
    if (oud)
        ::setenv("PULSE_SERVER", bewaard.c_str(), 1);
    else
        ::unsetenv("PULSE_SERVER");
}
