// A finished recording on its way from the recorder to the chain, its file format, and the interface
// every speech engine implements.
#pragma once

#include "Basis/Rauw.h"
#include "Opslag/Instellingen.h"
#include "Verwerking/AudioMeting.h"

#include <array>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk {

enum class AudioFormaat { m4a, wav };
inline constexpr std::array<AudioFormaat, 2> alleAudioFormaten{AudioFormaat::m4a, AudioFormaat::wav};
std::string_view rauw(AudioFormaat f);
template <> std::optional<AudioFormaat> uitRauw<AudioFormaat>(std::string_view r);

namespace audioFormaat {
// Every recording is mono at this rate, in either format.
inline constexpr double sampleRate = 16000.0;
std::string_view bestandsextensie(AudioFormaat f);
std::string_view mimeType(AudioFormaat f);
} // namespace audioFormaat

// A plain value: it owns no file. Whoever made the recording deletes the file afterwards.
struct Opname {
    std::optional<std::filesystem::path> bestand; // absent when nothing was written
    std::optional<AudioFormaat> formaat;          // absent together with the file
    AudioMeting meting;
    bool onvolledig = false; // writing the file failed part-way

    // Shorter than this counts as no audio for the speech services.
    static constexpr double minimaleDuur = 0.3;
};

// A speech engine. It keeps no mutable state, so one engine may serve several dictations in turn.
class TranscriptieMotor {
  public:
    virtual ~TranscriptieMotor() = default;

    // The recording format the engine wants; none when it needs no file.
    virtual std::optional<AudioFormaat> audioFormaat() const = 0;

    // Blocks until the engine answers; may end early when `stop` is requested. Throws HerkenningsFout.
    virtual std::string transcribeer(const Opname& opname, const std::vector<std::string>& woorden,
                                     std::stop_token stop) const = 0;
};

// The engine setting's choice, for the recorder that has no engine object at hand when it opens the file.
namespace motor {
std::optional<AudioFormaat> audioFormaat(Motor m);
// The relay server counts as OpenAI here; its real upstream service is `serverAanbieder`.
std::optional<Aanbieder> aanbieder(Motor m);
} // namespace motor

} // namespace zegwerk
