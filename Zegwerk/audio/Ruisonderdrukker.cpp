/*
 * Cleans mono float audio in place, one fixed-size block at a time. Each block is converted to
 * 16-bit samples, passed through the Speex preprocessor with denoising on and gain control off,
 * and scaled back to floats. The constructor fixes the block size and the preprocessor state once;
 * verwerk then reuses both on every call.
 */
#include "Ruisonderdrukker.h"

#include "AudioFout.h"

#include <algorithm>
#include <cmath>
#include <speex/speex_preprocess.h>
#include <string>

namespace zegwerk {

Ruisonderdrukker::Ruisonderdrukker(int sampleRate, int bufferFrames) {
    // The preprocessor wants short blocks (10 to 20 ms); halve the buffer until a block fits.
    blok_ = std::max(bufferFrames, 1);
    // Halving stops at the first odd size or once the block is at most sampleRate/50 frames. For
    // example, 48000 Hz with 1920 frames gives a limit of 960, and one halving yields 960 (20 ms).
    while (blok_ % 2 == 0 && blok_ > sampleRate / 50)
        blok_ /= 2;
    if (sampleRate > 0) staat_ = speex_preprocess_state_init(blok_, sampleRate);
    if (!staat_)
        throw AudioSysteemFout("Ruisonderdrukking niet beschikbaar bij " + std::to_string(sampleRate) +
                               " Hz");
    // Only the noise suppression: loudness stays the speaker's own (no gain control).
    int aan = 1, uit = 0;
    speex_preprocess_ctl(staat_, SPEEX_PREPROCESS_SET_DENOISE, &aan);
    speex_preprocess_ctl(staat_, SPEEX_PREPROCESS_SET_AGC, &uit);
    pcm_.resize(static_cast<size_t>(blok_));
}

Ruisonderdrukker::~Ruisonderdrukker() {
    if (staat_) speex_preprocess_state_destroy(staat_);
}

void Ruisonderdrukker::verwerk(float* samples, int aantal) {
    // Only whole blocks are processed. A zero or negative `aantal`, or one smaller than a block,
    // runs no iteration.
    for (int begin = 0; begin + blok_ <= aantal; begin += blok_) {
        float* p = samples + begin;
        for (int i = 0; i < blok_; ++i)
            pcm_[static_cast<size_t>(i)] =
                static_cast<int16_t>(std::lrintf(std::clamp(p[i], -1.0f, 1.0f) * 32767.0f));
        // pcm_ is a scratch buffer sized to blok_ in the constructor and reused by every block.
        speex_preprocess_run(staat_, pcm_.data());
        for (int i = 0; i < blok_; ++i)
            p[i] = static_cast<float>(pcm_[static_cast<size_t>(i)]) / 32767.0f;
    }
}

} // namespace zegwerk
