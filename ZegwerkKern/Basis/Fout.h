// Describing a caught failure.
#pragma once

#include <exception>
#include <string>

namespace zegwerk {

// The failure's what(), for messages and log lines: the core's errors carry codes and fixed texts, never
// dictated text or secrets.
std::string beschrijving(const std::exception_ptr& fout);

} // namespace zegwerk
