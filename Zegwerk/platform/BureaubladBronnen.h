// The desktop's own word on its look, motion and compositing, kept current in Bureaublad::gedeeld():
// the XDG desktop portal's Settings (read without waiting, followed by its change signal), GNOME's
// interface settings where the portal does not give them, the XSETTINGS manager's theme, GTK_THEME, and
// the X server's compositing-manager selection.
#pragma once

#include "gezicht/Bureaublad.h"
#include "platform/PortaalVerzoek.h"

#include <QDBusVariant>
#include <QObject>
#include <QSocketNotifier>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QDBusServiceWatcher;

namespace zegwerk::app {

inline constexpr char portaalInstellingen[] = "org.freedesktop.portal.Settings";

// A string setting from the contents of an XSETTINGS manager's _XSETTINGS_SETTINGS property; none when
// it is not there or the data break off before it.
std::optional<std::string> xsettingsTekst(std::string_view data, std::string_view naam);

class BureaubladBronnen : public QObject {
    Q_OBJECT

  public:
    // `bus`: where the portal's settings are followed.
    explicit BureaubladBronnen(QDBusConnection bus = QDBusConnection::sessionBus());
    ~BureaubladBronnen() override;

    // A new connection to the bus after the old one was lost: the portal's settings are read and
    // followed on `bus`.
    void zetBus(QDBusConnection bus);

    // What one portal setting means for the signals; other keys change nothing.
    static void neemPortaalWaarde(BureaubladSignalen& s, const QString& naamruimte, const QString& sleutel,
                                  const QVariant& waarde);

  public slots:
    // The portal's SettingChanged; QtDBus reaches public slots only.
    void portaalGewijzigd(const QString& naamruimte, const QString& sleutel, const QDBusVariant& waarde);

  private:
    void volgPortaal();
    void leesPortaal();
    void leesGnome();
    void publiceer();
    void volgSamenstelling();
    void controleerSamenstelling();
    void volgXsettings();
    void verwerkXsettings();
    void zoekXsettingsEigenaar();
    void leesXsettings();

    QDBusConnection bus_;
    QDBusServiceWatcher* wachter_ = nullptr;
    BureaubladSignalen portaal_; // only the fields the portal gave
    BureaubladSignalen gnome_;   // GNOME's keys read directly
    BureaubladSignalen overig_;  // XSETTINGS and the environment
    struct Gnome;
    std::unique_ptr<Gnome> gnomeBron_;
    struct X11;
    std::unique_ptr<X11> x11_;
    std::unique_ptr<QSocketNotifier> x11Melder_;
    struct Xsettings;
    std::unique_ptr<Xsettings> xsettings_;
    std::unique_ptr<QSocketNotifier> xsettingsMelder_;
};

} // namespace zegwerk::app
