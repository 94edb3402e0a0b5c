#include "AudioSchrijver.h"

#include "AudioFout.h"
#include "Bestandsfd.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <mutex>

namespace zegwerk {

namespace {

constexpr int rate = 16000;

std::string avFout(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

[[noreturn]] void faal(int code) {
    throw AudioSysteemFout("Audiobestand schrijven mislukt: " + avFout(code));
}

class M4aSchrijver final : public AudioSchrijver {
  public:
    explicit M4aSchrijver(int fd) : fd_(fd) {
        try {
            open();
        } catch (...) {
            ruimOp();
            throw;
        }
    }
    ~M4aSchrijver() override { ruimOp(); }

    void schrijf(const float* samples, int aantal) override {
        while (aantal > 0) {
            // The encoder may still hold a reference to the previous frame's buffer.
            if (gevuld_ == 0)
                if (int r = av_frame_make_writable(frame_); r < 0) faal(r);
            int n = std::min(aantal, frame_->nb_samples - gevuld_);
            std::memcpy(reinterpret_cast<float*>(frame_->data[0]) + gevuld_, samples, sizeof(float) * n);
            gevuld_ += n;
            samples += n;
            aantal -= n;
            if (gevuld_ == frame_->nb_samples) stuurFrame(frame_->nb_samples);
        }
    }

    void sluit() override {
        try {
            if (gevuld_ > 0) stuurFrame(gevuld_);
            codeer(nullptr);
            if (int r = av_write_trailer(fmt_); r < 0) faal(r);
            avio_flush(io_);
            if (io_->error < 0) faal(io_->error);
        } catch (...) {
            ruimOp();
            throw;
        }
        ruimOp();
        if (int fout = bestandsfd::sluit(fd_)) faal(AVERROR(fout));
    }

  private:
    static int schrijfBlok(void* opaque, uint8_t* buf, int n) {
        auto* self = static_cast<M4aSchrijver*>(opaque);
        if (int fout = bestandsfd::schrijfAlles(self->fd_, buf, static_cast<size_t>(n))) return AVERROR(fout);
        return n;
    }

    static int64_t zoek(void* opaque, int64_t positie, int vanaf) {
        auto* self = static_cast<M4aSchrijver*>(opaque);
        if (vanaf == AVSEEK_SIZE) {
            struct stat st {};
            return ::fstat(self->fd_, &st) == 0 ? st.st_size : AVERROR(errno);
        }
        off_t r = ::lseek(self->fd_, static_cast<off_t>(positie), vanaf & ~AVSEEK_FORCE);
        return r < 0 ? AVERROR(errno) : r;
    }

    void open() {
        // The codec library's notes would land on the application's stderr; only its errors matter.
        static std::once_flag stil;
        std::call_once(stil, [] { av_log_set_level(AV_LOG_ERROR); });
        const AVOutputFormat* uitvoer = av_guess_format("ipod", nullptr, nullptr);
        if (!uitvoer) uitvoer = av_guess_format("mp4", nullptr, nullptr);
        if (int r = avformat_alloc_output_context2(&fmt_, uitvoer, nullptr, "opname.m4a"); r < 0) faal(r);

        // Small buffer: a full disk shows up within a second of audio rather than after many.
        constexpr int buffer = 4096;
        auto* buf = static_cast<unsigned char*>(av_malloc(buffer));
        if (!buf) faal(AVERROR(ENOMEM));
        io_ = avio_alloc_context(buf, buffer, 1, this, nullptr, &M4aSchrijver::schrijfBlok,
                                 &M4aSchrijver::zoek);
        if (!io_) {
            av_free(buf);
            faal(AVERROR(ENOMEM));
        }
        fmt_->pb = io_;
        fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;

        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        if (!codec) throw AudioSysteemFout("Audiobestand schrijven mislukt: geen AAC-encoder");
        enc_ = avcodec_alloc_context3(codec);
        if (!enc_) faal(AVERROR(ENOMEM));
        enc_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        enc_->sample_rate = rate;
        av_channel_layout_default(&enc_->ch_layout, 1);
        // The fast coder lands about a tenth above its nominal rate on speech (and well below it on a
        // tone): 29 kbit/s nominal gives speech the 32 kbit/s a recording should have.
        enc_->bit_rate = 29000;
        enc_->time_base = AVRational{1, rate};
        if (fmt_->oformat->flags & AVFMT_GLOBALHEADER) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // Without noise substitution the encoder spends a sixth less per second of audio; the stream
        // stays plain AAC-LC, and speech keeps its own noise instead of a synthetic one. The fast coder
        // spends a third of the default two-loop search (measured on spoken Dutch: 0.35 % of a core
        // against 1.2 %), and for speech its error is no larger at the same size.
        AVDictionary* keuzes = nullptr;
        av_dict_set(&keuzes, "aac_pns", "0", 0);
        av_dict_set(&keuzes, "aac_coder", "fast", 0);
        const int geopend = avcodec_open2(enc_, codec, &keuzes);
        av_dict_free(&keuzes);
        if (geopend < 0) faal(geopend);

        stream_ = avformat_new_stream(fmt_, nullptr);
        if (!stream_) faal(AVERROR(ENOMEM));
        stream_->time_base = enc_->time_base;
        if (int r = avcodec_parameters_from_context(stream_->codecpar, enc_); r < 0) faal(r);
        if (int r = avformat_write_header(fmt_, nullptr); r < 0) faal(r);

        frame_ = av_frame_alloc();
        pakket_ = av_packet_alloc();
        if (!frame_ || !pakket_) faal(AVERROR(ENOMEM));
        frame_->format = enc_->sample_fmt;
        frame_->sample_rate = rate;
        frame_->nb_samples = enc_->frame_size > 0 ? enc_->frame_size : 1024;
        if (int r = av_channel_layout_copy(&frame_->ch_layout, &enc_->ch_layout); r < 0) faal(r);
        if (int r = av_frame_get_buffer(frame_, 0); r < 0) faal(r);
    }

    void stuurFrame(int aantal) {
        const int vol = frame_->nb_samples;
        frame_->nb_samples = aantal;
        frame_->pts = pts_;
        pts_ += aantal;
        codeer(frame_);
        frame_->nb_samples = vol;
        gevuld_ = 0;
    }

    void codeer(AVFrame* frame) {
        if (int r = avcodec_send_frame(enc_, frame); r < 0) faal(r);
        for (;;) {
            int r = avcodec_receive_packet(enc_, pakket_);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            if (r < 0) faal(r);
            av_packet_rescale_ts(pakket_, enc_->time_base, stream_->time_base);
            pakket_->stream_index = stream_->index;
            r = av_write_frame(fmt_, pakket_);
            av_packet_unref(pakket_);
            if (r < 0) faal(r);
        }
    }

    void ruimOp() {
        av_packet_free(&pakket_);
        av_frame_free(&frame_);
        avcodec_free_context(&enc_);
        if (io_) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        if (fmt_) {
            fmt_->pb = nullptr;
            avformat_free_context(fmt_);
            fmt_ = nullptr;
        }
        bestandsfd::sluit(fd_);
    }

    int fd_;
    AVFormatContext* fmt_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVCodecContext* enc_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* pakket_ = nullptr;
    int gevuld_ = 0;
    int64_t pts_ = 0;
};

} // namespace

std::unique_ptr<AudioSchrijver> maakM4aSchrijver(int fd) {
    return std::make_unique<M4aSchrijver>(fd);
}

} // namespace zegwerk
