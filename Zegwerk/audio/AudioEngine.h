// The audio engine beneath the recorder: the default input device, a tap that receives its buffers on
// the engine's own thread, optional voice processing and notice of configuration changes.
#pragma once

#include "Verwerking/AudioMeting.h"

#include <functional>
#include <optional>

namespace zegwerk {

// One buffer from the tap: 32-bit float, one array per channel (not interleaved).
struct TapBuffer {
    double sampleRate = 0;
    int kanalen = 0;
    int frames = 0;
    const float* const* data = nullptr; // null when the buffer holds no float data
};

class AudioEngine {
  public:
    using TapBlok = std::function<void(const TapBuffer&)>;

    virtual ~AudioEngine() = default;

    // Input bus 0: the format the device delivers, and the format the engine hands to a tap (they differ
    // while voice processing runs, or while the device is still settling). None without a device.
    virtual std::optional<InvoerFormaat> hardwareFormaat() = 0;
    virtual std::optional<InvoerFormaat> uitvoerFormaat() = 0;

    // Voice processing is the noise suppression of the input. Switching throws AudioSysteemFout when the
    // engine cannot do it; the state then stays as it was.
    virtual bool stemverwerking() const = 0;
    virtual void zetStemverwerking(bool aan) = 0;

    // At most one tap on bus 0. The block runs on the engine's thread; once verwijderTap() returns it
    // runs no more.
    virtual void installeerTap(int bufferFrames, InvoerFormaat formaat, TapBlok blok) = 0;
    virtual void verwijderTap() = 0;

    virtual void bereidVoor() = 0;
    virtual void start() = 0; // throws AudioSysteemFout
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Hands the tap now what the input has delivered but the engine still holds back; briefly blocks.
    virtual void haalIn() {}
    // Forgets what the engine learned of the device, so that the next reads ask again.
    virtual void reset() = 0;

    // Runs on an engine thread after every configuration change of the input (another default device,
    // the device gone, another port). A change that makes the running input unusable stops the engine
    // first.
    virtual void zetOpConfiguratieWijziging(std::function<void()> blok) = 0;

    // Whether the default input device is a Bluetooth device; false when that cannot be read.
    virtual bool invoerIsBluetooth() = 0;
};

} // namespace zegwerk
