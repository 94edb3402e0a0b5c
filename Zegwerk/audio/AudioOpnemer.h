// The microphone recorder of one dictation: captures the default input, measures every buffer, converts
// to 16 kHz mono and encodes into the recording file while recording, so finishing only drains the
// encoder.
#pragma once

#include "AudioEngine.h"
#include "AudioSchrijver.h"
#include "Omzetter.h"
#include "Verwerking/AudioMeting.h"
#include "Verwerking/Opname.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zegwerk {

class AudioOpnemer {
  public:
    // Runs a block on the main thread later.
    using NaarHoofdthread = std::function<void(std::function<void()>)>;

    // Makes the recording file's writer; takes over `fd`, also when it throws.
    using MaakSchrijver = std::function<std::unique_ptr<AudioSchrijver>(AudioFormaat, int fd)>;

    // What the recorder stands on; an empty member takes the real one. Tests put in their own.
    struct Omgeving {
        std::unique_ptr<AudioEngine> engine; // the PulseAudio engine
        NaarHoofdthread naarHoofdthread;     // the Qt application's thread
        std::filesystem::path map;           // opnamemap::standaard()
        MaakSchrijver maakSchrijver;
        // The AAC encoder program for m4a recordings; aacProgramma() when empty.
        std::string aacProgramma;
        std::function<void(double seconden)> slaap; // sleeps the calling thread
    };

    struct Afronding {
        Opname opname;
        std::exception_ptr fout; // the first conversion or write error, if any
    };

    static constexpr int tapFrames = 2048;

    AudioOpnemer();
    explicit AudioOpnemer(Omgeving omgeving);
    ~AudioOpnemer();
    AudioOpnemer(const AudioOpnemer&) = delete;
    AudioOpnemer& operator=(const AudioOpnemer&) = delete;

    AudioEngine& engine() { return *engine_; }

    // Guards meting, niveau and the file state; the tap holds it for each whole buffer. Never hold it
    // while calling the engine.
    std::mutex slot;
    std::optional<AudioMeting> meting;  // under slot
    double niveau = AudioMeting::vloer; // dB of the last buffer, under slot

    // Main thread only.
    std::optional<InvoerFormaat> invoerFormaat;
    std::function<void()> opConfiguratieWijziging;
    // Runs on the main thread once the recording file could not be written any further (the encoder
    // program went away, the disk is full), while this recorder exists: what follows is lost anyway.
    std::function<void()> opSchrijfFout;
    bool ruisonderdrukkingActief = false;
    bool ruisonderdrukkingOvergeslagenBluetooth = false;
    bool gevraagdeRuisonderdrukking = false;

    // Starts the microphone; throws OpnameFout::geenInvoer after 1.5 s without a usable input, or the
    // engine's AudioSysteemFout.
    void start(bool ruisonderdrukking);
    // Opens a new recording file, or only measures without a format. Throws OpnameFout or AudioSysteemFout.
    void begin(std::optional<AudioFormaat> formaat);
    // Completes the file and hands it over; the engine keeps running until annuleer().
    Afronding rondAf();
    // Stops the microphone and deletes a file that was not handed over.
    void annuleer();
    // After a configuration change that stopped the engine: starts again into the same file.
    FormaatBesluit herstartNaWijziging();
    bool invoerIsBluetooth();

    // Deletes leftover recordings; returns when each that went was last written.
    static std::vector<Datum> ruimOudeOpnamesOp();
    static std::vector<Datum> ruimOudeOpnamesOp(const std::filesystem::path& map);

  private:
    InvoerFormaat wachtOpInvoerFormaat();
    void verwerk(const TapBuffer& buffer);
    // Under slot: converts one buffer and writes it to the file.
    void schrijfBuffer(const TapBuffer& buffer);
    // Under slot. With `afwerken` the converter and encoder are drained first; returns a failure of that.
    std::exception_ptr sluitBestand(bool afwerken);
    // Under slot: drains the old converter into the file and puts a new one for `formaat` in its place.
    void vervangOmzetter(double sampleRate, int kanalen);
    void schrijfOmgezet(int aantal);

    std::unique_ptr<AudioEngine> engine_;
    NaarHoofdthread naarHoofdthread_;
    std::filesystem::path map_;
    std::function<std::unique_ptr<AudioSchrijver>(AudioFormaat, int)> maakSchrijver_;
    std::function<void(double)> slaap_;
    std::shared_ptr<int> levend_ = std::make_shared<int>(0);

    // Under slot.
    std::unique_ptr<AudioSchrijver> bestand_;
    std::optional<std::filesystem::path> bestandURL_;
    std::optional<AudioFormaat> formaat_;
    std::unique_ptr<Omzetter> omzetter_;
    std::exception_ptr schrijfFout_;
    std::vector<float> uitvoer_;
};

} // namespace zegwerk
