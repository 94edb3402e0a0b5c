// Where a shown text may not break: a line that ends in "(code" or "/" with "500)." or "dev/input" on
// the next reads wrong. Applied where a text is handed to a view; stored texts stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace zegwerk::app {

// The text with a no-break space (U+00A0) for every space beside a digit, so a number stays with the
// word before it and its unit ("(code 500)", "(na 0,07 s)"), and with `paden` a word joiner (U+2060)
// after every "/" inside a word, so a path ("/dev/input") stays whole. A text the user can select and
// copy goes without: the joiners would go along into a copied path, where no-break spaces are copied
// as plain ones.
std::string houdSamen(std::string_view tekst, bool paden = true);

} // namespace zegwerk::app
