/*
 * Gathers the desktop's appearance settings from several sources and, separately, whether an X11
 * compositing manager is running. The freedesktop settings portal is read over D-Bus and then
 * followed through its SettingChanged signal, the GNOME interface schema is read through
 * GSettings, GTK_THEME comes from the environment, and the XSETTINGS manager's theme name comes
 * over a private xcb connection. Each source fills its own snapshot (`portaal_`, `gnome_`,
 * `overig_`), and `publiceer` merges them into `Bureaublad::gedeeld()`; portal values win over
 * GSettings for GNOME's keys. The compositing flag comes from a private Xlib connection and goes
 * out through `zetSamengesteld`. Both X connections are watched by socket notifiers, so their
 * events stay out of Qt's queue.
 */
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
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zegwerk::app {

namespace {

using PortaalWaarden = QMap<QString, QVariantMap>;
// Both the GSettings schema that is looked up and one of the two namespaces asked of the portal
// and matched in its replies.
constexpr char gnomeSchema[] = "org.gnome.desktop.interface";

// Strips any number of QDBusVariant layers, so one wrap and two give the same value, and a plain
// value passes through unchanged.
QVariant uitgepakt(QVariant v) {
    // Older portals wrap a value once more.
    while (v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

// Interns the atom, creating it when absent; a failed reply gives XCB_ATOM_NONE. The reply is
// malloc'd by xcb and freed here.
xcb_atom_t atoom(xcb_connection_t* c, const std::string& naam) {
    auto* a =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(naam.size()), naam.c_str()), nullptr);
    const xcb_atom_t uit = a ? a->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(a);
    return uit;
}

} // namespace

// Returns the value of the named string setting, or nothing when it is absent or when the data is
// short or holds an unknown type. Trace: with the header taking bytes 0 to 11, a string setting
// named "Net/ThemeName" starts at 12. Its 4-byte head moves p to 16, and its 13-byte name padded
// to 16 plus a 4-byte serial moves p to 36. The value's length is read at 36, and the value itself
// starts at 40.
std::optional<std::string> xsettingsTekst(std::string_view data, std::string_view naam) {
    // A byte order, a serial, the number of settings, then each setting: its type, name and serial, and
    // an integer, a string or a colour; names and strings padded to four bytes.
    if (data.size() < 12) return std::nullopt;
    // A nonzero first byte means the most significant byte comes first.
    const bool msbEerst = data[0] != 0;
    // Reads `bytes` bytes at `plek` in the data's order. The value 2 stored as 02 00 00 00 in the
    // other order is read from the last byte back and still gives 2.
    auto getal = [&](std::size_t plek, int bytes) {
        std::uint32_t uit = 0;
        for (int i = 0; i < bytes; ++i) {
            const auto b =
                std::uint32_t(std::uint8_t(data[plek + std::size_t(msbEerst ? i : bytes - 1 - i)]));
            uit = (uit << 8) | b;
        }
        return uit;
    };
    // Rounds up to a multiple of four: 13 gives 16, and 16 stays 16.
    auto opVier = [](std::size_t n) { return (n + 3) & ~std::size_t(3); };
    const std::uint32_t aantal = getal(8, 4);
    std::size_t p = 12;
    for (std::uint32_t i = 0; i < aantal; ++i) {
        // Each length is compared as `length > size - p`, with p already within the data, so a
        // huge length cannot wrap the sum.
        if (p + 4 > data.size()) return std::nullopt;
        const auto soort = std::uint8_t(data[p]);
        const std::size_t naamLengte = getal(p + 2, 2);
        p += 4;
        if (naamLengte > data.size() - p) return std::nullopt;
        const std::string_view deze = data.substr(p, naamLengte);
        // Skips the padded name and the setting's 4-byte serial.
        p += opVier(naamLengte) + 4;
        if (p > data.size()) return std::nullopt;
        switch (soort) {
        case 0: // integer
            // An integer or colour that runs past the end is caught by the next setting's check,
            // or ends the loop with nothing.
            p += 4;
            break;
        case 1: { // string
            if (p + 4 > data.size()) return std::nullopt;
            const std::size_t lengte = getal(p, 4);
            p += 4;
            if (lengte > data.size() - p) return std::nullopt;
            // Only a string setting can match, and the first string of that name wins; a
            // same-named setting of another type is skipped.
            if (deze == naam) return std::string(data.substr(p, lengte));
            p += opVier(lengte);
            break;
        }
        case 2: // colour
            p += 8;
            break;
        // With an unknown type the size of its value is unknown, so parsing stops.
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Holds the GSettings object, its "changed" handler id, and which of the three keys the installed
// schema has. The handler is disconnected before the object is released, so the callback holding
// `this` no longer runs.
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

// Holds a private xcb connection, the chosen screen's root, the current XSETTINGS manager window
// and three atoms; the connection closes with it.
struct BureaubladBronnen::Xsettings {
    xcb_connection_t* c = nullptr;
    xcb_window_t wortel = XCB_WINDOW_NONE, eigenaar = XCB_WINDOW_NONE;
    xcb_atom_t selectie = XCB_ATOM_NONE, instellingen = XCB_ATOM_NONE, manager = XCB_ATOM_NONE;
    ~Xsettings() {
        if (c) xcb_disconnect(c);
    }
};

// Holds a private Xlib display for the compositing selection, with the XFixes event base.
struct BureaubladBronnen::X11 {
    Display* dpy = nullptr;
    Atom selectie = 0;
    int gebeurtenisBasis = 0;
    ~X11() {
        if (dpy) XCloseDisplay(dpy);
    }
};

// Sets up every source and publishes once. The portal's answer comes asynchronously, so its values
// arrive later with a publication of their own.
BureaubladBronnen::BureaubladBronnen(QDBusConnection bus) : bus_(std::move(bus)) {
    // Lets the a{sa{sv}} ReadAll reply be demarshalled into PortaalWaarden.
    qDBusRegisterMetaType<PortaalWaarden>();
    // Known by name before QtDBus matches the slot below.
    qRegisterMetaType<QDBusVariant>();
    // Our own environment: it does not change while we run.
    if (const QByteArray thema = qgetenv("GTK_THEME"); !thema.isEmpty())
        overig_.gtkThemaOmgeving = thema.toStdString();
    leesGnome();
    volgPortaal();
    volgSamenstelling();
    volgXsettings();
    publiceer();
}

// The notifiers go first, before the member destructors close the connections they watch.
BureaubladBronnen::~BureaubladBronnen() {
    x11Melder_.reset();
    xsettingsMelder_.reset();
}

// Keys outside the listed ones are ignored. A portal colour scheme or reduced-motion value that is
// not an unsigned integer clears the field rather than keeping the older one.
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

// Does nothing without a connection. It subscribes to SettingChanged, watches for the portal's
// registration, and then reads everything.
void BureaubladBronnen::volgPortaal() {
    if (!bus_.isConnected()) return;
    bus_.connect(portaal::dienst, portaal::pad, portaalInstellingen, "SettingChanged", this,
                 SLOT(portaalGewijzigd(QString, QString, QDBusVariant)));
    // A portal that starts later (or again) is read when it appears.
    wachter_ =
        new QDBusServiceWatcher(portaal::dienst, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    connect(wachter_, &QDBusServiceWatcher::serviceRegistered, this, &BureaubladBronnen::leesPortaal);
    leesPortaal();
}

// The old watcher is deleted so that only one follows the portal.
void BureaubladBronnen::zetBus(QDBusConnection bus) {
    delete wachter_;
    wachter_ = nullptr;
    bus_ = std::move(bus);
    // Read anew: a change while the connection was down was not heard.
    volgPortaal();
}

void BureaubladBronnen::leesPortaal() {
    QDBusMessage vraag =
        QDBusMessage::createMethodCall(portaal::dienst, portaal::pad, portaalInstellingen, "ReadAll");
    vraag << QStringList{"org.freedesktop.appearance", gnomeSchema};
    // Not started on our account: a desktop that has a portal runs it already, and one that starts later
    // is noticed by the watcher.
    vraag.setAutoStartService(false);
    // Times out after 2000 ms; the watcher is parented to this object and deleted in its own
    // callback.
    auto* wachter = new QDBusPendingCallWatcher(bus_.asyncCall(vraag, 2000), this);
    connect(wachter, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<PortaalWaarden> antwoord = *w;
        if (antwoord.isError()) return;
        BureaubladSignalen s;
        const PortaalWaarden waarden = antwoord.value();
        for (auto ruimte = waarden.begin(); ruimte != waarden.end(); ++ruimte)
            for (auto it = ruimte.value().begin(); it != ruimte.value().end(); ++it)
                neemPortaalWaarde(s, ruimte.key(), it.key(), it.value());
        // The whole snapshot is replaced, so keys the portal no longer reports drop out; a failed
        // reply keeps the previous one.
        portaal_ = s;
        publiceer();
    });
}

// A single key changes within the current snapshot.
void BureaubladBronnen::portaalGewijzigd(const QString& naamruimte, const QString& sleutel,
                                         const QDBusVariant& waarde) {
    neemPortaalWaarde(portaal_, naamruimte, sleutel, waarde.variant());
    publiceer();
}

// The first call looks up the schema and connects the handler. Without the schema it returns with
// `gnome_` untouched and `gnomeBron_` null, so a later call tries again. Each call rereads, into a
// fresh snapshot, only the keys the schema has.
void BureaubladBronnen::leesGnome() {
    if (!gnomeBron_) {
        GSettingsSchemaSource* bron = g_settings_schema_source_get_default();
        // TRUE also searches the parent sources.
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
                                                   // Any change rereads all three keys, then publishes.
                                                   static_cast<BureaubladBronnen*>(zelf)->leesGnome();
                                                   static_cast<BureaubladBronnen*>(zelf)->publiceer();
                                               }),
                                               this);
    }
    GSettings* g = gnomeBron_->instellingen;
    auto tekst = [g](const char* sleutel) {
        gchar* t = g_settings_get_string(g, sleutel);
        // A null string becomes empty.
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

// Example: the portal gives "prefer-dark" for GNOME's colour scheme and GSettings gives "default",
// so "prefer-dark" is published; without the portal's value, "default" is. `paletDonker` is
// carried over from the shared signals, since no source here sets it.
void BureaubladBronnen::publiceer() {
    BureaubladSignalen s = portaal_;
    // GNOME's keys through the portal where it gives them, else as read here.
    if (!s.gnomeKleurschema) s.gnomeKleurschema = gnome_.gnomeKleurschema;
    if (!s.gnomeGtkThema) s.gnomeGtkThema = gnome_.gnomeGtkThema;
    if (!s.gnomeAnimaties) s.gnomeAnimaties = gnome_.gnomeAnimaties;
    s.xsettingsThema = overig_.xsettingsThema;
    s.gtkThemaOmgeving = overig_.gtkThemaOmgeving;
    s.paletDonker = Bureaublad::gedeeld().signalen().paletDonker;
    Bureaublad::gedeeld().zetSignalen(s);
}

// Only under Qt's xcb platform.
void BureaubladBronnen::volgSamenstelling() {
    if (QGuiApplication::platformName() != "xcb") return;
    // A connection of our own, so the selection's events come to us and not into Qt's queue.
    auto x = std::make_unique<X11>();
    x->dpy = XOpenDisplay(nullptr);
    if (!x->dpy) return;
    int foutBasis = 0;
    // Without XFixes, `x` closes the display on return and nothing is watched.
    if (!XFixesQueryExtension(x->dpy, &x->gebeurtenisBasis, &foutBasis)) return;
    // Named after the default screen, e.g. _NET_WM_CM_S0 for screen 0.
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

// Drains the events without reading them, then asks for the owner directly. The second drain
// empties Xlib's queue of events that came with the reply, which the socket notifier would not
// announce.
void BureaubladBronnen::controleerSamenstelling() {
    Display* dpy = x11_->dpy;
    // Every event on this connection concerns the one selection; the owner itself is asked afresh.
    while (XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
    }
    // Any owner of the selection counts as a compositing manager.
    Bureaublad::gedeeld().zetSamengesteld(XGetSelectionOwner(dpy, x11_->selectie) != 0);
    // The answer may have brought events along.
    while (XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
    }
}

// Skipped when DISPLAY is empty.
void BureaubladBronnen::volgXsettings() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
    // A connection of our own (xcb: a manager's window that vanishes meanwhile is an error to ignore,
    // not one that ends the program), so the manager's events come to us and not into Qt's queue.
    auto x = std::make_unique<Xsettings>();
    int scherm = 0;
    x->c = xcb_connect(nullptr, &scherm);
    if (xcb_connection_has_error(x->c)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x->c));
    // Steps to the connected screen; with fewer screens the setup gives up.
    for (int i = 0; i < scherm && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) return;
    x->wortel = it.data->root;
    // One selection per screen, e.g. _XSETTINGS_S0.
    x->selectie = atoom(x->c, "_XSETTINGS_S" + std::to_string(scherm));
    x->instellingen = atoom(x->c, "_XSETTINGS_SETTINGS");
    x->manager = atoom(x->c, "MANAGER");
    // A manager that takes the selection says so on the root window.
    const std::uint32_t masker = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Delivers the MANAGER client message that verwerkXsettings looks for.
    xcb_change_window_attributes(x->c, x->wortel, XCB_CW_EVENT_MASK, &masker);
    xsettings_ = std::move(x);
    xsettingsMelder_ =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(xsettings_->c), QSocketNotifier::Read);
    connect(xsettingsMelder_.get(), &QSocketNotifier::activated, this, &BureaubladBronnen::verwerkXsettings);
    // Finds the owner and reads its settings, then handles events already queued.
    zoekXsettingsEigenaar();
    verwerkXsettings();
}

void BureaubladBronnen::zoekXsettingsEigenaar() {
    Xsettings& x = *xsettings_;
    auto* antwoord = xcb_get_selection_owner_reply(x.c, xcb_get_selection_owner(x.c, x.selectie), nullptr);
    // With no owner, `eigenaar` becomes XCB_WINDOW_NONE and the read below clears the theme.
    x.eigenaar = antwoord ? antwoord->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(antwoord);
    if (x.eigenaar != XCB_WINDOW_NONE) {
        // Before reading, so no change between the two goes unseen.
        const std::uint32_t masker = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(x.c, x.eigenaar, XCB_CW_EVENT_MASK, &masker);
    }
    leesXsettings();
}

void BureaubladBronnen::leesXsettings() {
    Xsettings& x = *xsettings_;
    // Stays empty with no owner, no reply, a format other than 8, or no string of that name.
    std::optional<std::string> thema;
    if (x.eigenaar != XCB_WINDOW_NONE) {
        // At most 256 KiB; a manager's settings are a few hundred bytes.
        auto* antwoord = xcb_get_property_reply(
            x.c,
            xcb_get_property(x.c, 0, x.eigenaar, x.instellingen, XCB_GET_PROPERTY_TYPE_ANY, 0, 64 * 1024),
            nullptr);
        if (antwoord && antwoord->format == 8)
            thema =
                xsettingsTekst(std::string_view(static_cast<const char*>(xcb_get_property_value(antwoord)),
                                                std::size_t(xcb_get_property_value_length(antwoord))),
                               "Net/ThemeName");
        std::free(antwoord);
    }
    // An empty name counts as none; an unchanged value publishes nothing.
    if (thema && thema->empty()) thema.reset();
    if (thema == overig_.xsettingsThema) return;
    overig_.xsettingsThema = thema;
    publiceer();
}

// A broken connection disables the notifier for good. Events set two flags: `zoek` for a MANAGER
// announcement of this selection or the owner's destruction, and `lees` for a change of the
// settings property on the owner.
void BureaubladBronnen::verwerkXsettings() {
    Xsettings& x = *xsettings_;
    if (xcb_connection_has_error(x.c)) {
        xsettingsMelder_->setEnabled(false);
        return;
    }
    bool zoek = false, lees = false;
    auto neem = [&](xcb_generic_event_t* e) {
        // The high bit marks events sent with SendEvent, which a manager's announcement is;
        // masking it treats both alike.
        switch (e->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
            // In a MANAGER message the second data word names the selection.
            if (m->type == x.manager && m->format == 32 && m->data.data32[1] == x.selectie) zoek = true;
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window == x.eigenaar) zoek = true;
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            if (p->window == x.eigenaar && p->atom == x.instellingen) lees = true;
            break;
        }
        default: // errors about a manager's window that has gone, and the root's own changes
            break;
        }
        std::free(e);
    };
    while (xcb_generic_event_t* e = xcb_poll_for_event(x.c))
        neem(e);
    while (zoek || lees) {
        // Looking for the owner reads the settings as well, so `zoek` takes precedence over
        // `lees`.
        if (zoek)
            zoekXsettingsEigenaar();
        else
            leesXsettings();
        zoek = lees = false;
        // The answers may have brought events along, which the socket no longer announces.
        while (xcb_generic_event_t* e = xcb_poll_for_queued_event(x.c))
            neem(e);
    }
}

} // namespace zegwerk::app
