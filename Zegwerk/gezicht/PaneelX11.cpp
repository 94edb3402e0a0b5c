// The panels' X11 hints that Qt does not set itself, and whether their X server is XWayland.
#include "gezicht/Gezicht.h"

#include <QGuiApplication>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zegwerk::app {

void houdBuitenTaakbalk(QWindow& venster) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display() || venster.isVisible()) return;
    Display* dpy = x11->display();
    // On the window before it is mapped: the window manager reads it when it takes the window, and Qt
    // keeps what it finds there when it adds its own states on showing.
    const Window id = static_cast<Window>(venster.winId());
    Atom toestanden[] = {XInternAtom(dpy, "_NET_WM_STATE_SKIP_TASKBAR", False),
                         XInternAtom(dpy, "_NET_WM_STATE_SKIP_PAGER", False)};
    const Atom eigenschap = XInternAtom(dpy, "_NET_WM_STATE", False);
    XChangeProperty(dpy, id, eigenschap, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(toestanden), 2);
    XFlush(dpy);
}

bool panelenDoorXWayland() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    // The session's own word first, as the application decides its platform (see platform/Sessie).
    const QByteArray sessie = qgetenv("XDG_SESSION_TYPE");
    if (sessie == "x11") return false;
    return sessie == "wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace zegwerk::app
