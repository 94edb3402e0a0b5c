/*
 * Runs the microphone recorder. start chooses voice processing, waits for a usable input format
 * and installs a tap whose buffers verwerk measures and, while a file is open, converts and
 * writes. begin opens a file or only a measurement. rondAf drains it and hands it over, annuleer
 * stops and deletes it, and herstartNaWijziging starts again after a device change. The engine
 * thread and the main thread share the measurement, level and file state under `slot`. Blocks sent
 * to the main thread check a weak pointer to levend_, so none of them acts after destruction.
 */
#include "AudioOpnemer.h"

#include "AudioFout.h"
#include "Basis/Uuid.h"
#include "OpnameMap.h"
#include "PulseEngine.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>

namespace zegwerk {

namespace {

// Queued invocation on the application object runs the block on the thread that owns it, on a
// later turn of its event loop.
void naarQtHoofdthread(std::function<void()> blok) {
    // Without an application there is no main thread to deliver to, and nobody listening.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(blok), Qt::QueuedConnection);
}

// m4a goes to the encoder program through maakM4aSchrijverInKind; every other format gets the WAV
// writer.
AudioOpnemer::MaakSchrijver standaardSchrijver(std::string programma) {
    if (programma.empty()) programma = aacProgramma();
    return [programma](AudioFormaat formaat, int fd) {
        return formaat == AudioFormaat::m4a ? maakM4aSchrijverInKind(fd, programma) : maakWavSchrijver(fd);
    };
}

} // namespace

AudioOpnemer::AudioOpnemer() : AudioOpnemer(Omgeving{}) {}

// Each empty member of Omgeving is replaced by the real one, e.g. an empty map becomes
// opnamemap::standaard().
AudioOpnemer::AudioOpnemer(Omgeving omgeving)
    : engine_(omgeving.engine ? std::move(omgeving.engine) : std::make_unique<PulseEngine>()),
      naarHoofdthread_(omgeving.naarHoofdthread ? std::move(omgeving.naarHoofdthread) : naarQtHoofdthread),
      map_(omgeving.map.empty() ? opnamemap::standaard() : std::move(omgeving.map)),
      maakSchrijver_(omgeving.maakSchrijver ? std::move(omgeving.maakSchrijver)
                                            : standaardSchrijver(std::move(omgeving.aacProgramma))),
      slaap_(omgeving.slaap ? std::move(omgeving.slaap) : [](double s) {
          std::this_thread::sleep_for(std::chrono::duration<double>(s));
      }) {
    // The engine reports on its own thread; the callback belongs to the main thread, and only while this
    // recorder exists.
    std::weak_ptr<int> levend = levend_;
    // The engine's callback only posts. The liveness check runs on the main thread, because a
    // block queued before destruction can still arrive afterwards.
    engine_->zetOpConfiguratieWijziging([this, levend, post = naarHoofdthread_] {
        post([this, levend] {
            if (levend.lock() && opConfiguratieWijziging) opConfiguratieWijziging();
        });
    });
}

// The callback is cleared first and the tap removed before stopping, so verwerk no longer runs
// when the members go. levend_ is reset last, which turns every queued block into a no-op.
AudioOpnemer::~AudioOpnemer() {
    engine_->zetOpConfiguratieWijziging(nullptr);
    engine_->verwijderTap();
    engine_->stop();
    levend_.reset();
}

void AudioOpnemer::start(bool ruisonderdrukking) {
    // Cleared first, so a failed switch leaves it false.
    ruisonderdrukkingActief = false;
    if (engine_->stemverwerking() != ruisonderdrukking) {
        try {
            engine_->zetStemverwerking(ruisonderdrukking);
        } catch (...) {
            // Recording goes on without; ruisonderdrukkingActief tells what was reached.
        }
    }
    // Read back from the engine rather than assumed, since a switch that threw leaves the old
    // state.
    if (ruisonderdrukking && engine_->stemverwerking()) ruisonderdrukkingActief = true;

    InvoerFormaat formaat = wachtOpInvoerFormaat();
    invoerFormaat = formaat;
    // The engine allows one tap on bus 0, so any earlier one goes before the new one is installed.
    engine_->verwijderTap();
    // The engine drops the tap before it goes, so the block never outlives this recorder.
    engine_->installeerTap(tapFrames, formaat, [this](const TapBuffer& buffer) { verwerk(buffer); });
    engine_->bereidVoor();
    engine_->start();
}

// With voice processing on, any output format with a positive rate and channels counts. Without
// it, hardware and output formats must agree per MicrofoonStart::overleg. After one failed try it
// sleeps one wachtStap, makes the engine ask the device again, and polls until volgendeStap says
// anything other than wait; that throws geenInvoer.
InvoerFormaat AudioOpnemer::wachtOpInvoerFormaat() {
    auto bruikbaar = [this]() -> std::optional<InvoerFormaat> {
        auto uit = engine_->uitvoerFormaat();
        if (engine_->stemverwerking()) {
            if (uit && uit->sampleRate > 0 && uit->kanalen != 0) return uit;
            return std::nullopt;
        }
        if (MicrofoonStart::overleg(engine_->hardwareFormaat(), uit) == InvoerOverleg::gelijk) return uit;
        return std::nullopt;
    };
    if (auto formaat = bruikbaar()) return *formaat;
    // A device that is just being switched on often reports nothing or two different formats at first.
    slaap_(MicrofoonStart::wachtStap);
    engine_->reset();
    double verstreken = MicrofoonStart::wachtStap;
    for (;;) {
        if (auto formaat = bruikbaar()) return *formaat;
        // Always reported as unusable, since the loop only runs while no format was accepted.
        StartStap stap = MicrofoonStart::volgendeStap(InvoerOverleg::onbruikbaar, verstreken);
        if (stap.soort != StartStap::Soort::wacht) throw OpnameFout(OpnameFout::Geval::geenInvoer);
        verstreken += stap.seconden;
        slaap_(stap.seconden);
    }
}

// Runs on the engine thread. meting accumulates across buffers, while niveau is the level of this
// buffer alone, from a fresh AudioMeting.
void AudioOpnemer::verwerk(const TapBuffer& buffer) {
    // A rate of 0 gives no duration and no conversion; such a buffer is skipped whole.
    if (!buffer.data || !buffer.data[0] || buffer.kanalen < 1 || buffer.frames < 0 ||
        !(buffer.sampleRate > 0))
        return;
    std::lock_guard vast(slot);
    // Only the first channel is measured.
    const float* eerste = buffer.data[0];
    const auto frames = static_cast<std::size_t>(buffer.frames);
    if (meting) {
        meting->wisselSampleRate(buffer.sampleRate);
        meting->voegToe(eerste, frames);
    }
    AudioMeting los(buffer.sampleRate);
    los.voegToe(eerste, frames);
    niveau = los.niveauDB();

    // Nothing is written without an open file and converter, or after the file's first failure.
    if (!bestand_ || !omzetter_ || schrijfFout_) return;
    schrijfBuffer(buffer);
    if (!schrijfFout_) return;
    // Said once per file: later buffers are no longer written.
    std::weak_ptr<int> levend = levend_;
    naarHoofdthread_([this, levend] {
        if (levend.lock() && opSchrijfFout) opSchrijfFout();
    });
}

void AudioOpnemer::schrijfBuffer(const TapBuffer& buffer) {
    // A mid-recording format change replaces the converter first, draining the old one into the
    // file.
    if (buffer.sampleRate != omzetter_->sampleRate() || buffer.kanalen != omzetter_->kanalen()) {
        try {
            vervangOmzetter(buffer.sampleRate, buffer.kanalen);
        } catch (...) {
            // The first failure is kept; a converter that cannot be built counts as an omzetten
            // failure.
            if (!schrijfFout_)
                schrijfFout_ = std::make_exception_ptr(OpnameFout(OpnameFout::Geval::omzetten));
            return;
        }
        // The old converter's drain may have failed without throwing.
        if (schrijfFout_) return;
    }
    const int capaciteit = omzetter_->capaciteitVoor(buffer.frames);
    try {
        if (uitvoer_.size() < static_cast<std::size_t>(capaciteit))
            uitvoer_.resize(static_cast<std::size_t>(capaciteit));
    } catch (const std::bad_alloc&) {
        // An allocation failure drops only this buffer; the file stays writable.
        return;
    }
    int aantal = 0;
    try {
        aantal = omzetter_->zetOm(buffer.data, buffer.frames, uitvoer_.data(), capaciteit);
    } catch (...) {
        schrijfFout_ = std::current_exception();
        return;
    }
    schrijfOmgezet(aantal);
}

// Failures are recorded, not thrown, because callers run on the engine thread.
void AudioOpnemer::schrijfOmgezet(int aantal) {
    if (aantal <= 0) return;
    try {
        bestand_->schrijf(uitvoer_.data(), aantal);
    } catch (...) {
        schrijfFout_ = std::current_exception();
    }
}

void AudioOpnemer::vervangOmzetter(double sampleRate, int kanalen) {
    // The new converter is built first, so a throw leaves the old one in place and nothing
    // drained.
    auto nieuw = std::make_unique<Omzetter>(sampleRate, kanalen);
    // The last few milliseconds of the old input still sit in the old converter.
    if (omzetter_ && bestand_ && !schrijfFout_) {
        // At least 4096 floats of room for what the old converter still holds.
        uitvoer_.resize(std::max<std::size_t>(uitvoer_.size(), 4096));
        try {
            schrijfOmgezet(omzetter_->leeg(uitvoer_.data(), static_cast<int>(uitvoer_.size())));
        } catch (...) {
            schrijfFout_ = std::current_exception();
        }
    }
    omzetter_ = std::move(nieuw);
}

// Drains and closes only with `afwerken` and no earlier failure. All file state is reset either
// way, so the next begin starts clean. Only a failure of this drain or close is returned.
std::exception_ptr AudioOpnemer::sluitBestand(bool afwerken) {
    std::exception_ptr fout;
    if (bestand_ && afwerken && !schrijfFout_) {
        try {
            if (omzetter_) {
                uitvoer_.resize(std::max<std::size_t>(uitvoer_.size(), 4096));
                int aantal = omzetter_->leeg(uitvoer_.data(), static_cast<int>(uitvoer_.size()));
                if (aantal > 0) bestand_->schrijf(uitvoer_.data(), aantal);
            }
            bestand_->sluit();
        } catch (...) {
            fout = std::current_exception();
        }
    }
    bestand_.reset();
    bestandURL_.reset();
    formaat_.reset();
    omzetter_.reset();
    return fout;
}

void AudioOpnemer::begin(std::optional<AudioFormaat> formaat) {
    std::lock_guard vast(slot);
    // A previous file is finished and dropped, its failure discarded, and the failure mark cleared
    // for the new file.
    sluitBestand(true);
    schrijfFout_ = nullptr;
    // Rate 0 when start has not yet found an input format.
    const double rate = invoerFormaat ? invoerFormaat->sampleRate : 0;
    if (!formaat) {
        meting = AudioMeting(rate);
        return;
    }
    if (!invoerFormaat) throw OpnameFout(OpnameFout::Geval::geenInvoer);
    // The converter is built before the file, so a codec failure leaves no file behind and
    // surfaces as OpnameFout omzetten.
    std::unique_ptr<Omzetter> omzetter;
    try {
        omzetter = std::make_unique<Omzetter>(invoerFormaat->sampleRate, invoerFormaat->kanalen);
    } catch (const AudioSysteemFout&) {
        throw OpnameFout(OpnameFout::Geval::omzetten);
    }
    opnamemap::zekerPrive(map_);
    auto pad = map_ / ("zegwerk-opname-" + Uuid::nieuw().tekst() + "." +
                       std::string(audioFormaat::bestandsextensie(*formaat)));
    int fd = opnamemap::maakBestand(pad);
    try {
        bestand_ = maakSchrijver_(*formaat, fd);
    } catch (...) {
        ::unlink(pad.c_str());
        throw;
    }
    bestandURL_ = pad;
    formaat_ = formaat;
    omzetter_ = std::move(omzetter);
    meting = AudioMeting(rate);
}

AudioOpnemer::Afronding AudioOpnemer::rondAf() {
    // The encoder gets what waits for it first and works on it while the engine catches up: the key's
    // release is that much sooner a request.
    {
        // Flushing under the lock before haalIn lets the encoder work while the engine hands over
        // its held-back input.
        std::lock_guard vast(slot);
        if (bestand_ && !schrijfFout_) {
            try {
                bestand_->spoel();
            } catch (...) {
                schrijfFout_ = std::current_exception();
            }
        }
    }
    // The last words are still with the engine while it reads in batches.
    engine_->haalIn();
    std::lock_guard vast(slot);
    // Without a meting (begin not called), an empty measurement at the current rate.
    AudioMeting m = meting ? *meting : AudioMeting(invoerFormaat ? invoerFormaat->sampleRate : 0);
    auto url = bestandURL_;
    auto formaat = formaat_;
    // A write failure during recording takes precedence over one at closing. The Opname is marked
    // failed on either.
    std::exception_ptr fout = schrijfFout_;
    // A file whose end could not be written is as unusable as one that failed part-way.
    std::exception_ptr sluitFout = sluitBestand(true);
    if (!fout) fout = sluitFout;
    // Buffers that arrive after this are neither measured nor written until the next begin; the
    // engine keeps running.
    meting.reset();
    schrijfFout_ = nullptr;
    return Afronding{Opname{url, formaat, m, fout != nullptr}, fout};
}

void AudioOpnemer::annuleer() {
    // The engine is stopped before the lock is taken, so no buffer arrives while the file is
    // dropped undrained.
    engine_->verwijderTap();
    engine_->stop();
    std::optional<std::filesystem::path> pad;
    {
        std::lock_guard vast(slot);
        pad = bestandURL_;
        sluitBestand(false);
        meting.reset();
    }
    // The file is removed after the lock is released.
    if (pad) ::unlink(pad->c_str());
}

// The converter exists only while a recording file is open, so heeftOmzetter tells whether a
// recording is in progress. A failed restart with voice processing is tried once more without it.
FormaatBesluit AudioOpnemer::herstartNaWijziging() {
    const auto oud = invoerFormaat;
    engine_->stop();
    engine_->verwijderTap();
    bool heeftOmzetter = false;
    {
        std::lock_guard vast(slot);
        heeftOmzetter = omzetter_ != nullptr;
    }

    const bool bluetooth = invoerIsBluetooth();
    // MicrofoonStart decides whether voice processing is skipped on Bluetooth; the flag records
    // that it was.
    ruisonderdrukkingOvergeslagenBluetooth = gevraagdeRuisonderdrukking && bluetooth;
    const bool metRuis = MicrofoonStart::stemverwerkingGebruiken(gevraagdeRuisonderdrukking, bluetooth);
    std::exception_ptr fout;
    try {
        start(metRuis);
    } catch (...) {
        fout = std::current_exception();
    }
    if (fout && metRuis) {
        engine_->stop();
        engine_->verwijderTap();
        fout = nullptr;
        try {
            start(false);
        } catch (...) {
            fout = std::current_exception();
        }
    }
    // With a file open the partial recording is finished; without one the failure goes to the
    // caller.
    if (fout) {
        if (heeftOmzetter) return FormaatBesluit::afrondenMetDeelopname;
        std::rethrow_exception(fout);
    }

    std::lock_guard vast(slot);
    FormaatBesluit besluit = FormaatWissel::besluit(oud, invoerFormaat, heeftOmzetter);
    // The converter is renewed in place, draining the old one; failing that, the recording is
    // finished as it stands.
    if (besluit == FormaatBesluit::omzetterVernieuwen && invoerFormaat && omzetter_) {
        try {
            vervangOmzetter(invoerFormaat->sampleRate, invoerFormaat->kanalen);
            if (meting) meting->wisselSampleRate(invoerFormaat->sampleRate);
        } catch (...) {
            besluit = FormaatBesluit::afrondenMetDeelopname;
        }
    }
    return besluit;
}

bool AudioOpnemer::invoerIsBluetooth() {
    return engine_->invoerIsBluetooth();
}

std::vector<Datum> AudioOpnemer::ruimOudeOpnamesOp() {
    return ruimOudeOpnamesOp(opnamemap::standaard());
}

std::vector<Datum> AudioOpnemer::ruimOudeOpnamesOp(const std::filesystem::path& map) {
    return opnamemap::ruimOp(map);
}

} // namespace zegwerk
