/*
 * Wraps QClipboard for the CLIPBOARD selection and, where supported, PRIMARY. Counters rise on
 * each QClipboard::changed signal for their mode. Snapshots copy every non-protocol format byte
 * for byte. Writes replace the contents with a new QMimeData, and restores put a snapshot back or
 * clear the selection. On X11 it interns atoms and filters native events to count requests from
 * other programs that fetch real contents; Qt still gives the answers. When another program owns
 * the selection, the read runs off the main thread through haalKlembordOp on the display name. The
 * result returns through opPoolDanHoofdthread with a weak pointer to `zelf_`.
 */
#include "platform/Systeemklembord.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QtGui/qguiapplication_platform.h>

#include "platform/Hoofdthread.h"
#include "platform/KlembordOphalen.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <string_view>

namespace zegwerk::app {

namespace {

QClipboard& klembord() {
    return *QGuiApplication::clipboard();
}

// Names the X11 selection protocol itself answers; they are no contents of their own.
constexpr std::array protocolNamen{"TARGETS", "MULTIPLE", "TIMESTAMP",        "SAVE_TARGETS",
                                   "DELETE",  "INCR",     "INSERT_SELECTION", "INSERT_PROPERTY"};

bool isProtocolNaam(const QString& soort) {
    for (const char* naam : protocolNamen)
        if (soort == QLatin1String(naam)) return true;
    return false;
}

// Null without a QGuiApplication or off the X11 platform. The constructor then leaves every atom
// at zero.
xcb_connection_t* x11Verbinding() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

// Answers 0 when the server gives no reply. The reply is malloc'd by xcb and released with free.
uint32_t atoom(xcb_connection_t* c, std::string_view naam) {
    auto vraag = xcb_intern_atom(c, 0, static_cast<uint16_t>(naam.size()), naam.data());
    xcb_intern_atom_reply_t* antwoord = xcb_intern_atom_reply(c, vraag, nullptr);
    if (!antwoord) return 0;
    uint32_t a = antwoord->atom;
    std::free(antwoord);
    return a;
}

// Uses the explicit size, so embedded zero bytes survive.
QByteArray bytes(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

Systeemklembord::Systeemklembord() {
    connect(&klembord(), &QClipboard::changed, this, [this](QClipboard::Mode modus) {
        if (modus == QClipboard::Clipboard) ++teller_;
        if (modus == QClipboard::Selection) ++selectieTeller_;
    });
    // Without X11, heeftSelectie and teltLeesbeurten answer false, and snapshots are always taken
    // at once.
    if (xcb_connection_t* c = x11Verbinding()) {
        klembordAtoom_ = atoom(c, "CLIPBOARD");
        if (klembord().supportsSelection()) primairAtoom_ = atoom(c, "PRIMARY");
        // MULTIPLE stays out: it fetches several formats at once.
        for (const char* naam : protocolNamen)
            if (std::string_view(naam) != "MULTIPLE") geenGegevens_.insert(atoom(c, naam));
        // Our own markers are also requests for no contents.
        geenGegevens_.insert(atoom(c, tijdelijkType));
        geenGegevens_.insert(atoom(c, wachtwoordHint));
        // A failed intern gives 0, which must not match a request target.
        geenGegevens_.erase(0);
        QCoreApplication::instance()->installNativeEventFilter(this);
        auto* app = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        // Passes the display's name so the worker can open a connection of its own.
        if (app && app->display()) scherm_ = DisplayString(app->display());
    }
}

void Systeemklembord::neemMomentopname(std::function<void(std::optional<KlembordInhoud>)> klaar) {
    // With no X11 atom, or with the contents in this process, Qt answers from memory without a
    // round trip.
    if (!klembordAtoom_ || klembord().ownsClipboard()) {
        klaar(momentopname());
        return;
    }
    // Qt would wait up to five seconds per format on the main thread for an owner that does not answer.
    opPoolDanHoofdthread(
        std::weak_ptr<Systeemklembord*>(zelf_),
        [scherm = scherm_] { return haalKlembordOp(scherm, momentopnameTijd); }, std::move(klaar));
}

void Systeemklembord::neemSelectieOp(std::function<void(std::optional<KlembordInhoud>)> klaar) {
    // The selection is ours, so its formats are copied at once, as in momentopname.
    if (klembord().ownsSelection()) {
        KlembordInhoud uit;
        if (const QMimeData* inhoud = klembord().mimeData(QClipboard::Selection))
            for (const QString& soort : inhoud->formats()) {
                if (isProtocolNaam(soort)) continue;
                const QByteArray data = inhoud->data(soort);
                uit.items[soort.toStdString()] =
                    std::string(data.constData(), static_cast<std::size_t>(data.size()));
            }
        klaar(std::move(uit));
        return;
    }
    opPoolDanHoofdthread(
        std::weak_ptr<Systeemklembord*>(zelf_),
        [scherm = scherm_] { return haalKlembordOp(scherm, momentopnameTijd, "PRIMARY"); }, std::move(klaar));
}

// Answers the selection count as read right after the contents are handed to Qt.
int64_t Systeemklembord::zetSelectie(const std::string& tekst) {
    auto* inhoud = new QMimeData;
    inhoud->setText(QString::fromUtf8(bytes(tekst)));
    klembord().setMimeData(inhoud, QClipboard::Selection);
    return selectieTeller_;
}

void Systeemklembord::herstelSelectie(const KlembordInhoud& opname) {
    // An empty snapshot stands for an empty selection, so the selection is cleared rather than
    // given an empty QMimeData.
    if (opname.items.empty()) {
        klembord().clear(QClipboard::Selection);
        return;
    }
    auto* inhoud = new QMimeData;
    for (const auto& [soort, data] : opname.items)
        inhoud->setData(QString::fromStdString(soort), bytes(data));
    klembord().setMimeData(inhoud, QClipboard::Selection);
}

Systeemklembord::~Systeemklembord() {
    if (klembordAtoom_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

KlembordInhoud Systeemklembord::momentopname() {
    KlembordInhoud uit;
    const QMimeData* inhoud = klembord().mimeData(QClipboard::Clipboard);
    // No contents at all give an empty snapshot, which herstel turns back into a cleared
    // clipboard.
    if (!inhoud) return uit;
    // Every format is copied now: the owner may be gone, or hold something else, by the time it is
    // put back. A format whose data is empty is kept as such, since markers are empty by custom.
    for (const QString& soort : inhoud->formats()) {
        if (isProtocolNaam(soort)) continue;
        const QByteArray data = inhoud->data(soort);
        uit.items[soort.toStdString()] = std::string(data.constData(), static_cast<std::size_t>(data.size()));
    }
    return uit;
}

int64_t Systeemklembord::schrijf(const std::string& tekst) {
    auto* inhoud = new QMimeData;
    inhoud->setText(QString::fromUtf8(bytes(tekst)));
    // An empty transient marker plus a "secret" password hint lets clipboard managers skip this
    // text. Both are also in `geenGegevens_`, so fetching them does not count as a read.
    inhoud->setData(tijdelijkType, QByteArray());
    inhoud->setData(wachtwoordHint, QByteArrayLiteral("secret"));
    klembord().setMimeData(inhoud, QClipboard::Clipboard);
    return teller_;
}

int64_t Systeemklembord::zetTekst(const std::string& tekst) {
    auto* inhoud = new QMimeData;
    inhoud->setText(QString::fromUtf8(bytes(tekst)));
    klembord().setMimeData(inhoud, QClipboard::Clipboard);
    return teller_;
}

void Systeemklembord::herstel(const KlembordInhoud& opname) {
    if (opname.items.empty()) {
        klembord().clear(QClipboard::Clipboard);
        return;
    }
    auto* inhoud = new QMimeData;
    for (const auto& [soort, data] : opname.items)
        inhoud->setData(QString::fromStdString(soort), bytes(data));
    klembord().setMimeData(inhoud, QClipboard::Clipboard);
}

bool Systeemklembord::nativeEventFilter(const QByteArray& soort, void* bericht, qintptr*) {
    if (soort != "xcb_generic_event_t") return false;
    auto* gebeurtenis = static_cast<xcb_generic_event_t*>(bericht);
    // The mask drops the high bit X sets on events delivered through SendEvent.
    if ((gebeurtenis->response_type & 0x7f) != XCB_SELECTION_REQUEST) return false;
    auto* verzoek = reinterpret_cast<xcb_selection_request_event_t*>(gebeurtenis);
    // A terminal that pastes the primary selection fetches the text from there.
    const bool onze =
        verzoek->selection == klembordAtoom_ || (primairAtoom_ && verzoek->selection == primairAtoom_);
    // Counts a read only on our CLIPBOARD or PRIMARY atom and only for a data target. For example,
    // a TARGETS query is not counted, while a later UTF8_STRING request adds one.
    if (onze && !geenGegevens_.contains(verzoek->target)) ++leesbeurten_;
    // Returning false passes the event on, so Qt still serves the request.
    return false; // Qt answers the request itself
}

} // namespace zegwerk::app
