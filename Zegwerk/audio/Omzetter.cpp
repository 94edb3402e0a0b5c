/*
 * Turns float audio of any rate and channel count into 16 kHz mono. zetOm averages the channels
 * into mix_, and verwerk then sends the result through a Speex resampler. When the input is
 * already 16 kHz there is no resampler, and verwerk copies the samples as they are. leeg is meant
 * for the end of a recording: it feeds silence so the filter gives out the samples it still holds
 * back.
 */
#include "Omzetter.h"

#include "AudioFout.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace zegwerk {

Omzetter::Omzetter(double sampleRate, int kanalen) : sampleRate_(sampleRate), kanalen_(kanalen) {
    // A NaN or infinite rate becomes 0 and fails the check below; 44100.4 rounds to 44100.
    const long rate = std::isfinite(sampleRate) ? std::lround(sampleRate) : 0;
    if (rate <= 0 || rate > 1'000'000 || kanalen <= 0 || kanalen > 64)
        throw AudioSysteemFout("Geen omzetter voor " + std::to_string(rate) + " Hz, " +
                               std::to_string(kanalen) + " kanalen");
    // Already the target rate (the sound server converts for noise suppression): nothing to filter.
    if (rate == doelRate) return;
    int fout = RESAMPLER_ERR_SUCCESS;
    // One channel only, because zetOm downmixes before resampling.
    staat_ = speex_resampler_init(1, static_cast<spx_uint32_t>(rate), doelRate,
                                  SPEEX_RESAMPLER_QUALITY_DEFAULT, &fout);
    if (!staat_ || fout != RESAMPLER_ERR_SUCCESS) {
        // Init can return a state together with an error code, so the state is freed before
        // throwing.
        if (staat_) speex_resampler_destroy(staat_);
        throw AudioSysteemFout(std::string("Omzetter maken mislukt: ") + speex_resampler_strerror(fout));
    }
    // The filter's delay is not handed out as leading silence; leeg() pushes out its tail instead.
    speex_resampler_skip_zeros(staat_);
}

Omzetter::~Omzetter() {
    if (staat_) speex_resampler_destroy(staat_);
}

int Omzetter::capaciteitVoor(int frames) const {
    // Expected output plus slack for what the filter holds back: 480 frames at 48000 Hz give
    // 480·16000/48000 = 160, plus 64, so 224.
    return static_cast<int>(static_cast<double>(frames) * doelRate / sampleRate_) + 64;
}

int Omzetter::verwerk(const float* in, int frames, float* uit, int capaciteit) {
    if (!staat_) {
        // Passthrough with no filter: a negative frame count or capacity copies nothing and
        // returns 0.
        const int n = std::min(frames, capaciteit);
        std::copy(in, in + std::max(n, 0), uit);
        return std::max(n, 0);
    }
    int geschreven = 0;
    while (frames > 0 && geschreven < capaciteit) {
        spx_uint32_t inLengte = static_cast<spx_uint32_t>(frames);
        spx_uint32_t uitLengte = static_cast<spx_uint32_t>(capaciteit - geschreven);
        const int r = speex_resampler_process_float(staat_, 0, in, &inLengte, uit + geschreven, &uitLengte);
        if (r != RESAMPLER_ERR_SUCCESS)
            throw AudioSysteemFout(std::string("Audio omzetten mislukt: ") + speex_resampler_strerror(r));
        // A call that neither takes input nor gives output would repeat forever, so the loop
        // stops.
        if (inLengte == 0 && uitLengte == 0) break;
        in += inLengte;
        frames -= static_cast<int>(inLengte);
        geschreven += static_cast<int>(uitLengte);
    }
    return geschreven;
}

int Omzetter::zetOm(const float* const* kanalen, int frames, float* uit, int capaciteit) {
    if (frames <= 0) return 0;
    const float* mono = kanalen[0];
    if (kanalen_ > 1) {
        // The average of the channels: equal channels keep their level and a loud input cannot clip.
        mix_.assign(static_cast<std::size_t>(frames), 0.0f);
        const float deel = 1.0f / static_cast<float>(kanalen_);
        for (int k = 0; k < kanalen_; ++k)
            for (int i = 0; i < frames; ++i)
                mix_[static_cast<std::size_t>(i)] += kanalen[k][i] * deel;
        mono = mix_.data();
    }
    return verwerk(mono, frames, uit, capaciteit);
}

int Omzetter::leeg(float* uit, int capaciteit) {
    if (!staat_) return 0;
    // Silence as long as the filter's reach carries the last real samples out.
    const int latentie = speex_resampler_get_input_latency(staat_);
    const std::vector<float> stilte(static_cast<std::size_t>(std::max(latentie, 0)), 0.0f);
    const int uitLatentie = speex_resampler_get_output_latency(staat_);
    // Output is capped at the filter's output latency, so the silence itself is not handed out
    // beyond the delayed tail.
    return verwerk(stilte.data(), static_cast<int>(stilte.size()), uit, std::min(capaciteit, uitLatentie));
}

} // namespace zegwerk
