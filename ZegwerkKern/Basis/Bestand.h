// Small helpers for files written through a descriptor.
#pragma once

#include <string_view>

namespace zegwerk::bestand {

// Writes all of `data`, retrying after a signal and after short writes; false on any failure.
bool schrijfAlles(int fd, std::string_view data);

} // namespace zegwerk::bestand
