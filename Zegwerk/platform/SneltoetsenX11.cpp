/*
 * Two separate X server connections: X11Luisteraar watches modifier keys, and X11Wissel grabs one
 * key combination. The listener selects XInput2 raw key presses and releases from the master
 * keyboards, plus hierarchy changes from all devices, on the root window. It maps keycodes to
 * modifiers through a table rebuilt on every MappingNotify, drops keys that come from XTEST slave
 * devices, and reports ModificatieStand transitions. The toggle grabs its keycode on the root
 * window under every Lock and Num Lock variant, and calls its handler once per press until
 * release. FoutVanger swaps the process-wide Xlib error handler to learn whether a grab was
 * refused.
 */
#include "platform/SneltoetsenX11.h"

#include <QTimer>

#include <algorithm>
#include <cstring>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace zegwerk::app {

namespace {

Display* open(const QByteArray& scherm) {
    // An empty screen name passes null, so Xlib picks the display from the DISPLAY environment
    // variable.
    return XOpenDisplay(scherm.isEmpty() ? nullptr : scherm.constData());
}

bool heeftXi2(Display* dpy, int* opcode) {
    int gebeurtenis = 0, fout = 0, op = 0;
    // The opcode is kept so that GenericEvent cookies from XInput can be told from other
    // extensions.
    if (!XQueryExtension(dpy, "XInputExtension", &op, &gebeurtenis, &fout)) return false;
    int major = 2, minor = 2;
    // The client announces 2.2; the server answers with its own version, and a major version below
    // 2 is refused.
    if (XIQueryVersion(dpy, &major, &minor) != Success || major < 2) return false;
    if (opcode) *opcode = op;
    return true;
}

// Xlib reports protocol errors through one handler for the whole process. While a grab is tried, the
// errors of that one connection are caught here; any other goes to the handler that was there before.
Display* vangDisplay = nullptr;
// Globals shared by vanger and FoutVanger; only one FoutVanger may exist at a time, since a second
// would overwrite them.
int vangFout = 0;
XErrorHandler vorigeHandler = nullptr;

int vanger(Display* dpy, XErrorEvent* e) {
    if (dpy == vangDisplay) {
        // Only the first error code is kept; returning 0 lets the connection carry on.
        if (!vangFout) vangFout = e->error_code;
        return 0;
    }
    return vorigeHandler ? vorigeHandler(dpy, e) : 0;
}

class FoutVanger {
  public:
    explicit FoutVanger(Display* dpy) {
        // Syncing before the handler is swapped sends errors from earlier requests to the old
        // handler.
        XSync(dpy, False);
        vangDisplay = dpy;
        vangFout = 0;
        vorigeHandler = XSetErrorHandler(vanger);
        dpy_ = dpy;
    }
    // Waits for the server's answer to everything sent so far; the first error, or 0.
    int fout() {
        // XSync blocks until the server has processed every request, so any error from them has
        // already reached vanger.
        XSync(dpy_, False);
        return vangFout;
    }
    ~FoutVanger() {
        // Syncs once more before restoring, so errors from requests sent just before destruction
        // are still caught here.
        XSync(dpy_, False);
        XSetErrorHandler(vorigeHandler);
        vangDisplay = nullptr;
    }

  private:
    Display* dpy_;
};

} // namespace

// --- route x11 ---

X11Luisteraar::X11Luisteraar(QByteArray scherm) : scherm_(std::move(scherm)) {}

X11Luisteraar::~X11Luisteraar() {
    stop();
}

bool X11Luisteraar::start(Ontvanger ontvanger) {
    stop();
    dpy_ = open(scherm_);
    if (!dpy_) return false;
    if (!heeftXi2(dpy_, &xiOpcode_)) {
        stop();
        return false;
    }
    // Raw keys once per key (from the master keyboards); device changes only for all devices together.
    unsigned char toetsen[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(toetsen, XI_RawKeyPress);
    XISetMask(toetsen, XI_RawKeyRelease);
    unsigned char apparaten[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(apparaten, XI_HierarchyChanged);
    // Master devices give each key once, however many slave keyboards feed them; hierarchy changes
    // come from all devices so the XTEST list stays current.
    XIEventMask em[2] = {{XIAllMasterDevices, static_cast<int>(sizeof toetsen), toetsen},
                         {XIAllDevices, static_cast<int>(sizeof apparaten), apparaten}};
    XISelectEvents(dpy_, DefaultRootWindow(dpy_), em, 2);
    // Flushes the selection to the server before the notifier starts watching the socket.
    XSync(dpy_, False);

    ontvanger_ = std::move(ontvanger);
    // The modifier table must be filled before standNu, which reads it through modificatie.
    leesModificaties();
    zoekXTestApparaten();
    stand_ = standNu();
    melder_ = std::make_unique<QSocketNotifier>(ConnectionNumber(dpy_), QSocketNotifier::Read);
    connect(melder_.get(), &QSocketNotifier::activated, this, [this]() { leegWachtrij(); });
    // The round trips above may already have queued events that the socket will not signal again.
    laterLegen();
    return true;
}

void X11Luisteraar::stop() {
    melder_.reset();
    if (dpy_) XCloseDisplay(dpy_);
    dpy_ = nullptr;
    ontvanger_ = {};
    // Clears the held modifiers so a later start begins from the server's fresh state.
    stand_.wis();
}

void X11Luisteraar::zoekXTestApparaten() {
    xtest_.clear();
    int aantal = 0;
    XIDeviceInfo* info = XIQueryDevice(dpy_, XIAllDevices, &aantal);
    for (int i = 0; i < aantal; ++i)
        if (info[i].use == XISlaveKeyboard && info[i].name && std::strstr(info[i].name, "XTEST"))
            xtest_.push_back(info[i].deviceid);
    if (info) XIFreeDeviceInfo(info);
}

void X11Luisteraar::laterLegen() const {
    // A round trip can leave events in Xlib's queue without the socket becoming readable again.
    auto* zelf = const_cast<X11Luisteraar*>(this);
    // A zero-delay timer runs on the next pass of the event loop; const_cast lets the const
    // huidigeVlaggen schedule it.
    QTimer::singleShot(0, zelf, [zelf]() { zelf->leegWachtrij(); });
}

// The whole table at once: filled as keys came in, it would tell which keys were typed.
void X11Luisteraar::leesModificaties() {
    // A zero entry means "no modifier", which modificatie depends on.
    modificaties_.fill(0);
    if (!dpy_) return;
    int min = 0, max = 0;
    XDisplayKeycodes(dpy_, &min, &max);
    for (int kc = std::max(min, 0); kc <= std::min(max, 255); ++kc) {
        // Only the keysym at group 0, level 0 is considered.
        KeySym sym = XkbKeycodeToKeysym(dpy_, static_cast<KeyCode>(kc), 0, 0);
        if (auto mod = modificatieVanKeysym(static_cast<uint32_t>(sym))) modificaties_[kc] = *mod;
    }
}

std::optional<uint16_t> X11Luisteraar::modificatie(unsigned keycode) const {
    if (keycode > 255 || modificaties_[keycode] == 0) return std::nullopt;
    return modificaties_[keycode];
}

ModificatieStand X11Luisteraar::standNu() const {
    ModificatieStand stand;
    if (!dpy_) return stand;
    char toetsen[32] = {};
    // XQueryKeymap returns 256 bits, one per keycode. Keycode 50 is byte 6, bit 2; codes below 8
    // are unused by X.
    XQueryKeymap(dpy_, toetsen);
    for (unsigned kc = 8; kc < 256; ++kc)
        if ((toetsen[kc / 8] >> (kc % 8)) & 1)
            if (auto mod = modificatie(kc)) stand.zet(*mod, true);
    return stand;
}

ToetsVlaggen X11Luisteraar::huidigeVlaggen() const {
    if (!dpy_) return {};
    ToetsVlaggen v = standNu().vlaggen();
    // XQueryKeymap is a round trip, so it can leave events queued without the socket signalling.
    laterLegen();
    return v;
}

void X11Luisteraar::leegWachtrij() {
    while (dpy_ && XPending(dpy_) > 0) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        // The keyboard mapping changed: the cache is refreshed and the modifier table rebuilt
        // before any further key is read.
        if (ev.type == MappingNotify) {
            XRefreshKeyboardMapping(&ev.xmapping);
            leesModificaties();
            continue;
        }
        if (ev.type != GenericEvent || ev.xcookie.extension != xiOpcode_) continue;
        if (!XGetEventData(dpy_, &ev.xcookie)) continue;
        std::optional<ToetsGebeurtenis> g;
        if (ev.xcookie.evtype == XI_RawKeyPress || ev.xcookie.evtype == XI_RawKeyRelease) {
            auto* raw = static_cast<XIRawEvent*>(ev.xcookie.data);
            // A press flagged XIKeyRepeat is an autorepeat, not a new press.
            auto overgang = ev.xcookie.evtype == XI_RawKeyRelease ? ModificatieStand::Overgang::los
                            : (raw->flags & XIKeyRepeat)          ? ModificatieStand::Overgang::herhaling
                                                                  : ModificatieStand::Overgang::omlaag;
            // What a program made (our own paste lets go of the held hold key and presses it again) is
            // no key of the user's: it neither moves the state nor reaches the hold key.
            const bool nagebootst = std::find(xtest_.begin(), xtest_.end(), raw->sourceid) != xtest_.end() ||
                                    binnenEigenToetsen();
            if (!nagebootst) g = stand_.verwerk(modificatie(static_cast<unsigned>(raw->detail)), overgang);
        }
        // The event type is read before XFreeEventData, and the receiver is called only after the
        // data is freed.
        bool apparatenGewijzigd = ev.xcookie.evtype == XI_HierarchyChanged;
        XFreeEventData(dpy_, &ev.xcookie);
        if (apparatenGewijzigd) zoekXTestApparaten();
        if (g && ontvanger_.gebeurtenis) ontvanger_.gebeurtenis(*g);
    }
}

// --- toggle shortcut ---

X11Wissel::X11Wissel(QByteArray scherm) : scherm_(std::move(scherm)) {}

X11Wissel::~X11Wissel() {
    // verwijder needs the connection, so the grabs are released before the notifier and the
    // display close.
    verwijder();
    melder_.reset();
    if (dpy_) XCloseDisplay(dpy_);
}

bool X11Wissel::verbind() {
    // One connection is opened lazily and kept for every later registration.
    if (dpy_) return true;
    dpy_ = open(scherm_);
    if (!dpy_) return false;
    // A held shortcut repeats as presses without releases, so a repeat is told from a new press.
    Bool gezet = False;
    // Without this, each autorepeat would arrive as a release followed by a press, and omlaag_
    // could not hold back repeats.
    XkbSetDetectableAutoRepeat(dpy_, True, &gezet);
    melder_ = std::make_unique<QSocketNotifier>(ConnectionNumber(dpy_), QSocketNotifier::Read);
    connect(melder_.get(), &QSocketNotifier::activated, this, [this]() { leegWachtrij(); });
    return true;
}

bool X11Wissel::registreer(const zegwerk::Toetscombinatie& combinatie, std::function<void()> opIngedrukt) {
    verwijder();
    // The key is translated from the stored key code to evdev and then to an X keycode. An
    // untranslatable key fails before any connection is opened.
    auto evdev = evdevVanMacCode(combinatie.toetscode);
    if (!evdev || !verbind()) return false;
    int min = 0, max = 0;
    XDisplayKeycodes(dpy_, &min, &max);
    unsigned keycode = x11VanEvdev(*evdev);
    if (keycode < static_cast<unsigned>(min) || keycode > static_cast<unsigned>(max)) return false;

    // Which modifier bits Alt, Super and Num Lock sit on in this server's map.
    unsigned alt = 0, super = 0, num = 0;
    // The map has 8 rows (Shift, Lock, Control, Mod1 to Mod5), each with max_keypermod keycodes.
    // For example, Alt_L in row 3 gives alt = 1 << 3, which is Mod1Mask.
    if (XModifierKeymap* map = XGetModifierMapping(dpy_)) {
        for (int mod = 0; mod < 8; ++mod)
            for (int i = 0; i < map->max_keypermod; ++i) {
                KeyCode kc = map->modifiermap[mod * map->max_keypermod + i];
                if (!kc) continue;
                KeySym sym = XkbKeycodeToKeysym(dpy_, kc, 0, 0);
                if (sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L) alt |= 1u << mod;
                if (sym == XK_Super_L || sym == XK_Super_R) super |= 1u << mod;
                if (sym == XK_Num_Lock) num |= 1u << mod;
            }
        XFreeModifiermap(map);
    }
    // Fallbacks when no key with that keysym is on the modifier map.
    if (!alt) alt = Mod1Mask;
    if (!super) super = Mod4Mask;

    using M = zegwerk::Toetscombinatie::Modificaties;
    unsigned basis = 0;
    if (combinatie.modificaties.heeft(M::control)) basis |= ControlMask;
    if (combinatie.modificaties.heeft(M::shift)) basis |= ShiftMask;
    if (combinatie.modificaties.heeft(M::option)) basis |= alt;
    if (combinatie.modificaties.heeft(M::command)) basis |= super;

    // A grab matches only the exact modifier state. Grabbing with Caps Lock and Num Lock added as
    // well (four masks when Num Lock is mapped) lets the shortcut fire whatever those locks are
    // set to.
    std::vector<unsigned> maskers{basis, basis | LockMask};
    if (num) {
        maskers.push_back(basis | num);
        maskers.push_back(basis | num | LockMask);
    }
    Window root = DefaultRootWindow(dpy_);
    int fout = 0;
    {
        // The scope restores the old error handler before the result is checked.
        FoutVanger vanger(dpy_);
        for (unsigned m : maskers)
            XGrabKey(dpy_, static_cast<int>(keycode), m, root, False, GrabModeAsync, GrabModeAsync);
        fout = vanger.fout();
        if (fout) // taken by another client: leave none of the variants behind
            for (unsigned m : maskers)
                XUngrabKey(dpy_, static_cast<int>(keycode), m, root);
    }
    if (fout) return false;
    // State is stored only after a successful grab, so verwijder never ungrabs a key this object
    // does not hold.
    keycode_ = keycode;
    maskers_ = std::move(maskers);
    opIngedrukt_ = std::move(opIngedrukt);
    omlaag_ = false;
    return true;
}

void X11Wissel::verwijder() {
    // Without a connection or a grab there is nothing to release.
    if (!dpy_ || maskers_.empty()) return;
    Window root = DefaultRootWindow(dpy_);
    for (unsigned m : maskers_)
        XUngrabKey(dpy_, static_cast<int>(keycode_), m, root);
    // Ungrabs need no reply, so a flush sends them without a round trip.
    XFlush(dpy_);
    maskers_.clear();
    keycode_ = 0;
    opIngedrukt_ = {};
    omlaag_ = false;
}

void X11Wissel::leegWachtrij() {
    while (dpy_ && XPending(dpy_) > 0) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        if (ev.type == MappingNotify) {
            XRefreshKeyboardMapping(&ev.xmapping);
            continue;
        }
        // Only the grabbed keycode counts, and only while a grab is registered; other events are
        // dropped.
        if (maskers_.empty() || (ev.type != KeyPress && ev.type != KeyRelease) || ev.xkey.keycode != keycode_)
            continue;
        if (ev.type == KeyRelease) {
            omlaag_ = false;
            continue;
        }
        // Held down: later presses without a release are repeats and do not call the handler
        // again.
        if (omlaag_) continue;
        omlaag_ = true;
        if (opIngedrukt_) opIngedrukt_();
    }
}

bool x11Toegankelijk(const QByteArray& scherm) {
    Display* dpy = open(scherm);
    if (!dpy) return false;
    int gebeurtenis = 0, fout = 0, major = 0, minor = 0;
    // Both XTest and XInput2 of version 2 or higher are required; the probe connection is closed
    // again either way.
    bool ja = XTestQueryExtension(dpy, &gebeurtenis, &fout, &major, &minor) && heeftXi2(dpy, nullptr);
    XCloseDisplay(dpy);
    return ja;
}

} // namespace zegwerk::app
