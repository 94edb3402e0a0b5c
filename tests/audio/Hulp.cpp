/*
 * Decodes a recording with FFmpeg into a Gedecodeerd that holds what the container states plus the
 * first channel's samples as floats. Two helpers estimate pitch from rising zero crossings: one
 * over a whole buffer, one as the median over quarter-second windows. TijdelijkeMap creates a
 * unique temporary folder and hands out an "opnames" path inside it, which it does not create. On
 * destruction it removes the whole temporary folder.
 */
#include "Hulp.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace zegwerk::test {

Gedecodeerd decodeer(const std::filesystem::path& pad) {
    Gedecodeerd uit;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, pad.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("niet te openen");
    // From here on, every throw still closes the input through this guard.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> fmtVast(
        fmt, [](AVFormatContext* f) { avformat_close_input(&f); });
    if (avformat_find_stream_info(fmt, nullptr) < 0) throw std::runtime_error("geen stroominformatie");
    int index = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) throw std::runtime_error("geen audiostroom");
    AVCodecParameters* par = fmt->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) throw std::runtime_error("geen decoder");
    uit.codec = codec->name;
    uit.sampleRate = par->sample_rate;
    uit.kanalen = par->ch_layout.nb_channels;
    uit.bitRate = par->bit_rate;
    uit.profiel = par->profile;
    AVStream* stroom = fmt->streams[index];
    // The stream's own duration, in its time base, is preferred over the container's, which is in
    // AV_TIME_BASE units; with neither, duur stays 0.
    if (stroom->duration != AV_NOPTS_VALUE)
        uit.duur = double(stroom->duration) * av_q2d(stroom->time_base);
    else if (fmt->duration != AV_NOPTS_VALUE)
        uit.duur = double(fmt->duration) / AV_TIME_BASE;

    AVCodecContext* dec = avcodec_alloc_context3(codec);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> decVast(
        dec, [](AVCodecContext* c) { avcodec_free_context(&c); });
    avcodec_parameters_to_context(dec, par);
    if (avcodec_open2(dec, codec, nullptr) < 0) throw std::runtime_error("decoder niet te openen");
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Drains every frame the decoder has ready and keeps only the first channel. Packed formats
    // step by uit.kanalen, so stereo FLT sample i is at index 2i; planar formats read plane 0
    // directly.
    auto ontvang = [&] {
        while (avcodec_receive_frame(dec, frame) == 0) {
            for (int i = 0; i < frame->nb_samples; ++i) {
                float v = 0;
                switch (static_cast<AVSampleFormat>(frame->format)) {
                case AV_SAMPLE_FMT_FLTP:
                case AV_SAMPLE_FMT_FLT:
                    v = reinterpret_cast<const float*>(
                        frame->data[0])[i * (frame->format == AV_SAMPLE_FMT_FLT ? uit.kanalen : 1)];
                    break;
                case AV_SAMPLE_FMT_S16:
                    v = reinterpret_cast<const int16_t*>(frame->data[0])[i * uit.kanalen] / 32768.0f;
                    break;
                case AV_SAMPLE_FMT_S16P:
                    v = reinterpret_cast<const int16_t*>(frame->data[0])[i] / 32768.0f;
                    break;
                default:
                    // Any other sample format aborts the whole decode.
                    throw std::runtime_error("onverwacht sampleformaat");
                }
                uit.samples.push_back(v);
            }
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        // Packets of other streams are skipped, and so are packets the decoder refuses.
        if (pkt->stream_index == index && avcodec_send_packet(dec, pkt) == 0) ontvang();
        av_packet_unref(pkt);
    }
    // A null packet starts draining, so the decoder hands out the frames it still holds.
    avcodec_send_packet(dec, nullptr);
    ontvang();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    return uit;
}

// Counts rising crossings from van+1 on and divides the cycles between the first and last crossing
// by their span. At 440 Hz and 16000, 11 crossings span about 363.6 samples, giving 10 × 16000 /
// 363.6 ≈ 440. Fewer than two crossings gives 0.
double frequentie(const std::vector<float>& s, int sampleRate, size_t van) {
    long eerste = -1, laatste = -1, aantal = 0;
    for (size_t i = van + 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (eerste < 0) eerste = static_cast<long>(i);
            laatste = static_cast<long>(i);
            ++aantal;
        }
    if (aantal < 2) return 0;
    return double(aantal - 1) * sampleRate / double(laatste - eerste);
}

double mediaanFrequentie(const std::vector<float>& s, int sampleRate, size_t van, size_t tot) {
    // At 16000 each window is 4000 samples; only whole windows inside [van, tot) count, and a
    // shorter tail is dropped.
    const size_t venster = static_cast<size_t>(sampleRate / 4);
    tot = std::min(tot, s.size());
    std::vector<double> f;
    for (size_t b = van; b + venster <= tot; b += venster)
        f.push_back(
            frequentie(std::vector<float>(s.begin() + long(b), s.begin() + long(b + venster)), sampleRate));
    if (f.empty()) return 0;
    // With an even count this picks the upper of the two middle values.
    std::nth_element(f.begin(), f.begin() + long(f.size() / 2), f.end());
    return f[f.size() / 2];
}

TijdelijkeMap::TijdelijkeMap() {
    std::string sjabloon = (std::filesystem::temp_directory_path() / "zegwerk-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so sjabloon then names the created folder.
    if (!::mkdtemp(sjabloon.data())) throw std::runtime_error("mkdtemp");
    pad_ = std::filesystem::path(sjabloon) / "opnames";
}

TijdelijkeMap::~TijdelijkeMap() {
    std::error_code ec;
    // The error_code keeps the destructor from throwing, and the parent is removed so that the
    // folder mkdtemp made goes too.
    std::filesystem::remove_all(pad_.parent_path(), ec);
}

std::vector<std::filesystem::path> TijdelijkeMap::bestanden() const {
    std::vector<std::filesystem::path> uit;
    std::error_code ec;
    // A missing folder gives an empty list: the error lands in ec and the loop does not run.
    for (auto& e : std::filesystem::directory_iterator(pad_, ec))
        uit.push_back(e.path());
    return uit;
}

} // namespace zegwerk::test
