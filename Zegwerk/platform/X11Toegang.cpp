#include "platform/X11Toegang.h"

#include "Regelaar/PlakAkkoord.h"
#include "platform/AtspiFocus.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk::app {

namespace {

struct VrijMet {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Antwoord = std::unique_ptr<T, VrijMet>;

uint32_t atoom(xcb_connection_t* c, std::string_view naam) {
    Antwoord<xcb_intern_atom_reply_t> a(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<uint16_t>(naam.size()), naam.data()), nullptr));
    return a ? a->atom : 0;
}

// A window property as raw bytes; none when the window or the property does not exist.
std::optional<std::string> eigenschap(xcb_connection_t* c, uint32_t venster, uint32_t naam, uint32_t soort) {
    if (!naam) return std::nullopt;
    Antwoord<xcb_get_property_reply_t> a(
        xcb_get_property_reply(c, xcb_get_property(c, 0, venster, naam, soort, 0, 1024), nullptr));
    if (!a || a->type == XCB_NONE || a->format == 0) return std::nullopt;
    const auto* data = static_cast<const char*>(xcb_get_property_value(a.get()));
    const int lengte = xcb_get_property_value_length(a.get());
    return std::string(data, static_cast<std::size_t>(lengte));
}

std::optional<uint32_t> getal(xcb_connection_t* c, uint32_t venster, uint32_t naam, uint32_t soort) {
    auto waarde = eigenschap(c, venster, naam, soort);
    if (!waarde || waarde->size() < sizeof(uint32_t)) return std::nullopt;
    uint32_t uit = 0;
    std::memcpy(&uit, waarde->data(), sizeof uit);
    return uit;
}

// WM_CLASS holds the instance and the class name, each ending in a zero byte. The class names the
// application; the instance only stands in when there is no class.
std::optional<std::string> klasse(xcb_connection_t* c, uint32_t venster) {
    auto waarde = eigenschap(c, venster, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (!waarde) return std::nullopt;
    const std::string instantie(waarde->c_str());
    const std::size_t tweede = instantie.size() + 1;
    std::string naam = tweede < waarde->size() ? std::string(waarde->c_str() + tweede) : std::string();
    if (naam.empty()) naam = instantie;
    if (naam.empty()) return std::nullopt;
    return naam;
}

} // namespace

X11Toegang::X11Toegang() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!app) return;
    display_ = app->display();
    verbinding_ = app->connection();
    if (verbinding_) {
        const xcb_setup_t* opzet = xcb_get_setup(verbinding_);
        xcb_screen_iterator_t scherm = xcb_setup_roots_iterator(opzet);
        if (scherm.rem) wortel_ = scherm.data->root;
        actiefAtoom_ = atoom(verbinding_, "_NET_ACTIVE_WINDOW");
        pidAtoom_ = atoom(verbinding_, "_NET_WM_PID");
    }
}

bool X11Toegang::vertrouwd() {
    if (!vertrouwd_) {
        int gebeurtenis = 0, fout = 0, groot = 0, klein = 0, opcode = 0;
        vertrouwd_ = display_ && XTestQueryExtension(display_, &gebeurtenis, &fout, &groot, &klein) &&
                     XQueryExtension(display_, "XInputExtension", &opcode, &gebeurtenis, &fout);
    }
    return *vertrouwd_;
}

uint32_t X11Toegang::actiefVenster() {
    // The window manager's word first; without a window manager that keeps it, the input focus.
    if (auto venster = getal(verbinding_, wortel_, actiefAtoom_, XCB_ATOM_WINDOW)) return *venster;

    Antwoord<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(verbinding_, xcb_get_input_focus(verbinding_), nullptr));
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
        focus->focus == wortel_)
        return 0;
    // The focus may sit on a child of the application's top-level window; climb to the window that
    // says which application it belongs to.
    uint32_t venster = focus->focus;
    for (int stap = 0; stap < 32; ++stap) {
        if (klasse(verbinding_, venster) || getal(verbinding_, venster, pidAtoom_, XCB_ATOM_CARDINAL))
            return venster;
        Antwoord<xcb_query_tree_reply_t> boom(
            xcb_query_tree_reply(verbinding_, xcb_query_tree(verbinding_, venster), nullptr));
        if (!boom || boom->parent == XCB_NONE || boom->parent == wortel_) return venster;
        venster = boom->parent;
    }
    return venster;
}

std::optional<DesktopPlakDoel> X11Toegang::huidigPlakDoel() {
    if (!verbinding_ || !wortel_) return std::nullopt;
    const uint32_t venster = actiefVenster();
    if (!venster) return std::nullopt;

    DesktopPlakDoel doel;
    doel.procesId =
        static_cast<int32_t>(getal(verbinding_, venster, pidAtoom_, XCB_ATOM_CARDINAL).value_or(0));
    doel.bundleId = klasse(verbinding_, venster);
    if (vertrouwd()) doel.veld = FocusVeld{.venster = venster};
    return doel;
}

void X11Toegang::leesVeld(int32_t procesId, std::function<void(std::optional<FocusVeld>)> klaar) {
    // The application may take its time to answer; the main thread does not wait for it.
    atspiVeldLater(procesId, atspiTijdslimiet, zelf_, std::move(klaar));
}

bool X11Toegang::plaktUitSelectie() {
    return verbinding_ && wortel_ &&
           plakAkkoordVoorKlasse(klasse(verbinding_, actiefVenster())) == PlakAkkoord::shiftInsertSelectie;
}

void X11Toegang::stuurPlaktoets() {
    if (!vertrouwd()) return;
    const PlakAkkoord akkoord = verbinding_ && wortel_
                                    ? plakAkkoordVoorKlasse(klasse(verbinding_, actiefVenster()))
                                    : PlakAkkoord::controlV;
    // A modifier still held (the user's hold key, the end of a shortcut) would turn the chord into
    // another one, so the keys come up first; they go down again after it, or the user's hold key
    // would read as released for the rest of the press.
    char toetsen[32] = {};
    XQueryKeymap(display_, toetsen);
    std::vector<KeyCode> losgelaten;
    if (XModifierKeymap* modificaties = XGetModifierMapping(display_)) {
        for (int i = 0; i < 8 * modificaties->max_keypermod; ++i) {
            const KeyCode code = modificaties->modifiermap[i];
            if (!code || !(toetsen[code / 8] & (1 << (code % 8)))) continue;
            if (std::find(losgelaten.begin(), losgelaten.end(), code) != losgelaten.end()) continue;
            XTestFakeKeyEvent(display_, code, False, CurrentTime);
            losgelaten.push_back(code);
        }
        XFreeModifiermap(modificaties);
    }
    const KeyCode control = XKeysymToKeycode(display_, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    const KeyCode v = XKeysymToKeycode(display_, XK_v);
    const KeyCode insert = XKeysymToKeycode(display_, XK_Insert);
    if (akkoord == PlakAkkoord::shiftInsertSelectie) {
        if (shift && insert) {
            XTestFakeKeyEvent(display_, shift, True, CurrentTime);
            XTestFakeKeyEvent(display_, insert, True, CurrentTime);
            XTestFakeKeyEvent(display_, insert, False, CurrentTime);
            XTestFakeKeyEvent(display_, shift, False, CurrentTime);
        }
    } else if (control && v && (akkoord == PlakAkkoord::controlV || shift)) {
        XTestFakeKeyEvent(display_, control, True, CurrentTime);
        if (akkoord == PlakAkkoord::controlShiftV) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
        XTestFakeKeyEvent(display_, v, True, CurrentTime);
        XTestFakeKeyEvent(display_, v, False, CurrentTime);
        if (akkoord == PlakAkkoord::controlShiftV) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
        XTestFakeKeyEvent(display_, control, False, CurrentTime);
    }
    for (KeyCode code : losgelaten)
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XFlush(display_);
}

} // namespace zegwerk::app
