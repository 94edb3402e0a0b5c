// Made-up words of a few syllables, for terms that no dictionary knows.
#pragma once

#include "Toeval.h"

#include <cstddef>
#include <string>
#include <vector>

inline std::string verzonnenWoord(Toeval& t, std::size_t grepen) {
    static const std::vector<std::string> lettergrepen{"ka", "to",  "mi",  "ber", "net", "lin", "do",
                                                       "ra", "vex", "pol", "sen", "gu",  "tri", "zo",
                                                       "fa", "kel", "mun", "dro", "pi",  "wes"};
    std::string w;
    for (std::size_t i = 0; i < grepen; ++i)
        w += lettergrepen[t.onder(lettergrepen.size())];
    return w;
}
