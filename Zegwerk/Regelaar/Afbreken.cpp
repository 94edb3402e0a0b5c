/*
 * Copies the text byte by byte. UTF-8 bytes of non-ASCII characters never equal a space, a digit
 * or a slash, so only ASCII positions change.
 */
#include "Regelaar/Afbreken.h"

namespace zegwerk::app {

namespace {
bool isCijfer(char c) {
    return c >= '0' && c <= '9';
}
bool isWit(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}
} // namespace

std::string houdSamen(std::string_view tekst, bool paden) {
    static constexpr std::string_view geenAfbreking = "\u00A0";
    static constexpr std::string_view woordverbinder = "\u2060";
    std::string uit;
    uit.reserve(tekst.size() + tekst.size() / 8);
    for (std::size_t i = 0; i < tekst.size(); ++i) {
        const char c = tekst[i];
        const bool eerder = i > 0, later = i + 1 < tekst.size();
        if (c == ' ' && ((eerder && isCijfer(tekst[i - 1])) || (later && isCijfer(tekst[i + 1])))) {
            uit += geenAfbreking;
            continue;
        }
        uit += c;
        // "/dev/input" gets a joiner after "dev/" but not at the end of the string, before white
        // space, or between the two slashes of "//".
        if (paden && c == '/' && later && !isWit(tekst[i + 1]) && tekst[i + 1] != '/') uit += woordverbinder;
    }
    return uit;
}

} // namespace zegwerk::app
