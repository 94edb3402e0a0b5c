#include "PulseEngine.h"

#include "AudioFout.h"
#include "PulseBieb.h"
#include "PulseLus.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <pulse/pulseaudio.h>

namespace zegwerk {

using pulse::pa;

namespace {

// With noise suppression the server hands us one channel at the rate the recording is kept in: it mixes
// down and resamples in one pass, and the suppressor does a third of the work it would do at 48 kHz. A
// buffer then holds 40 ms (about what 2048 frames hold at 48 kHz), two of the suppressor's 20 ms blocks.
constexpr double stemverwerkingRate = 16000;
constexpr int stemverwerkingFrames = 640;
// While recording, the server is read at most this often, whatever block size the source delivers:
// 25 wake-ups a second instead of one per block, one per buffer. What is still unread when the
// recording ends is fetched then (haalIn).
constexpr std::chrono::milliseconds leesInterval{40};

// Holds the client library's lock for a scope; the lock is recursive.
class Vergrendeld {
  public:
    explicit Vergrendeld(const std::unique_ptr<PulseLus>& lus) : lus_(lus.get()) {
        if (lus_) lus_->vergrendel();
    }
    ~Vergrendeld() {
        if (lus_) lus_->ontgrendel();
    }
    Vergrendeld(const Vergrendeld&) = delete;
    Vergrendeld& operator=(const Vergrendeld&) = delete;

  private:
    PulseLus* lus_;
};

struct BronAntwoord {
    PulseLus* lus;
    std::optional<PulseEngine::Bron> bron;
};

struct ServerAntwoord {
    PulseLus* lus;
    std::optional<std::string> standaardBron;
};

bool isBluetooth(const pa_proplist* p) {
    const char* bus = pa().pa_proplist_gets(p, PA_PROP_DEVICE_BUS);
    const char* api = pa().pa_proplist_gets(p, PA_PROP_DEVICE_API);
    return (bus && std::strcmp(bus, "bluetooth") == 0) || (api && std::strncmp(api, "bluez", 5) == 0);
}

PulseEngine::Bron leesBron(const pa_source_info* i) {
    PulseEngine::Bron b;
    b.naam = i->name ? i->name : "";
    b.index = i->index;
    b.formaat =
        InvoerFormaat{static_cast<double>(i->sample_spec.rate), static_cast<int>(i->sample_spec.channels)};
    if (i->active_port && i->active_port->name) b.poort = i->active_port->name;
    b.bluetooth = isBluetooth(i->proplist);
    return b;
}

void wekOp(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* lus) {
    static_cast<PulseLus*>(lus)->signaal();
}

// Waits (with the library's lock held) until `klaar` holds, at most `PulseEngine::wachttijd`; false when
// the time ran out. The library's own wait has no limit, so a timer wakes it at the end: a sound server
// that hangs must not hold the caller, which is the main thread at a dictation's start.
template <class F> bool wachtTot(PulseLus* lus, pa_context* ctx, F klaar) {
    const auto grens = std::chrono::steady_clock::now() + PulseEngine::wachttijd;
    pa_mainloop_api* api = lus->api();
    pa_time_event* wekker = pa().pa_context_rttime_new(
        ctx, pa().pa_rtclock_now() + static_cast<pa_usec_t>(PulseEngine::wachttijd.count()) * 1000, &wekOp,
        lus);
    bool gelukt = true;
    while (!klaar()) {
        if (std::chrono::steady_clock::now() >= grens) {
            gelukt = false;
            break;
        }
        lus->wacht();
    }
    if (wekker) api->time_free(wekker);
    return gelukt;
}

// False when the server did not answer in time; the operation is then cancelled.
bool wacht(PulseLus* lus, pa_context* ctx, pa_operation* o) {
    if (!o) return true;
    const bool op =
        wachtTot(lus, ctx, [o] { return pa().pa_operation_get_state(o) != PA_OPERATION_RUNNING; });
    if (!op) pa().pa_operation_cancel(o);
    pa().pa_operation_unref(o);
    return op;
}

} // namespace

struct PulseTerugroep {
    static void contextStaat(pa_context* c, void* p) {
        auto* e = static_cast<PulseEngine*>(p);
        // The server went away while recording: the input is gone.
        if (!PA_CONTEXT_IS_GOOD(pa().pa_context_get_state(c)) && e->loopt_) e->stopIntern(true);
        e->lus_->signaal();
    }

    static void serverInfo(pa_context*, const pa_server_info* i, void* p) {
        auto* a = static_cast<ServerAntwoord*>(p);
        if (i && i->default_source_name) a->standaardBron = i->default_source_name;
        a->lus->signaal();
    }

    static void bronInfo(pa_context*, const pa_source_info* i, int eind, void* p) {
        auto* a = static_cast<BronAntwoord*>(p);
        if (!eind && i) a->bron = leesBron(i);
        a->lus->signaal();
    }

    // After a server change: another default source stops a running stream.
    static void serverNaWijziging(pa_context*, const pa_server_info* i, void* p) {
        auto* e = static_cast<PulseEngine*>(p);
        if (e->loopt_ && i && i->default_source_name && e->bron_.naam != i->default_source_name)
            e->stopIntern(true);
    }

    static void bronNaWijziging(pa_context*, const pa_source_info* i, int eind, void* p) {
        if (eind || !i) return;
        static_cast<PulseEngine*>(p)->bronGewijzigd(leesBron(i));
    }

    static void abonnement(pa_context* c, pa_subscription_event_type_t t, uint32_t index, void* p) {
        auto* e = static_cast<PulseEngine*>(p);
        if (!e->loopt_) return;
        const auto faciliteit = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto soort = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (faciliteit == PA_SUBSCRIPTION_EVENT_SERVER) {
            if (auto* o = pa().pa_context_get_server_info(c, &serverNaWijziging, e))
                pa().pa_operation_unref(o);
        } else if (faciliteit == PA_SUBSCRIPTION_EVENT_SOURCE && index == e->bron_.index) {
            if (soort == PA_SUBSCRIPTION_EVENT_REMOVE)
                e->stopIntern(true);
            else if (soort == PA_SUBSCRIPTION_EVENT_CHANGE)
                if (auto* o = pa().pa_context_get_source_info_by_index(c, index, &bronNaWijziging, e))
                    pa().pa_operation_unref(o);
        }
    }

    static void stroomStaat(pa_stream* s, void* p) {
        auto* e = static_cast<PulseEngine*>(p);
        if (!PA_STREAM_IS_GOOD(pa().pa_stream_get_state(s)) && e->loopt_ && s == e->stroom_)
            e->stopIntern(true);
        e->lus_->signaal();
    }

    static void stroomVerplaatst(pa_stream* s, void* p) {
        auto* e = static_cast<PulseEngine*>(p);
        if (e->loopt_ && s == e->stroom_) e->stopIntern(true);
    }

    static void stroomLeesbaar(pa_stream* s, size_t leesbaar, void* p) {
        auto* e = static_cast<PulseEngine*>(p);
        // Exactly what is readable, with no call to learn that it is all gone: every call into the
        // library costs a system call (its fork check), and a source that delivers small blocks leaves
        // dozens of pieces per read.
        while (e->loopt_ && leesbaar > 0) {
            const void* data = nullptr;
            size_t n = 0;
            if (pa().pa_stream_peek(s, &data, &n) < 0 || n == 0) return;
            leesbaar -= std::min(n, leesbaar);
            // No data with a size is a hole in the stream; there is nothing to hand on.
            if (data)
                e->ontvang(
                    static_cast<const float*>(data),
                    static_cast<int>(n / (sizeof(float) * static_cast<size_t>(e->stroomFormaat_.kanalen))));
            pa().pa_stream_drop(s);
        }
    }
};

PulseEngine::PulseEngine() = default;

PulseEngine::~PulseEngine() {
    if (!lus_) return;
    {
        Vergrendeld slot(lus_);
        stopIntern(false);
        ruimStroomOp();
        tap_ = nullptr;
        opWijziging_ = nullptr;
        if (ctx_) {
            pa().pa_context_set_state_callback(ctx_, nullptr, nullptr);
            pa().pa_context_set_subscribe_callback(ctx_, nullptr, nullptr);
            pa().pa_context_disconnect(ctx_);
            pa().pa_context_unref(ctx_);
            ctx_ = nullptr;
        }
    }
    lus_.reset();
}

bool PulseEngine::verbind() {
    if (!lus_) {
        auto lus = std::make_unique<PulseLus>();
        if (!lus->start()) return false;
        lus_ = std::move(lus);
    }
    Vergrendeld slot(lus_);
    if (ctx_ && pa().pa_context_get_state(ctx_) == PA_CONTEXT_READY) return true;
    // A server that just hung is not waited for again at once: one start makes several calls.
    if (std::chrono::steady_clock::now() < geenServerTot_) return false;
    if (ctx_) {
        // A context that failed stays failed; a fresh one may find a server that came back.
        ruimStroomOp();
        pa().pa_context_set_state_callback(ctx_, nullptr, nullptr);
        pa().pa_context_set_subscribe_callback(ctx_, nullptr, nullptr);
        pa().pa_context_disconnect(ctx_);
        pa().pa_context_unref(ctx_);
    }
    ctx_ = pa().pa_context_new(lus_->api(), "Zegwerk");
    if (!ctx_) return false;
    pa().pa_context_set_state_callback(ctx_, &PulseTerugroep::contextStaat, this);
    // Never start a sound server of our own: without one there is no microphone to record.
    if (pa().pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    const bool antwoord = wachtTot(lus_.get(), ctx_, [this] {
        auto staat = pa().pa_context_get_state(ctx_);
        return staat == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(staat);
    });
    if (!antwoord) {
        serverHangt();
        return false;
    }
    if (pa().pa_context_get_state(ctx_) != PA_CONTEXT_READY) return false;
    pa().pa_context_set_subscribe_callback(ctx_, &PulseTerugroep::abonnement, this);
    auto masker =
        static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE);
    if (auto* o = pa().pa_context_subscribe(ctx_, masker, nullptr, nullptr)) pa().pa_operation_unref(o);
    return true;
}

void PulseEngine::serverHangt() {
    // The context is dropped, so the next try connects afresh, after a pause.
    geenServerTot_ = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    if (!ctx_) return;
    ruimStroomOp();
    pa().pa_context_set_state_callback(ctx_, nullptr, nullptr);
    pa().pa_context_set_subscribe_callback(ctx_, nullptr, nullptr);
    pa().pa_context_disconnect(ctx_);
    pa().pa_context_unref(ctx_);
    ctx_ = nullptr;
}

std::optional<PulseEngine::Bron> PulseEngine::standaardBron() {
    if (!verbind()) return std::nullopt;
    Vergrendeld slot(lus_);
    ServerAntwoord server{lus_.get(), std::nullopt};
    if (!wacht(lus_.get(), ctx_,
               pa().pa_context_get_server_info(ctx_, &PulseTerugroep::serverInfo, &server))) {
        serverHangt();
        return std::nullopt;
    }
    if (!server.standaardBron) return std::nullopt;
    BronAntwoord bron{lus_.get(), std::nullopt};
    if (!wacht(lus_.get(), ctx_,
               pa().pa_context_get_source_info_by_name(ctx_, server.standaardBron->c_str(),
                                                       &PulseTerugroep::bronInfo, &bron))) {
        serverHangt();
        return std::nullopt;
    }
    return bron.bron;
}

std::optional<InvoerFormaat> PulseEngine::hardwareFormaat() {
    auto bron = standaardBron();
    if (!bron) return std::nullopt;
    return bron->formaat;
}

std::optional<InvoerFormaat> PulseEngine::uitvoerFormaat() {
    auto formaat = hardwareFormaat();
    // Noise suppression works on one channel; the server mixes the device down for it.
    if (formaat && stemverwerking_) *formaat = InvoerFormaat{stemverwerkingRate, 1};
    return formaat;
}

void PulseEngine::zetStemverwerking(bool aan) {
    if (aan && !stemverwerking_) {
        Ruisonderdrukker proef(static_cast<int>(stemverwerkingRate), stemverwerkingFrames);
    }
    stemverwerking_ = aan;
}

void PulseEngine::installeerTap(int bufferFrames, InvoerFormaat formaat, TapBlok blok) {
    Vergrendeld slot(lus_);
    tap_ = std::move(blok);
    tapFormaat_ = formaat;
    tapFrames_ = bufferFrames > 0 ? bufferFrames : 2048;
}

void PulseEngine::verwijderTap() {
    Vergrendeld slot(lus_);
    tap_ = nullptr;
}

void PulseEngine::zetOpConfiguratieWijziging(std::function<void()> blok) {
    Vergrendeld slot(lus_);
    opWijziging_ = std::move(blok);
}

long PulseEngine::wekkingen() const {
    return lus_ ? lus_->wekkingen() : 0;
}

bool PulseEngine::invoerIsBluetooth() {
    auto bron = standaardBron();
    return bron && bron->bluetooth;
}

void PulseEngine::start() {
    if (!pulse::bieb()) throw AudioSysteemFout("De bibliotheek van de geluidsserver (libpulse) ontbreekt");
    if (!verbind()) throw AudioSysteemFout("Geen verbinding met de geluidsserver");
    auto bron = standaardBron();
    if (!bron) throw AudioSysteemFout("Geen invoerapparaat op de geluidsserver");

    Vergrendeld slot(lus_);
    if (loopt_) return;
    ruimStroomOp();
    InvoerFormaat formaat = tapFormaat_.bruikbaar() ? tapFormaat_ : bron->formaat;
    if (!tapFormaat_.bruikbaar() && stemverwerking_) formaat = InvoerFormaat{stemverwerkingRate, 1};
    pa_sample_spec monsterFormaat{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(formaat.sampleRate),
                                  static_cast<uint8_t>(formaat.kanalen)};
    pa_channel_map kaart;
    if (!pa().pa_sample_spec_valid(&monsterFormaat) ||
        !pa().pa_channel_map_init_extend(&kaart, monsterFormaat.channels, PA_CHANNEL_MAP_DEFAULT))
        throw AudioSysteemFout("Invoerformaat niet bruikbaar");

    std::unique_ptr<Ruisonderdrukker> ruis;
    int frames = tapFrames_;
    if (stemverwerking_ && formaat.kanalen == 1) {
        if (formaat.sampleRate == stemverwerkingRate) frames = stemverwerkingFrames;
        ruis = std::make_unique<Ruisonderdrukker>(static_cast<int>(formaat.sampleRate), frames);
    }

    stroom_ = pa().pa_stream_new(ctx_, "Dictaat", &monsterFormaat, &kaart);
    if (!stroom_)
        throw AudioSysteemFout("Opnamestroom maken mislukt: " +
                               std::string(pa().pa_strerror(pa().pa_context_errno(ctx_))));
    pa().pa_stream_set_state_callback(stroom_, &PulseTerugroep::stroomStaat, this);
    pa().pa_stream_set_read_callback(stroom_, &PulseTerugroep::stroomLeesbaar, this);
    pa().pa_stream_set_moved_callback(stroom_, &PulseTerugroep::stroomVerplaatst, this);

    // One buffer per fragment: the tap cannot use half a buffer sooner, so smaller fragments would only
    // wake this process more often.
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr);
    attr.fragsize =
        static_cast<uint32_t>(frames) * static_cast<uint32_t>(pa().pa_frame_size(&monsterFormaat));
    auto vlaggen = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
    if (pa().pa_stream_connect_record(stroom_, bron->naam.c_str(), &attr, vlaggen) < 0) {
        std::string fout = pa().pa_strerror(pa().pa_context_errno(ctx_));
        ruimStroomOp();
        throw AudioSysteemFout("Opname starten mislukt: " + fout);
    }
    const bool antwoord = wachtTot(lus_.get(), ctx_, [this] {
        auto staat = pa().pa_stream_get_state(stroom_);
        return staat == PA_STREAM_READY || !PA_STREAM_IS_GOOD(staat);
    });
    if (!antwoord) {
        ruimStroomOp();
        serverHangt();
        throw AudioSysteemFout("Opname starten mislukt: de geluidsserver antwoordt niet");
    }
    if (pa().pa_stream_get_state(stroom_) != PA_STREAM_READY) {
        std::string fout = pa().pa_strerror(pa().pa_context_errno(ctx_));
        ruimStroomOp();
        throw AudioSysteemFout("Opname starten mislukt: " + fout);
    }

    bron_ = *bron;
    bron_.index = pa().pa_stream_get_device_index(stroom_);
    stroomFormaat_ = formaat;
    stroomFrames_ = frames;
    ruis_ = std::move(ruis);
    verzamel_.assign(static_cast<size_t>(formaat.kanalen),
                     std::vector<float>(static_cast<size_t>(stroomFrames_)));
    kanaalPtrs_.clear();
    for (auto& k : verzamel_)
        kanaalPtrs_.push_back(k.data());
    verzameld_ = 0;
    loopt_ = true;
    lus_->zetBundel(leesInterval);
}

void PulseEngine::stop() {
    Vergrendeld slot(lus_);
    stopIntern(false);
    ruimStroomOp();
}

void PulseEngine::haalIn() {
    // Without the lock: the loop must take it to read.
    if (lus_ && loopt_) lus_->haalIn(std::chrono::milliseconds(50));
}

void PulseEngine::reset() {
    Vergrendeld slot(lus_);
    stopIntern(false);
    ruimStroomOp();
}

void PulseEngine::stopIntern(bool melden) {
    // Runs in the library's callbacks too, where the stream may not be freed: that waits for ruimStroomOp.
    bool wasLopend = loopt_.exchange(false);
    if (lus_) lus_->zetBundel(std::chrono::milliseconds(0));
    if (stroom_) {
        pa().pa_stream_set_read_callback(stroom_, nullptr, nullptr);
        pa().pa_stream_set_moved_callback(stroom_, nullptr, nullptr);
        if (pa().pa_stream_get_state(stroom_) == PA_STREAM_READY) pa().pa_stream_disconnect(stroom_);
    }
    verzameld_ = 0;
    ruis_.reset();
    if (melden && wasLopend && opWijziging_) opWijziging_();
}

void PulseEngine::ruimStroomOp() {
    if (!stroom_) return;
    pa().pa_stream_set_state_callback(stroom_, nullptr, nullptr);
    pa().pa_stream_set_read_callback(stroom_, nullptr, nullptr);
    pa().pa_stream_set_moved_callback(stroom_, nullptr, nullptr);
    auto staat = pa().pa_stream_get_state(stroom_);
    if (staat == PA_STREAM_READY || staat == PA_STREAM_CREATING) pa().pa_stream_disconnect(stroom_);
    pa().pa_stream_unref(stroom_);
    stroom_ = nullptr;
}

void PulseEngine::bronGewijzigd(const Bron& nu) {
    // The source changes state all the time (idle, running, volume); only another format or port counts.
    if (!loopt_ || nu.index != bron_.index) return;
    if (nu.formaat == bron_.formaat && nu.poort == bron_.poort) return;
    bron_.formaat = nu.formaat;
    bron_.poort = nu.poort;
    if (opWijziging_) opWijziging_();
}

void PulseEngine::ontvang(const float* data, int frames) {
    const int kanalen = stroomFormaat_.kanalen;
    while (frames > 0) {
        int n = std::min(frames, stroomFrames_ - verzameld_);
        for (int c = 0; c < kanalen; ++c) {
            float* doel = verzamel_[static_cast<size_t>(c)].data() + verzameld_;
            for (int i = 0; i < n; ++i)
                doel[i] = data[i * kanalen + c];
        }
        data += static_cast<size_t>(n) * static_cast<size_t>(kanalen);
        frames -= n;
        verzameld_ += n;
        if (verzameld_ == stroomFrames_) lever();
    }
}

void PulseEngine::lever() {
    verzameld_ = 0;
    if (ruis_) ruis_->verwerk(verzamel_[0].data(), stroomFrames_);
    if (!tap_) return;
    TapBuffer buffer{stroomFormaat_.sampleRate, stroomFormaat_.kanalen, stroomFrames_, kanaalPtrs_.data()};
    tap_(buffer);
}

} // namespace zegwerk
