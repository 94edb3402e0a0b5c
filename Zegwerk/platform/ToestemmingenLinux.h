// The three permissions on Linux, and what the permissions page shows instead of a system pane.
//  - microphone: a desktop session gives every program the sound server's input; there is nothing to
//    grant, so it reads as granted (a missing or silent device is the recorder's to report);
//  - input monitoring: read access to a keyboard under /dev/input (the `input` group);
//  - accessibility: an X display with XTest and XInput2.
// Nothing is asked or changed here.
#pragma once

#include "Regelaar/Poorten.h"

#include <QByteArray>
#include <QString>

#include <atomic>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace zegwerk::app {

class LinuxToestemmingen : public ToestemmingenBron {
  public:
    explicit LinuxToestemmingen(QString invoerMap = QStringLiteral("/dev/input"), QByteArray scherm = {})
        : invoerMap_(std::move(invoerMap)), scherm_(std::move(scherm)) {}
    Toestemmingen huidig() const override;
    // In a Wayland session, accessibility is whether the session offers a route for the paste
    // keystroke, not the X display's XTest (which reaches only XWayland windows there).
    void zetPlakkenMogelijk(std::function<bool()> plakkenMogelijk) {
        plakkenMogelijk_ = std::move(plakkenMogelijk);
    }

  private:
    std::function<bool()> plakkenMogelijk_;
    mutable std::atomic<bool> x11Gezien_{false};
    QString invoerMap_;
    QByteArray scherm_;
};

// The explanation for one of the anchors "Privacy_Microphone", "Privacy_ListenEvent" and
// "Privacy_Accessibility"; none for any other.
struct PrivacyUitleg {
    std::string titel;
    std::string tekst;
};
std::optional<PrivacyUitleg> privacyUitleg(std::string_view anker);

// Shows the explanation for the anchor in a window of its own (not modal); an unknown anchor shows nothing.
void openPrivacy(std::string_view anker, QWidget* ouder = nullptr);

} // namespace zegwerk::app
