#include "gezicht/Laagpaneel.h"

#include "laag-shell-v1-client.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

namespace zegwerk::app {

LaagPlaats laagPlaats(const QRect& frame, const QRect& zichtbaar) {
    LaagPlaats p;
    const int links = frame.left() - zichtbaar.left(), rechts = zichtbaar.right() - frame.right();
    if (std::abs(links - rechts) > 1) {
        if (links <= rechts) {
            p.ankers |= laagAnkerLinks;
            p.marges.setLeft(links);
        } else {
            p.ankers |= laagAnkerRechts;
            p.marges.setRight(rechts);
        }
    }
    const int boven = frame.top() - zichtbaar.top(), onder = zichtbaar.bottom() - frame.bottom();
    if (std::abs(boven - onder) > 1) {
        if (onder <= boven) {
            p.ankers |= laagAnkerOnder;
            p.marges.setBottom(onder);
        } else {
            p.ankers |= laagAnkerBoven;
            p.marges.setTop(boven);
        }
    }
    return p;
}

namespace {

// The layer shell and the compositor, bound once on Qt's connection; their events come with Qt's own.
struct Schil {
    wl_display* display = nullptr;
    zwlr_layer_shell_v1* schil = nullptr;
    wl_compositor* compositor = nullptr;
};

Schil* gedeeldeSchil = nullptr;
bool gevraagd = false;

void globaal(void* data, wl_registry* r, uint32_t naam, const char* interface, uint32_t) {
    auto* s = static_cast<Schil*>(data);
    if (!s->schil && std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        s->schil =
            static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(r, naam, &zwlr_layer_shell_v1_interface, 1));
    else if (!s->compositor && std::strcmp(interface, wl_compositor_interface.name) == 0)
        s->compositor = static_cast<wl_compositor*>(wl_registry_bind(r, naam, &wl_compositor_interface, 1));
}

void globaalWeg(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registerLuisteraar{globaal, globaalWeg};

void laatSchilLos() {
    if (!gedeeldeSchil) return;
    if (gedeeldeSchil->schil) zwlr_layer_shell_v1_destroy(gedeeldeSchil->schil);
    if (gedeeldeSchil->compositor) wl_compositor_destroy(gedeeldeSchil->compositor);
    delete gedeeldeSchil;
    gedeeldeSchil = nullptr;
}

QPlatformNativeInterface* eigen() {
    return QGuiApplication::platformNativeInterface();
}

Schil* schil() {
    if (gevraagd) return gedeeldeSchil;
    gevraagd = true;
    if (!QGuiApplication::platformName().startsWith("wayland") || !eigen()) return nullptr;
    auto* display = static_cast<wl_display*>(eigen()->nativeResourceForIntegration("wl_display"));
    if (!display) return nullptr;
    auto s = std::make_unique<Schil>();
    s->display = display;
    // The globals on a queue of our own, so the answer is awaited without handling Qt's events here.
    wl_event_queue* rij = wl_display_create_queue(display);
    auto* omhulsel = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(omhulsel), rij);
    wl_registry* reg = wl_display_get_registry(omhulsel);
    wl_registry_add_listener(reg, &registerLuisteraar, s.get());
    const bool antwoord = wl_display_roundtrip_queue(display, rij) >= 0;
    wl_registry_destroy(reg);
    wl_proxy_wrapper_destroy(omhulsel);
    for (void* p : {static_cast<void*>(s->schil), static_cast<void*>(s->compositor)})
        if (p) wl_proxy_set_queue(static_cast<wl_proxy*>(p), nullptr);
    wl_event_queue_destroy(rij);
    gedeeldeSchil = s.release();
    // Before Qt closes its connection.
    qAddPostRoutine(laatSchilLos);
    if (!antwoord || !gedeeldeSchil->schil || !gedeeldeSchil->compositor) {
        laatSchilLos();
        return nullptr;
    }
    // Qt then leaves a window with this hint without a role of its own.
    qputenv("QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT", "1");
    return gedeeldeSchil;
}

void configure(void* data, zwlr_layer_surface_v1*, uint32_t volgnummer, uint32_t, uint32_t) {
    static_cast<Laagpaneel*>(data)->configureer(volgnummer);
}

void dicht(void* data, zwlr_layer_surface_v1*) {
    static_cast<Laagpaneel*>(data)->gesloten();
}

const zwlr_layer_surface_v1_listener laagLuisteraar{configure, dicht};

wl_surface* oppervlak(QWindow& venster) {
    return static_cast<wl_surface*>(eigen()->nativeResourceForWindow("surface", &venster));
}

QScreen* schermVoor(const QRect& frame) {
    if (QScreen* s = QGuiApplication::screenAt(frame.center())) return s;
    return QGuiApplication::primaryScreen();
}

wl_output* uitvoerVan(QScreen* scherm) {
    if (!scherm) return nullptr;
    return static_cast<wl_output*>(eigen()->nativeResourceForScreen("output", scherm));
}

} // namespace

bool laagpanelen() {
    return schil() != nullptr;
}

std::unique_ptr<Laagpaneel> Laagpaneel::maak(QWindow& venster, const QString& soort, Invoer invoer) {
    if (!schil()) return nullptr;
    return std::unique_ptr<Laagpaneel>(new Laagpaneel(venster, soort, invoer));
}

Laagpaneel::Laagpaneel(QWindow& venster, const QString& soort, Invoer invoer)
    : venster_(venster), soort_(soort.toUtf8()), invoer_(invoer) {
    // A window Qt made already has a role; the next showing makes it anew.
    if (venster_.handle()) venster_.destroy();
    venster_.setFlag(Qt::BypassWindowManagerHint, true);
    frame_ = venster_.geometry();
}

Laagpaneel::~Laagpaneel() {
    laatLos();
}

void Laagpaneel::laatLos() {
    if (laag_ && gedeeldeSchil) zwlr_layer_surface_v1_destroy(laag_);
    laag_ = nullptr;
    uitvoer_ = nullptr;
    geplaatst_ = false;
}

void Laagpaneel::zetStaat(QScreen* scherm) {
    const QRect zichtbaar = scherm ? scherm->availableGeometry() : QRect(QPoint(), frame_.size());
    const LaagPlaats p = laagPlaats(frame_, zichtbaar);
    zwlr_layer_surface_v1_set_size(laag_, uint32_t(std::max(1, frame_.width())),
                                   uint32_t(std::max(1, frame_.height())));
    zwlr_layer_surface_v1_set_anchor(laag_, p.ankers);
    zwlr_layer_surface_v1_set_margin(laag_, p.marges.top(), p.marges.right(), p.marges.bottom(),
                                     p.marges.left());
    // Not moved by other panels' zones, and none of its own: the windows keep their layout.
    zwlr_layer_surface_v1_set_exclusive_zone(laag_, 0);
    zwlr_layer_surface_v1_set_keyboard_interactivity(laag_, 0);
}

void Laagpaneel::zetFrame(const QRect& frame) {
    const QSize vorige = frame_.size();
    frame_ = frame;
    if (!laag_) return;
    QScreen* scherm = schermVoor(frame_);
    if (uitvoerVan(scherm) != uitvoer_) {
        // A layer surface stays on its output: on another screen it is made anew.
        verberg();
        toon();
        return;
    }
    zetStaat(scherm);
    // A new size comes with Qt's next picture; a move alone, or a panel not drawn yet, is committed here.
    if (!geplaatst_ || frame_.size() == vorige)
        if (wl_surface* s = oppervlak(venster_)) wl_surface_commit(s);
}

void Laagpaneel::toon() {
    if (laag_ || !gedeeldeSchil) return;
    if (!venster_.handle()) venster_.create();
    wl_surface* s = oppervlak(venster_);
    if (!s) return;
    QScreen* scherm = schermVoor(frame_);
    uitvoer_ = uitvoerVan(scherm);
    laag_ = zwlr_layer_shell_v1_get_layer_surface(gedeeldeSchil->schil, s, uitvoer_,
                                                  ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, soort_.constData());
    zwlr_layer_surface_v1_add_listener(laag_, &laagLuisteraar, this);
    zetStaat(scherm);
    if (invoer_ == Invoer::geen) {
        wl_region* leeg = wl_compositor_create_region(gedeeldeSchil->compositor);
        wl_surface_set_input_region(s, leeg);
        wl_region_destroy(leeg);
    }
    // The first commit carries no picture: the compositor answers with a configure, and only then may
    // Qt draw.
    wl_surface_commit(s);
    wl_display_flush(gedeeldeSchil->display);
}

void Laagpaneel::configureer(uint32_t volgnummer) {
    if (!laag_) return;
    zwlr_layer_surface_v1_ack_configure(laag_, volgnummer);
    if (geplaatst_) return;
    geplaatst_ = true;
    // After the compositor's events: Qt makes its first picture as the window shows.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (geplaatst_ && !venster_.isVisible()) venster_.show();
        },
        Qt::QueuedConnection);
}

void Laagpaneel::gesloten() {
    // The compositor took it away (its output went): hidden until shown again, once Qt has handled the
    // compositor's events.
    QMetaObject::invokeMethod(
        this, [this] { verberg(); }, Qt::QueuedConnection);
}

void Laagpaneel::verberg() {
    // The role object before the surface; Qt destroys the surface as it hides the window, and makes a
    // new one before the next showing.
    laatLos();
    if (venster_.isVisible()) venster_.hide();
    if (venster_.handle()) venster_.destroy();
}

} // namespace zegwerk::app
