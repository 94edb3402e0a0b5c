// ICU's grapheme iterator for the core's text helpers. Making one is costly, so each caller keeps its
// own per thread: a caller's iterator is never reset in the middle of another's walk.
#pragma once

#include <unicode/brkiter.h>

#include <memory>

namespace zegwerk::tekst {

// Throws std::runtime_error when ICU has no grapheme rules.
std::unique_ptr<icu::BreakIterator> maakGrafeemIterator();

} // namespace zegwerk::tekst
