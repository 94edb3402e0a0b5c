/*
 * Maps each audio format to its raw name, file extension and MIME type. Maps each engine setting
 * to the format it records and the service it uses; the test engine gets neither.
 */
#include "Verwerking/Opname.h"

namespace zegwerk {

std::string_view rauw(AudioFormaat f) {
    // Any value other than m4a reads as "wav".
    return f == AudioFormaat::m4a ? "m4a" : "wav";
}

template <> std::optional<AudioFormaat> uitRauw<AudioFormaat>(std::string_view r) {
    return zoekRauw(alleAudioFormaten, r);
}

std::string_view audioFormaat::bestandsextensie(AudioFormaat f) {
    return rauw(f);
}

std::string_view audioFormaat::mimeType(AudioFormaat f) {
    return f == AudioFormaat::m4a ? "audio/mp4" : "audio/wav";
}

std::optional<AudioFormaat> motor::audioFormaat(Motor m) {
    switch (m) {
    case Motor::openAI:
        return AudioFormaat::m4a;
    case Motor::mistral:
        return AudioFormaat::wav;
    case Motor::test:
        return std::nullopt;
    case Motor::zegwerk:
        return AudioFormaat::m4a;
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer;
    // such a value gets no format.
    return std::nullopt;
}

std::optional<Aanbieder> motor::aanbieder(Motor m) {
    switch (m) {
    case Motor::openAI:
        return Aanbieder::openAI;
    case Motor::mistral:
        return Aanbieder::mistral;
    case Motor::test:
        return std::nullopt;
    case Motor::zegwerk:
        return Aanbieder::openAI;
    }
    return std::nullopt;
}

} // namespace zegwerk
