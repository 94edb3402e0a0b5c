#include "Omzetter.h"

#include "AudioFout.h"

#include <cmath>
#include <string>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace zegwerk {

namespace {
std::string foutTekst(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}
} // namespace

Omzetter::Omzetter(double sampleRate, int kanalen) : sampleRate_(sampleRate), kanalen_(kanalen) {
    const long rate = std::isfinite(sampleRate) ? std::lround(sampleRate) : 0;
    if (rate <= 0 || rate > 1'000'000 || kanalen <= 0 || kanalen > 64)
        throw AudioSysteemFout("Geen omzetter voor " + std::to_string(rate) + " Hz, " +
                               std::to_string(kanalen) + " kanalen");
    AVChannelLayout in{}, uit{};
    av_channel_layout_default(&in, kanalen);
    av_channel_layout_default(&uit, 1);
    int r = swr_alloc_set_opts2(&swr_, &uit, AV_SAMPLE_FMT_FLT, doelRate, &in, AV_SAMPLE_FMT_FLTP,
                                static_cast<int>(rate), 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&uit);
    if (r >= 0) r = av_opt_set_double(swr_, "rematrix_maxval", 1.0, 0);
    if (r >= 0) r = swr_init(swr_);
    if (r < 0) {
        swr_free(&swr_);
        throw AudioSysteemFout("Omzetter maken mislukt: " + foutTekst(r));
    }
}

Omzetter::~Omzetter() {
    swr_free(&swr_);
}

int Omzetter::capaciteitVoor(int frames) const {
    return static_cast<int>(static_cast<double>(frames) * doelRate / sampleRate_) + 64;
}

int Omzetter::zetOm(const float* const* kanalen, int frames, float* uit, int capaciteit) {
    auto** in = reinterpret_cast<const uint8_t**>(const_cast<const float**>(kanalen));
    auto* doel = reinterpret_cast<uint8_t*>(uit);
    int n = swr_convert(swr_, &doel, capaciteit, in, frames);
    if (n < 0) throw AudioSysteemFout("Audio omzetten mislukt: " + foutTekst(n));
    return n;
}

int Omzetter::leeg(float* uit, int capaciteit) {
    auto* doel = reinterpret_cast<uint8_t*>(uit);
    int n = swr_convert(swr_, &doel, capaciteit, nullptr, 0);
    if (n < 0) throw AudioSysteemFout("Audio omzetten mislukt: " + foutTekst(n));
    return n;
}

} // namespace zegwerk
