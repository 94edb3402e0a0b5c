#include "platform/WaylandToetsen.h"

#include "platform/Toetsvertaling.h"
#include "platform/WaylandVerbinding.h"
#include "virtueel-toetsenbord-v1-client.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string_view>

namespace zegwerk::app {

namespace {

uint32_t tijdstempel() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The evdev code of the key that gives this keysym on the first level of the first group.
uint32_t codeVoor(xkb_keymap* keymap, xkb_keysym_t gezocht) {
    const xkb_keycode_t laagste = xkb_keymap_min_keycode(keymap);
    const xkb_keycode_t hoogste = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t k = laagste; k <= hoogste; ++k) {
        const xkb_keysym_t* symbolen = nullptr;
        const int n = xkb_keymap_key_get_syms_by_level(keymap, k, 0, 0, &symbolen);
        for (int i = 0; i < n; ++i)
            if (symbolen[i] == gezocht && k >= 8) return k - 8;
    }
    return 0;
}

bool schrijfAlles(int fd, const char* data, std::size_t lengte) {
    while (lengte) {
        const ssize_t n = ::write(fd, data, lengte);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        lengte -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::unique_ptr<VirtueelToetsenbord>
VirtueelToetsenbord::maak(std::shared_ptr<WaylandVerbinding> verbinding) {
    if (!verbinding || !verbinding->virtueelToetsenbord() || !verbinding->seat()) return nullptr;
    std::unique_ptr<VirtueelToetsenbord> t(new VirtueelToetsenbord);
    t->verbinding_ = std::move(verbinding);
    // A complete keymap (the session's layout as XKB_DEFAULT_* name it, else the standard one): programs
    // match their shortcuts against the keymap's own symbols, and a made-up map of a few keys is ignored
    // by some toolkits' bindings.
    t->context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!t->context_) return nullptr;
    t->keymap_ = xkb_keymap_new_from_names(t->context_, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!t->keymap_) return nullptr;
    t->stand_ = xkb_state_new(t->keymap_);
    t->control_ = codeVoor(t->keymap_, XKB_KEY_Control_L);
    t->shift_ = codeVoor(t->keymap_, XKB_KEY_Shift_L);
    t->v_ = codeVoor(t->keymap_, XKB_KEY_v);
    if (!t->stand_ || !t->control_ || !t->shift_ || !t->v_) return nullptr;

    char* tekst = xkb_keymap_get_as_string(t->keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!tekst) return nullptr;
    const std::size_t grootte = std::strlen(tekst) + 1;
    const int fd = memfd_create("zegwerk-keymap", MFD_CLOEXEC);
    const bool geschreven = fd >= 0 && schrijfAlles(fd, tekst, grootte);
    std::free(tekst);
    if (!geschreven) {
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    t->toetsenbord_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
        t->verbinding_->virtueelToetsenbord(), t->verbinding_->seat());
    zwp_virtual_keyboard_v1_keymap(t->toetsenbord_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<uint32_t>(grootte));
    ::close(fd);
    // A compositor that does not allow us a keyboard closes the connection; better to know now.
    if (!t->verbinding_->rondreis()) return nullptr;
    return t;
}

VirtueelToetsenbord::~VirtueelToetsenbord() {
    if (toetsenbord_ && verbinding_ && !verbinding_->kapot()) {
        zwp_virtual_keyboard_v1_destroy(toetsenbord_);
        verbinding_->spoel();
    }
    if (stand_) xkb_state_unref(stand_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
}

void VirtueelToetsenbord::toets(uint32_t code, bool omlaag) {
    zwp_virtual_keyboard_v1_key(toetsenbord_, tijdstempel(), code,
                                omlaag ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    xkb_state_update_key(stand_, code + 8, omlaag ? XKB_KEY_DOWN : XKB_KEY_UP);
    zwp_virtual_keyboard_v1_modifiers(toetsenbord_,
                                      xkb_state_serialize_mods(stand_, XKB_STATE_MODS_DEPRESSED),
                                      xkb_state_serialize_mods(stand_, XKB_STATE_MODS_LATCHED),
                                      xkb_state_serialize_mods(stand_, XKB_STATE_MODS_LOCKED),
                                      xkb_state_serialize_layout(stand_, XKB_STATE_LAYOUT_EFFECTIVE));
}

bool VirtueelToetsenbord::stuur(PlakAkkoord akkoord) {
    if (verbinding_->kapot()) return false;
    // This keyboard's modifiers are its own: a hold key the user still holds on another keyboard does not
    // mix into the chord, so nothing needs releasing first.
    const bool metShift = akkoord == PlakAkkoord::controlShiftV;
    markeerEigenToetsen();
    toets(control_, true);
    if (metShift) toets(shift_, true);
    toets(v_, true);
    toets(v_, false);
    if (metShift) toets(shift_, false);
    toets(control_, false);
    verbinding_->spoel();
    return !verbinding_->kapot();
}

std::unique_ptr<UinputToetsen> UinputToetsen::maak(const char* pad) {
    const int fd = ::open(pad, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    bool ok = ::ioctl(fd, UI_SET_EVBIT, EV_KEY) == 0;
    for (int code : {KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_V})
        ok = ok && ::ioctl(fd, UI_SET_KEYBIT, code) == 0;
    uinput_setup opzet{};
    opzet.id.bustype = BUS_VIRTUAL;
    std::strncpy(opzet.name, uinputNaam, UINPUT_MAX_NAME_SIZE - 1);
    ok = ok && ::ioctl(fd, UI_DEV_SETUP, &opzet) == 0 && ::ioctl(fd, UI_DEV_CREATE) == 0;
    if (!ok) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<UinputToetsen>(new UinputToetsen(fd));
}

UinputToetsen::~UinputToetsen() {
    ::ioctl(fd_, UI_DEV_DESTROY);
    ::close(fd_);
}

bool UinputToetsen::stuur(PlakAkkoord akkoord) {
    // The codes are key positions; the session's layout gives them their meaning, and V sits in the same
    // place on the common layouts.
    auto gebeurtenis = [this](uint16_t soort, uint16_t code, int32_t waarde) {
        input_event e{};
        e.type = soort;
        e.code = code;
        e.value = waarde;
        return schrijfAlles(fd_, reinterpret_cast<const char*>(&e), sizeof e);
    };
    auto toets = [&](uint16_t code, bool omlaag) {
        return gebeurtenis(EV_KEY, code, omlaag ? 1 : 0) && gebeurtenis(EV_SYN, SYN_REPORT, 0);
    };
    const bool metShift = akkoord == PlakAkkoord::controlShiftV;
    markeerEigenToetsen();
    bool ok = toets(KEY_LEFTCTRL, true);
    if (metShift) ok = toets(KEY_LEFTSHIFT, true) && ok;
    ok = toets(KEY_V, true) && ok;
    ok = toets(KEY_V, false) && ok;
    if (metShift) ok = toets(KEY_LEFTSHIFT, false) && ok;
    return toets(KEY_LEFTCTRL, false) && ok;
}

} // namespace zegwerk::app
