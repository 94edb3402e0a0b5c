// The object with the keyboard focus inside another application, through AT-SPI.
#pragma once

#include "Regelaar/FocusVeld.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zegwerk::app {

struct ToegankelijkObject {
    std::string bus;      // the application's bus name
    std::string pad;      // the object's path
    int32_t procesId = 0; // the application's process
    std::string appNaam;  // the application's name on the bus (its program name or application id)
};

// The focused object of the application with this process id; none when no accessibility bus is
// running, the application is not on it, or no answer comes in time. Each call to the application
// waits at most `tijdslimiet`, and the whole search about as long. It runs on the one thread of the
// process that speaks to the accessibility bus; `klaar` runs on that thread. Nobody waits for it.
void atspiFocusLater(int32_t procesId, std::chrono::milliseconds tijdslimiet,
                     std::function<void(std::optional<ToegankelijkObject>)> klaar);

// The focused object of whichever application has an active window: how a Wayland session, where X11
// sees no focus, tells which program has the keyboard. Same bounds and thread as above.
void atspiActieveFocusLater(std::chrono::milliseconds tijdslimiet,
                            std::function<void(std::optional<ToegankelijkObject>)> klaar);

// The focused field of that application as the paste check compares it, handed to `klaar` on the main
// thread, and only while `levend` still lives: the asker may be gone by the time the answer comes.
void atspiVeldLater(int32_t procesId, std::chrono::milliseconds tijdslimiet, std::weak_ptr<void> levend,
                    std::function<void(std::optional<FocusVeld>)> klaar);

} // namespace zegwerk::app
