// What the stand-in relay answers a whole dictation with: the transcript, then the cleaned-up text.
#pragma once

#include "netwerk/StandInServer.h"

#include <string>

namespace zegwerk::app::test {

// Eight words or more, so the clean-up runs through the relay as well.
inline const std::string ruw = "dit is een dictaat van acht woorden lang";
inline const std::string schoon = "Dit is een dictaat van acht woorden lang.";

inline std::string transcriptie(const std::string& tekst) {
    return R"({"text":")" + tekst + R"("})";
}
inline std::string chat(const std::string& tekst) {
    return R"({"choices":[{"message":{"role":"assistant","content":")" + tekst +
           R"("},"finish_reason":"stop"}]})";
}

inline void antwoordDictaat(zegwerk::test::StandInServer& relay) {
    relay.zet("/v1/audio/transcriptions", zegwerk::test::GeplandAntwoord::json(200, transcriptie(ruw)));
    relay.zet("/v1/chat/completions", zegwerk::test::GeplandAntwoord::json(200, chat(schoon)));
}

} // namespace zegwerk::app::test
