// A second X client that types. As the user (the default) it goes through the server's own keyboard
// device, so its keys are what a real keyboard's are; `nagebootst` types as a program does, through the
// XTest keyboard, whose keys the hold key leaves alone.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <cstring>

namespace zegwerk::app::test {

class Toetsenbord {
  public:
    explicit Toetsenbord(bool nagebootst = false) : dpy_(XOpenDisplay(nullptr)), nagebootst_(nagebootst) {
        if (!dpy_ || nagebootst) return;
        int aantal = 0;
        XIDeviceInfo* info = XIQueryDevice(dpy_, XIAllDevices, &aantal);
        for (int i = 0; i < aantal && !apparaat_; ++i)
            if (info[i].use == XISlaveKeyboard && info[i].name && !std::strstr(info[i].name, "XTEST"))
                apparaat_ = XOpenDevice(dpy_, static_cast<XID>(info[i].deviceid));
        if (info) XIFreeDeviceInfo(info);
    }
    ~Toetsenbord() {
        if (apparaat_) XCloseDevice(dpy_, apparaat_);
        if (dpy_) XCloseDisplay(dpy_);
    }
    Toetsenbord(const Toetsenbord&) = delete;
    Toetsenbord& operator=(const Toetsenbord&) = delete;

    // Whether it can type: the user's form needs a keyboard device besides the XTest ones.
    bool open() const { return dpy_ && (nagebootst_ || apparaat_); }
    Display* dpy() const { return dpy_; }
    unsigned code(KeySym sym) const { return XKeysymToKeycode(dpy_, sym); }
    void druk(KeySym sym) { stuur(sym, True); }
    void los(KeySym sym) { stuur(sym, False); }
    void tik(KeySym sym) {
        druk(sym);
        los(sym);
    }

  private:
    void stuur(KeySym sym, int omlaag) {
        if (apparaat_)
            XTestFakeDeviceKeyEvent(dpy_, apparaat_, code(sym), omlaag, nullptr, 0, CurrentTime);
        else
            XTestFakeKeyEvent(dpy_, code(sym), omlaag, CurrentTime);
        XSync(dpy_, False);
    }

    Display* dpy_;
    bool nagebootst_;
    XDevice* apparaat_ = nullptr;
};

} // namespace zegwerk::app::test
