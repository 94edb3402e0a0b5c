#include "platform/BureaubladBronnen.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>

// GIO names struct fields after Qt's keywords.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace zegwerk::app {

namespace {

using PortaalWaarden = QMap<QString, QVariantMap>;
constexpr char gnomeSchema[] = "org.gnome.desktop.interface";

QVariant uitgepakt(QVariant v) {
    // Older portals wrap a value once more.
    while (v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

} // namespace

struct BureaubladBronnen::Gnome {
    GSettings* instellingen = nullptr;
    gulong melding = 0;
    bool kleurschema = false, thema = false, animaties = false;
    ~Gnome() {
        if (instellingen) {
            g_signal_handler_disconnect(instellingen, melding);
            g_object_unref(instellingen);
        }
    }
};

struct BureaubladBronnen::X11 {
    Display* dpy = nullptr;
    Atom selectie = 0;
    int gebeurtenisBasis = 0;
    ~X11() {
        if (dpy) XCloseDisplay(dpy);
    }
};

BureaubladBronnen::BureaubladBronnen() {
    qDBusRegisterMetaType<PortaalWaarden>();
    // Known by name before QtDBus matches the slot below.
    qRegisterMetaType<QDBusVariant>();
    leesGnome();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(portaalDienst, portaalPad, portaalInstellingen, "SettingChanged", this,
                    SLOT(portaalGewijzigd(QString, QString, QDBusVariant)));
        // A portal that starts later (or again) is read when it appears.
        auto* wachter =
            new QDBusServiceWatcher(portaalDienst, bus, QDBusServiceWatcher::WatchForRegistration, this);
        connect(wachter, &QDBusServiceWatcher::serviceRegistered, this, &BureaubladBronnen::leesPortaal);
        leesPortaal();
    }
    volgSamenstelling();
    publiceer();
}

BureaubladBronnen::~BureaubladBronnen() {
    x11Melder_.reset();
}

void BureaubladBronnen::neemPortaalWaarde(BureaubladSignalen& s, const QString& naamruimte,
                                          const QString& sleutel, const QVariant& ruw) {
    const QVariant waarde = uitgepakt(ruw);
    bool ok = false;
    if (naamruimte == "org.freedesktop.appearance") {
        const uint getal = waarde.toUInt(&ok);
        if (sleutel == "color-scheme") s.portaalKleurschema = ok ? std::optional(getal) : std::nullopt;
        if (sleutel == "reduced-motion") s.portaalMinderBeweging = ok ? std::optional(getal) : std::nullopt;
    } else if (naamruimte == gnomeSchema) {
        if (sleutel == "color-scheme") s.gnomeKleurschema = waarde.toString().toStdString();
        if (sleutel == "gtk-theme") s.gnomeGtkThema = waarde.toString().toStdString();
        if (sleutel == "enable-animations") s.gnomeAnimaties = waarde.toBool();
    }
}

void BureaubladBronnen::leesPortaal() {
    QDBusMessage vraag =
        QDBusMessage::createMethodCall(portaalDienst, portaalPad, portaalInstellingen, "ReadAll");
    vraag << QStringList{"org.freedesktop.appearance", gnomeSchema};
    // Not started on our account: a desktop that has a portal runs it already, and one that starts later
    // is noticed by the watcher.
    vraag.setAutoStartService(false);
    auto* wachter = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(vraag, 2000), this);
    connect(wachter, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<PortaalWaarden> antwoord = *w;
        if (antwoord.isError()) return;
        BureaubladSignalen s;
        const PortaalWaarden waarden = antwoord.value();
        for (auto ruimte = waarden.begin(); ruimte != waarden.end(); ++ruimte)
            for (auto it = ruimte.value().begin(); it != ruimte.value().end(); ++it)
                neemPortaalWaarde(s, ruimte.key(), it.key(), it.value());
        portaal_ = s;
        publiceer();
    });
}

void BureaubladBronnen::portaalGewijzigd(const QString& naamruimte, const QString& sleutel,
                                         const QDBusVariant& waarde) {
    neemPortaalWaarde(portaal_, naamruimte, sleutel, waarde.variant());
    publiceer();
}

void BureaubladBronnen::leesGnome() {
    if (!gnomeBron_) {
        GSettingsSchemaSource* bron = g_settings_schema_source_get_default();
        GSettingsSchema* schema = bron ? g_settings_schema_source_lookup(bron, gnomeSchema, TRUE) : nullptr;
        if (!schema) return;
        gnomeBron_ = std::make_unique<Gnome>();
        gnomeBron_->kleurschema = g_settings_schema_has_key(schema, "color-scheme");
        gnomeBron_->thema = g_settings_schema_has_key(schema, "gtk-theme");
        gnomeBron_->animaties = g_settings_schema_has_key(schema, "enable-animations");
        gnomeBron_->instellingen = g_settings_new_full(schema, nullptr, nullptr);
        g_settings_schema_unref(schema);
        // Delivered by the GLib main context, which Qt's event loop runs on Linux.
        gnomeBron_->melding = g_signal_connect(gnomeBron_->instellingen, "changed",
                                               G_CALLBACK(+[](GSettings*, gchar*, gpointer zelf) {
                                                   static_cast<BureaubladBronnen*>(zelf)->leesGnome();
                                                   static_cast<BureaubladBronnen*>(zelf)->publiceer();
                                               }),
                                               this);
    }
    GSettings* g = gnomeBron_->instellingen;
    auto tekst = [g](const char* sleutel) {
        gchar* t = g_settings_get_string(g, sleutel);
        std::string uit = t ? t : "";
        g_free(t);
        return uit;
    };
    BureaubladSignalen s;
    if (gnomeBron_->kleurschema) s.gnomeKleurschema = tekst("color-scheme");
    if (gnomeBron_->thema) s.gnomeGtkThema = tekst("gtk-theme");
    if (gnomeBron_->animaties) s.gnomeAnimaties = g_settings_get_boolean(g, "enable-animations") != FALSE;
    gnome_ = s;
}

void BureaubladBronnen::publiceer() {
    BureaubladSignalen s = portaal_;
    // GNOME's keys through the portal where it gives them, else as read here.
    if (!s.gnomeKleurschema) s.gnomeKleurschema = gnome_.gnomeKleurschema;
    if (!s.gnomeGtkThema) s.gnomeGtkThema = gnome_.gnomeGtkThema;
    if (!s.gnomeAnimaties) s.gnomeAnimaties = gnome_.gnomeAnimaties;
    s.paletDonker = Bureaublad::gedeeld().signalen().paletDonker;
    Bureaublad::gedeeld().zetSignalen(s);
}

void BureaubladBronnen::volgSamenstelling() {
    if (QGuiApplication::platformName() != "xcb") return;
    // A connection of our own, so the selection's events come to us and not into Qt's queue.
    auto x = std::make_unique<X11>();
    x->dpy = XOpenDisplay(nullptr);
    if (!x->dpy) return;
    int foutBasis = 0;
    if (!XFixesQueryExtension(x->dpy, &x->gebeurtenisBasis, &foutBasis)) return;
    const QByteArray naam = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(x->dpy));
    x->selectie = XInternAtom(x->dpy, naam.constData(), False);
    XFixesSelectSelectionInput(x->dpy, DefaultRootWindow(x->dpy), x->selectie,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    x11_ = std::move(x);
    x11Melder_ = std::make_unique<QSocketNotifier>(ConnectionNumber(x11_->dpy), QSocketNotifier::Read);
    connect(x11Melder_.get(), &QSocketNotifier::activated, this, &BureaubladBronnen::controleerSamenstelling);
    controleerSamenstelling();
}

void BureaubladBronnen::controleerSamenstelling() {
    Display* dpy = x11_->dpy;
    // Every event on this connection concerns the one selection; the owner itself is asked afresh.
    while (XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
    }
    Bureaublad::gedeeld().zetSamengesteld(XGetSelectionOwner(dpy, x11_->selectie) != 0);
    // The answer may have brought events along.
    while (XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
    }
}

} // namespace zegwerk::app
