// One connection of this process to the Wayland compositor, for what the session's X11 side cannot do:
// the paste keystroke and the clipboard while a Wayland-native program has focus. Events are handled on
// the main thread, between the main loop's other work; requests are sent before the loop waits.
#pragma once

#include <QObject>

#include <cstdint>
#include <memory>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_manager_v1;
struct zwp_virtual_keyboard_manager_v1;
class QSocketNotifier;

namespace zegwerk::app {

class WaylandVerbinding : public QObject {
  public:
    // The process's one connection, made on first use on the main thread; null when there is no Wayland
    // display (WAYLAND_DISPLAY) or it cannot be reached.
    static std::shared_ptr<WaylandVerbinding> gedeeld();
    ~WaylandVerbinding() override;

    wl_display* display() const { return display_; }
    wl_seat* seat() const { return seat_; }
    zwlr_data_control_manager_v1* dataControl() const { return dataControl_; }
    zwp_virtual_keyboard_manager_v1* virtueelToetsenbord() const { return toetsenbord_; }

    // The compositor closed the connection (for instance after refusing a request).
    bool kapot() const { return kapot_; }
    // Sends what is queued now, instead of when the main loop next waits.
    void spoel();
    // Waits until the compositor has handled everything sent so far; false when the connection is gone.
    bool rondreis();

    // For the registry's listener.
    void nieuwGlobaal(uint32_t naam, const char* interface, uint32_t versie);

  private:
    explicit WaylandVerbinding(wl_display* display);
    void lees();
    void bijWachten();

    wl_display* display_ = nullptr;
    wl_registry* register_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_data_control_manager_v1* dataControl_ = nullptr;
    zwp_virtual_keyboard_manager_v1* toetsenbord_ = nullptr;
    QSocketNotifier* melder_ = nullptr;
    bool kapot_ = false;
};

} // namespace zegwerk::app
