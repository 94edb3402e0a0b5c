// What the panel tests in the sway test-bed share: sway's window tree, a Wayland-native program that
// holds the focus, and a pointer and a keyboard of the tests' own on connections of their own (the
// compositor has no input devices).
#pragma once

#include "Wachten.h"

#include "virtueel-toetsenbord-v1-client.h"
#include "virtuele-muis-v1-client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QScreen>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace proef {

// A program run to its end, with the event loop going on meanwhile.
inline bool draai(const QString& programma, const QStringList& argumenten, QByteArray* uit = nullptr) {
    // Stderr goes to the null device, so only stdout can come back. The result is true only for a
    // normal exit with code 0.
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(programma, argumenten);
    // On timeout the program is killed and reaped for up to a second before returning false, so no
    // running child outlives the QProcess.
    if (!wachtTot([&] { return p.state() == QProcess::NotRunning; }, 10000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    // Stdout is copied into `uit` before the exit check, so a caller may get output even when the
    // run counts as failed.
    if (uit) *uit = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// What sway's window tree holds of this process, and which program has the keyboard focus.
struct Stand {
    // `eigen` counts every tree node whose pid is this process, and `eigenZwevend` counts those
    // found under some floating_nodes list. `focus` is the app_id of a focused node that has a
    // pid, and stays empty if there is none.
    int eigen = 0;
    int eigenZwevend = 0;
    QString focus;
};

// Only nodes carrying a pid count or can set the focus, so containers without one are skipped. If
// several such nodes were focused, the last one visited wins.
inline void verzamel(const QJsonObject& knoop, bool zwevend, Stand& stand) {
    if (knoop.contains("pid")) {
        if (knoop["pid"].toInteger() == QCoreApplication::applicationPid()) {
            ++stand.eigen;
            if (zwevend) ++stand.eigenZwevend;
        }
        if (knoop["focused"].toBool()) stand.focus = knoop["app_id"].toString();
    }
    // Children under nodes inherit the parent's floating flag. Children under floating_nodes are
    // always floating, and so are all their descendants.
    for (const auto& k : knoop["nodes"].toArray())
        verzamel(k.toObject(), zwevend, stand);
    for (const auto& k : knoop["floating_nodes"].toArray())
        verzamel(k.toObject(), true, stand);
}

inline std::optional<Stand> stand() {
    QByteArray json;
    // Nullopt only when swaymsg fails or runs past the timeout. Unparseable JSON yields an empty
    // object, and so a Stand with zero counts and an empty focus.
    if (!draai("swaymsg", {"-r", "-t", "get_tree"}, &json)) return std::nullopt;
    Stand s;
    verzamel(QJsonDocument::fromJson(json).object(), false, s);
    return s;
}

// The same string is passed as the target's --klasse and compared with sway's app_id, so the two
// must stay equal.
inline const QString doelId = "plak_doelveld";

// Nothing of this process among the windows, and the target program keeps the focus.
inline ::testing::AssertionResult buitenDeVensters() {
    // The checks run in order: missing tree, then windows of ours, then focus. Only the first
    // failure is reported.
    const auto s = stand();
    if (!s) return ::testing::AssertionFailure() << "swaymsg gave no tree";
    if (s->eigen != 0) return ::testing::AssertionFailure() << s->eigen << " window(s) of ours in the tree";
    if (s->focus != doelId)
        return ::testing::AssertionFailure() << "focus on '" << s->focus.toStdString() << "'";
    return ::testing::AssertionSuccess();
}

// A Wayland-native Qt program that holds the focus, as the user's program.
class Doel {
  public:
    // Closing stdin first lets the target end on its own. Then comes terminate with a 2 s wait,
    // and kill with another 2 s if needed.
    ~Doel() {
        proces_.closeWriteChannel();
        proces_.terminate();
        if (!proces_.waitForFinished(2000)) {
            proces_.kill();
            proces_.waitForFinished(2000);
        }
    }
    bool start() {
        // The child runs without leak detection, on Qt's Wayland platform, and without DISPLAY, so
        // it cannot end up on an X server.
        auto omgeving = QProcessEnvironment::systemEnvironment();
        omgeving.insert("ASAN_OPTIONS", "detect_leaks=0");
        omgeving.insert("QT_QPA_PLATFORM", "wayland");
        omgeving.remove("DISPLAY");
        proces_.setProcessEnvironment(omgeving);
        proces_.setStandardErrorFile(QProcess::nullDevice());
        proces_.start(ZEGWERK_DOELVELD, {"--klasse", doelId});
        // Waits for the target's first line. An empty line after a timeout or early exit makes
        // start() false.
        return regel().startsWith("klaar");
    }
    // What its first field holds (only compared, never printed).
    QString tekst() {
        // The reply must be three space-separated words. A middle word of "-" means an empty
        // field, and otherwise it is base64 of UTF-8 text. Any other word count gives
        // "<onleesbaar>".
        proces_.write("veld\n");
        const QList<QByteArray> stukken = regel().split(' ');
        if (stukken.size() != 3) return "<onleesbaar>";
        return stukken[1] == "-" ? QString() : QString::fromUtf8(QByteArray::fromBase64(stukken[1]));
    }
    // The mouse buttons pressed on its window so far.
    int kliks() {
        // Expects "kliks N". A reply that is not two words, or that starts with another word,
        // gives -1.
        proces_.write("kliks\n");
        const QList<QByteArray> stukken = regel().split(' ');
        return stukken.size() == 2 && stukken[0] == "kliks" ? stukken[1].toInt() : -1;
    }

  private:
    // Waits up to 20 s for a whole line or for the process to end, and returns empty on timeout.
    // Trimming drops the newline.
    QByteArray regel() {
        if (!wachtTot([&] { return proces_.canReadLine() || proces_.state() == QProcess::NotRunning; },
                      20000))
            return {};
        return proces_.readLine().trimmed();
    }
    QProcess proces_;
};

// A pointer of the tests' own.
class Muis {
  public:
    // The first roundtrip delivers the globals to `globaal`, which binds the manager and the first
    // seat. Without a manager `muis_` stays null, and werkt() is false.
    Muis() {
        display_ = wl_display_connect(nullptr);
        if (!display_) return;
        register_ = wl_display_get_registry(display_);
        wl_registry_add_listener(register_, &luisteraar, this);
        wl_display_roundtrip(display_);
        if (!beheer_) return;
        muis_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(beheer_, seat_);
        // The second roundtrip makes sure the compositor has made the pointer before the first
        // motion. The clock starts here, so event times count from construction.
        wl_display_roundtrip(display_);
        klok_.start();
    }
    // Everything is released in reverse order of creation. Each release is null-checked, so a
    // half-built Muis is torn down too.
    ~Muis() {
        if (muis_) zwlr_virtual_pointer_v1_destroy(muis_);
        if (beheer_) zwlr_virtual_pointer_manager_v1_destroy(beheer_);
        if (seat_) wl_seat_destroy(seat_);
        if (register_) wl_registry_destroy(register_);
        if (display_) wl_display_disconnect(display_);
    }
    bool werkt() const { return muis_ != nullptr; }

    void naar(QPoint p) {
        const QRect scherm = QGuiApplication::primaryScreen()->geometry();
        // The extent is the primary screen's size, so the point lands on the same pixel, e.g.
        // (960, 100) on a 1920×1080 screen.
        zwlr_virtual_pointer_v1_motion_absolute(muis_, tijd(), uint32_t(p.x()), uint32_t(p.y()),
                                                uint32_t(scherm.width()), uint32_t(scherm.height()));
        zwlr_virtual_pointer_v1_frame(muis_);
        // The roundtrip returns once the compositor has handled the motion.
        wl_display_roundtrip(display_);
    }
    void klik() {
        // Button state 1 presses and 0 releases, each in a frame of its own. One roundtrip after
        // both flushes the click.
        for (uint32_t stand : {1u, 0u}) {
            zwlr_virtual_pointer_v1_button(muis_, tijd(), BTN_LEFT, stand);
            zwlr_virtual_pointer_v1_frame(muis_);
        }
        wl_display_roundtrip(display_);
    }

  private:
    // Milliseconds since construction, truncated to 32 bits.
    uint32_t tijd() const { return uint32_t(klok_.elapsed()); }
    static void globaal(void* data, wl_registry* r, uint32_t naam, const char* interface, uint32_t) {
        auto* m = static_cast<Muis*>(data);
        // Every object is bound at version 1. Only the first wl_seat advertised is kept.
        if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
            m->beheer_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(r, naam, &zwlr_virtual_pointer_manager_v1_interface, 1));
        else if (!m->seat_ && std::strcmp(interface, wl_seat_interface.name) == 0)
            m->seat_ = static_cast<wl_seat*>(wl_registry_bind(r, naam, &wl_seat_interface, 1));
    }
    // Globals that disappear are ignored.
    static void globaalWeg(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener luisteraar{globaal, globaalWeg};

    wl_display* display_ = nullptr;
    wl_registry* register_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_virtual_pointer_manager_v1* beheer_ = nullptr;
    zwlr_virtual_pointer_v1* muis_ = nullptr;
    QElapsedTimer klok_;
};

// A keyboard of the tests' own that types lower-case letters, as the user's keyboard: made before the
// target program takes the focus, so the target has its keymap before the first key.
class Typist {
  public:
    Typist() {
        display_ = wl_display_connect(nullptr);
        if (!display_) return;
        register_ = wl_display_get_registry(display_);
        wl_registry_add_listener(register_, &luisteraar, this);
        wl_display_roundtrip(display_);
        context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        // Null rule names ask xkbcommon for its default keymap.
        keymap_ =
            context_ ? xkb_keymap_new_from_names(context_, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
        // Unlike Muis, a keyboard needs the seat as well as the manager and the keymap. If any is
        // missing, werkt() is false.
        if (!beheer_ || !seat_ || !keymap_) return;
        char* tekst = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
        // The size includes the terminating NUL, so the keymap text sent through the memfd ends in
        // one.
        const size_t grootte = std::strlen(tekst) + 1;
        const int fd = memfd_create("proef-keymap", MFD_CLOEXEC);
        // A short write makes no keyboard at all.
        const bool geschreven = fd >= 0 && ::write(fd, tekst, grootte) == ssize_t(grootte);
        std::free(tekst);
        if (geschreven) {
            toetsenbord_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(beheer_, seat_);
            zwp_virtual_keyboard_v1_keymap(toetsenbord_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                           uint32_t(grootte));
        }
        // The descriptor is closed here once the keymap request has been issued.
        if (fd >= 0) ::close(fd);
        wl_display_roundtrip(display_);
        klok_.start();
    }
    ~Typist() {
        if (toetsenbord_) zwp_virtual_keyboard_v1_destroy(toetsenbord_);
        if (beheer_) zwp_virtual_keyboard_manager_v1_destroy(beheer_);
        if (seat_) wl_seat_destroy(seat_);
        if (register_) wl_registry_destroy(register_);
        if (display_) wl_display_disconnect(display_);
        if (keymap_) xkb_keymap_unref(keymap_);
        if (context_) xkb_context_unref(context_);
    }
    bool werkt() const { return toetsenbord_ != nullptr; }

    void typ(const char* letters) {
        for (const char* c = letters; *c; ++c) {
            // Letters are mapped by their offset from 'a', e.g. 'c' becomes XKB_KEY_a + 2 =
            // XKB_KEY_c, so only lower-case a–z are meaningful. Each letter is pressed and
            // released.
            const uint32_t code = codeVoor(xkb_keysym_t(XKB_KEY_a + (*c - 'a')));
            for (uint32_t stand : {WL_KEYBOARD_KEY_STATE_PRESSED, WL_KEYBOARD_KEY_STATE_RELEASED})
                zwp_virtual_keyboard_v1_key(toetsenbord_, uint32_t(klok_.elapsed()), code, stand);
        }
        wl_display_roundtrip(display_);
    }

  private:
    // The evdev code of the key that gives this keysym on its first level.
    uint32_t codeVoor(xkb_keysym_t gezocht) const {
        // Scans every keycode on layout 0, level 0. XKB keycodes are evdev codes plus 8, so a
        // match at 38 returns 30. Returns 0 when no key gives the keysym.
        for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap_); k <= xkb_keymap_max_keycode(keymap_); ++k) {
            const xkb_keysym_t* symbolen = nullptr;
            const int n = xkb_keymap_key_get_syms_by_level(keymap_, k, 0, 0, &symbolen);
            for (int i = 0; i < n; ++i)
                if (symbolen[i] == gezocht && k >= 8) return k - 8;
        }
        return 0;
    }
    static void globaal(void* data, wl_registry* r, uint32_t naam, const char* interface, uint32_t) {
        auto* t = static_cast<Typist*>(data);
        if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
            t->beheer_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(r, naam, &zwp_virtual_keyboard_manager_v1_interface, 1));
        else if (!t->seat_ && std::strcmp(interface, wl_seat_interface.name) == 0)
            t->seat_ = static_cast<wl_seat*>(wl_registry_bind(r, naam, &wl_seat_interface, 1));
    }
    static void globaalWeg(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener luisteraar{globaal, globaalWeg};

    wl_display* display_ = nullptr;
    wl_registry* register_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwp_virtual_keyboard_manager_v1* beheer_ = nullptr;
    zwp_virtual_keyboard_v1* toetsenbord_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    QElapsedTimer klok_;
};

// The pointer's events that reach a window.
class Muistelling : public QObject {
  public:
    // Counts Enter, press, release and move events, and is never reset.
    int aantal = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Enter:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            ++aantal;
            break;
        default:
            break;
        }
        // Returning false lets every event continue to the window; the filter only counts.
        return false;
    }
};

// Each channel may differ by `marge`, and alpha is ignored. With the default 24, (20, 20, 20)
// passes as black but (30, 0, 0) does not.
inline bool lijktOp(QRgb a, QColor b, int marge = 24) {
    return std::abs(qRed(a) - b.red()) <= marge && std::abs(qGreen(a) - b.green()) <= marge &&
           std::abs(qBlue(a) - b.blue()) <= marge;
}

// The compositor's screen as a person sees it, kept under `naam` in `map` and in the pictures' folder.
inline QImage scherm(const QString& map, const QString& naam) {
    const QString pad = map + "/" + naam + ".png";
    // grim writes the PNG; if it fails an empty image comes back and no copy is kept.
    if (!draai("grim", {pad})) return {};
    QImage beeld(pad);
    // The result of saving the copy is not checked.
    beeld.save(QString(ZEGWERK_SCHERMAFDRUKKEN) + "/" + naam + ".png");
    return beeld;
}

// Waits until the screen shows `kleur` at `punt`.
inline bool toont(const QString& map, QPoint punt, QColor kleur, const QString& naam) {
    // A fresh screenshot is taken on every poll for up to 10 s, each overwriting the same name, so
    // the last one kept shows what was seen at the end.
    return wachtTot(
        [&] {
            const QImage beeld = scherm(map, naam);
            return !beeld.isNull() && lijktOp(beeld.pixel(punt), kleur);
        },
        10000);
}

} // namespace proef
