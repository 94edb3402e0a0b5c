// The object with the keyboard focus inside another application, through AT-SPI. Kept apart from the Qt
// code: the GLib headers behind AT-SPI and Qt's keywords do not mix.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zegwerk::app {

struct ToegankelijkObject {
    std::string bus; // the application's bus name
    std::string pad; // the object's path
};

// The focused object of the application with this process id; none when no accessibility bus is
// running, the application is not on it, or no answer comes in time. Each call to the application
// waits at most `tijdslimiet`, and the whole search about as long. It runs on the one thread of the
// process that speaks to the accessibility bus; `klaar` runs on that thread. Nobody waits for it.
void atspiFocusLater(int32_t procesId, std::chrono::milliseconds tijdslimiet,
                     std::function<void(std::optional<ToegankelijkObject>)> klaar);

} // namespace zegwerk::app
