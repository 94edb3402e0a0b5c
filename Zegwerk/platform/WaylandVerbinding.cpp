/*
 * Keeps one Wayland connection per process and fits it into Qt's main loop. The constructor binds
 * the seat, data-control and virtual-keyboard globals during one roundtrip; afterwards a socket
 * notifier dispatches incoming events, and the dispatcher's aboutToBlock signal dispatches queued
 * ones and flushes requests. Once any call fails, kapot_ stays set, and lees, bijWachten, spoel
 * and rondreis do nothing more.
 */
#include "platform/WaylandVerbinding.h"

#include "data-control-v1-client.h"
#include "virtueel-toetsenbord-v1-client.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zegwerk::app {

namespace {

void globaal(void* data, wl_registry*, uint32_t naam, const char* interface, uint32_t versie) {
    // The data pointer is this connection, as registered in the constructor.
    static_cast<WaylandVerbinding*>(data)->nieuwGlobaal(naam, interface, versie);
}

void globaalWeg(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registerLuisteraar{globaal, globaalWeg};

} // namespace

std::shared_ptr<WaylandVerbinding> WaylandVerbinding::gedeeld() {
    // A weak reference, so the connection closes once its last user lets go; a broken one is
    // replaced by a new connection on the next call.
    static std::weak_ptr<WaylandVerbinding> bestaand;
    if (auto v = bestaand.lock(); v && !v->kapot()) return v;
    const char* naam = std::getenv("WAYLAND_DISPLAY");
    // Checked first because wl_display_connect(nullptr) would otherwise try the default socket
    // name.
    if (!naam || !*naam) return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return nullptr;
    std::shared_ptr<WaylandVerbinding> v(new WaylandVerbinding(display));
    if (v->kapot()) return nullptr;
    bestaand = v;
    return v;
}

WaylandVerbinding::WaylandVerbinding(wl_display* display) : display_(display) {
    register_ = wl_display_get_registry(display_);
    wl_registry_add_listener(register_, &registerLuisteraar, this);
    // The compositor is local and answers at once; the globals are needed before anything else.
    if (wl_display_roundtrip(display_) < 0) {
        kapot_ = true;
        return;
    }
    melder_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read, this);
    connect(melder_, &QSocketNotifier::activated, this, [this] { lees(); });
    // aboutToBlock covers events that another read, such as the one inside rondreis, queued
    // without a socket activation, and sends requests made since the last wait.
    if (auto* verdeler = QAbstractEventDispatcher::instance(QThread::currentThread()))
        connect(verdeler, &QAbstractEventDispatcher::aboutToBlock, this, [this] { bijWachten(); });
}

WaylandVerbinding::~WaylandVerbinding() {
    delete melder_;
    if (toetsenbord_) zwp_virtual_keyboard_manager_v1_destroy(toetsenbord_);
    if (dataControl_) zwlr_data_control_manager_v1_destroy(dataControl_);
    if (seat_) wl_seat_destroy(seat_);
    if (register_) wl_registry_destroy(register_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

void WaylandVerbinding::nieuwGlobaal(uint32_t naam, const char* interface, uint32_t versie) {
    // Only the first global of each kind is bound, and at version 1 whatever versie offers.
    if (!seat_ && std::strcmp(interface, wl_seat_interface.name) == 0) {
        seat_ = static_cast<wl_seat*>(wl_registry_bind(register_, naam, &wl_seat_interface, 1));
    } else if (!dataControl_ && std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        // Version 1: the clipboard only, no primary selection.
        dataControl_ = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(register_, naam, &zwlr_data_control_manager_v1_interface, 1));
    } else if (!toetsenbord_ && std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        toetsenbord_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(register_, naam, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
    (void)versie;
}

void WaylandVerbinding::lees() {
    if (kapot_) return;
    if (wl_display_dispatch(display_) < 0) {
        kapot_ = true;
        // A dead socket stays readable, so the notifier is turned off to stop it firing again.
        melder_->setEnabled(false);
    }
}

void WaylandVerbinding::bijWachten() {
    if (kapot_) return;
    // EAGAIN means the socket buffer is full; the rest goes out on a later flush.
    if (wl_display_dispatch_pending(display_) < 0 || (wl_display_flush(display_) < 0 && errno != EAGAIN)) {
        kapot_ = true;
        melder_->setEnabled(false);
    }
}

void WaylandVerbinding::spoel() {
    if (!kapot_ && wl_display_flush(display_) < 0 && errno != EAGAIN) kapot_ = true;
}

bool WaylandVerbinding::rondreis() {
    if (kapot_) return false;
    if (wl_display_roundtrip(display_) < 0) kapot_ = true;
    return !kapot_;
}

} // namespace zegwerk::app
