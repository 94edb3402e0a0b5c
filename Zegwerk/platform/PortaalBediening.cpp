/*
 * Sends key presses to the desktop through the remote desktop portal and can share the clipboard
 * through the portal's clipboard interface. A session goes through these steps in order:
 * CreateSession, then RequestClipboard when the clipboard was asked for, then SelectDevices with
 * any stored restore token, then Start. Each answer is checked against generatie_, so answers for
 * a stopped or replaced session are dropped. The outcome (actief, onbeschikbaar or geweigerd)
 * reaches one waiting callback through zet. Keys wait in rij_ and go out one call at a time.
 * PortaalKlembord works on the same session. It offers our items with SetSelection and writes them
 * into the pipe the portal hands over for each transfer. It reads another owner's types with
 * SelectionRead, and passes everything on to the fallback clipboard when one is given.
 */
#include "platform/PortaalBediening.h"

#include "Basis/Bestand.h"
#include "platform/Hoofdthread.h"
#include "platform/PortaalVerzoek.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QThreadPool>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zegwerk::app {

namespace {

constexpr const char* bedieningInterface = "org.freedesktop.portal.RemoteDesktop";
constexpr const char* klembordInterface = "org.freedesktop.portal.Clipboard";
// The keyboard bit of the portal's device type mask.
constexpr uint32_t apparaatToetsenbord = 1;
// Until the user takes the permission back.
constexpr uint32_t bewaarTotIngetrokken = 2;
// Limit for each session step except Start.
constexpr int korteTijdslimietMs = 30'000;
// leesToken reads one byte more than this, so a longer file is seen and refused rather than cut
// off.
constexpr std::size_t maximaleTokenLengte = 4096;

// The session handle may arrive as an object path or as a plain string; both give the path text.
QString padTekst(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<QDBusObjectPath>()) return v.value<QDBusObjectPath>().path();
    return v.toString();
}

// A token is 1 to 4096 printable ASCII bytes, with no space or control byte, so it survives as one
// line in a file.
bool geldigToken(const std::string& t) {
    if (t.empty() || t.size() > maximaleTokenLengte) return false;
    for (unsigned char c : t)
        if (c < 0x21 || c > 0x7e) return false;
    return true;
}

// Milliseconds left until `tot`, never negative; callers take 0 as the deadline having passed.
int resterend(std::chrono::steady_clock::time_point tot) {
    const auto over =
        std::chrono::duration_cast<std::chrono::milliseconds>(tot - std::chrono::steady_clock::now());
    return over.count() > 0 ? static_cast<int>(over.count()) : 0;
}

// Reads a pipe to its end, giving up at `tot`.
std::optional<std::string> leesTotEinde(int fd, std::chrono::steady_clock::time_point tot) {
    std::string uit;
    char buffer[8192];
    // Non-blocking, so an empty pipe gives EAGAIN instead of hanging; poll then waits at most the
    // time left.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            uit.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        // A read of 0 is end of file: the writer has closed its end, and everything read so far is
        // the content.
        if (n == 0) return uit;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        const int wacht = resterend(tot);
        if (wacht == 0 || ::poll(&p, 1, wacht) <= 0) return std::nullopt;
    }
}

bool schrijfAlles(int fd, const std::string& data, std::chrono::steady_clock::time_point tot) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::size_t klaar = 0;
    // A write that returns 0 or EAGAIN falls through to poll and waits for room, within the
    // deadline.
    while (klaar < data.size()) {
        const ssize_t n = ::write(fd, data.data() + klaar, data.size() - klaar);
        if (n > 0) {
            klaar += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        pollfd p{fd, POLLOUT, 0};
        const int wacht = resterend(tot);
        if (wacht == 0 || ::poll(&p, 1, wacht) <= 0) return false;
    }
    return true;
}

// Every type of the current owner, asked one after another; none when the owner or the portal did not
// answer in time. A type the owner refuses is left out.
std::optional<KlembordInhoud> leesAlles(QDBusConnection bus, const QString& sessie,
                                        const QStringList& soorten,
                                        std::chrono::steady_clock::time_point tot) {
    KlembordInhoud inhoud;
    for (const QString& soort : soorten) {
        // All types share one deadline. A slow first type leaves less time for the rest, and none
        // is asked once it has passed.
        const int wacht = resterend(tot);
        if (wacht == 0) return std::nullopt;
        QDBusMessage vraag = QDBusMessage::createMethodCall(portaal::dienst, portaal::pad, klembordInterface,
                                                            QStringLiteral("SelectionRead"));
        vraag << QVariant::fromValue(QDBusObjectPath(sessie)) << soort;
        const QDBusMessage antwoord = bus.call(vraag, QDBus::Block, wacht);
        if (antwoord.type() == QDBusMessage::ErrorMessage) {
            // NoReply means the call ran out of time, so the whole read gives up. Any other error
            // is a type the owner refused, and the loop moves on.
            if (antwoord.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
                return std::nullopt;
            continue;
        }
        if (antwoord.arguments().isEmpty()) continue;
        const auto fd = antwoord.arguments().constFirst().value<QDBusUnixFileDescriptor>();
        if (!fd.isValid()) continue;
        std::optional<std::string> data = leesTotEinde(fd.fileDescriptor(), tot);
        if (!data) return std::nullopt;
        // Keyed by MIME type; a type asked for twice keeps the last data read.
        inhoud.items[soort.toStdString()] = std::move(*data);
    }
    return inhoud;
}

} // namespace

// The session.

QDBusMessage PortaalBediening::beschikbaarVraag() {
    // A Properties.Get for AvailableDeviceTypes. It is built apart from its answer so the question
    // and the reading of the reply can be used separately, as beschikbaar does with a blocking
    // call.
    QDBusMessage vraag = QDBusMessage::createMethodCall(portaal::dienst, portaal::pad,
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Get"));
    vraag << QString::fromLatin1(bedieningInterface) << QStringLiteral("AvailableDeviceTypes");
    return vraag;
}

bool PortaalBediening::beschikbaarAntwoord(const QDBusMessage& antwoord) {
    if (antwoord.type() != QDBusMessage::ReplyMessage || antwoord.arguments().isEmpty()) return false;
    // The reply is a variant holding the device mask. For example 3 (keyboard and pointer) gives
    // true, and 2 gives false.
    return qdbus_cast<QDBusVariant>(antwoord.arguments().constFirst()).variant().toUInt() &
           apparaatToetsenbord;
}

bool PortaalBediening::beschikbaar(QDBusConnection bus, int tijdslimietMs) {
    if (!bus.isConnected()) return false;
    return beschikbaarAntwoord(bus.call(beschikbaarVraag(), QDBus::Block, tijdslimietMs));
}

std::optional<std::filesystem::path> PortaalBediening::standaardTokenBestand() {
    std::filesystem::path map;
    // Only absolute values count. With XDG_STATE_HOME unset and HOME=/home/a, the result is
    // /home/a/.local/state/zegwerk/portaal-herstel.
    if (const char* staat = std::getenv("XDG_STATE_HOME"); staat && *staat == '/')
        map = staat;
    else if (const char* thuis = std::getenv("HOME"); thuis && *thuis == '/')
        map = std::filesystem::path(thuis) / ".local/state";
    else
        return std::nullopt;
    return map / "zegwerk" / "portaal-herstel";
}

std::optional<std::string> PortaalBediening::leesToken(const std::filesystem::path& bestand) {
    // Read on the main thread at every start: whatever sits at the path (a FIFO, a link, someone else's
    // file) must neither hold the read nor count.
    auto gelezen =
        bestand::leesGewoon(bestand, maximaleTokenLengte + 1, {.volgKoppeling = false, .alleenPrive = true});
    // Any state other than read, including a file over the limit, gives no token.
    if (gelezen.staat != bestand::Gelezen::Staat::gelezen) return std::nullopt;
    std::string inhoud = std::move(gelezen.bytes);
    // bewaarToken writes the token with a trailing newline, so trailing newlines are dropped
    // before the check.
    while (!inhoud.empty() && inhoud.back() == '\n')
        inhoud.pop_back();
    if (!geldigToken(inhoud)) return std::nullopt;
    return inhoud;
}

bool PortaalBediening::bewaarToken(const std::filesystem::path& bestand, const std::string& token) {
    if (!geldigToken(token)) return false;
    std::error_code fout;
    // `map` is the zegwerk folder. Its parent may be made with default modes, but the folder
    // itself is made with mode 0700.
    const std::filesystem::path map = bestand.parent_path();
    std::filesystem::create_directories(map.parent_path(), fout);
    if (fout || (::mkdir(map.c_str(), 0700) != 0 && errno != EEXIST)) return false;
    // Our own folder is closed to others; a folder the user linked elsewhere keeps the mode the user gave
    // its target (the token file itself is private either way).
    struct stat info {};
    // lstat sees a link as a link, not as its target.
    if (::lstat(map.c_str(), &info) != 0) return false;
    if (S_ISDIR(info.st_mode)) {
        // A folder owned by another user is refused. One open to group or others is narrowed to
        // 0700 before the token goes in.
        if (info.st_uid != ::getuid()) return false;
        if ((info.st_mode & 0077) != 0 && ::chmod(map.c_str(), 0700) != 0) return false;
    } else if (!S_ISLNK(info.st_mode) || !std::filesystem::is_directory(map, fout)) {
        return false;
    }
    // A folder at the token's place would refuse every rename, and the desktop would ask at every start.
    if (::lstat(bestand.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && ::rmdir(bestand.c_str()) != 0) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        if (::rename(bestand.c_str(), (bestand.string() + ".opzij-" + std::to_string(ms)).c_str()) != 0)
            return false;
    }
    // Replaced whole like every file of ours: a temporary file of a fresh name, locked until it takes the
    // token's place, synced before the rename and the folder after it.
    return !bestand::vervang(bestand, token + "\n");
}

PortaalBediening::PortaalBediening(Onderdelen o)
    : bus_(std::move(o.bus)), tokenBestand_(std::move(o.tokenBestand)), klembordGevraagd_(o.klembord) {
    // The clipboard signals are followed from the start, before any session exists; isEigenSessie
    // filters them later.
    volgKlembord();
}

void PortaalBediening::volgKlembord() {
    // Whole messages: until QtDBus has marshalled its first object path in this process, it refuses a
    // slot that takes one.
    if (klembordGevraagd_) {
        // Both signals are matched by sender, path and interface. Each message is then checked
        // against our session in the slot.
        bus_.connect(portaal::dienst, portaal::pad, klembordInterface,
                     QStringLiteral("SelectionOwnerChanged"), this, SLOT(eigenaarSignaal(QDBusMessage)));
        bus_.connect(portaal::dienst, portaal::pad, klembordInterface, QStringLiteral("SelectionTransfer"),
                     this, SLOT(overdrachtSignaal(QDBusMessage)));
    }
}

void PortaalBediening::zetBus(QDBusConnection bus) {
    // The session and every answer on its way went with the old connection, which delivers nothing any
    // more. A session that was running or on its way, or that failed as the connection went, is made
    // again; one the user refused, the desktop closed or the portal does not offer is not.
    const bool opnieuw = stand_ == Stand::actief || stand_ == Stand::bezig ||
                         (stand_ == Stand::onbeschikbaar && zonderBusMislukt_);
    // Raising the generation makes every pending callback of the old session ignore its answer.
    ++generatie_;
    rij_.clear();
    onderweg_ = false;
    sessie_.clear();
    klembordAan_ = false;
    bus_ = std::move(bus);
    volgKlembord();
    // With no restart due, the state stays as it was, and any waiting callback keeps waiting.
    if (!opnieuw) return;
    // A start still waiting for its outcome gets the new session's.
    std::function<void(Stand)> klaar = std::move(klaar_);
    klaar_ = {};
    stand_ = Stand::uit;
    // Listeners such as PortaalKlembord forget what they held for the old session.
    emit gestopt();
    log("Weer verbonden met de sessiebus: toetsen sturen via het portaal wordt opnieuw gestart");
    start(std::move(klaar));
}

PortaalBediening::~PortaalBediening() {
    stop();
}

void PortaalBediening::log(const std::string& regel) {
    if (opLog) opLog(regel);
}

// A final state is reported once and the callback is cleared. It is moved out before the call, so
// a callback that calls start again can leave a new one in klaar_. zonderBusMislukt_ marks a
// failure that happened with the bus gone, which zetBus retries.
void PortaalBediening::zet(Stand nieuw) {
    stand_ = nieuw;
    zonderBusMislukt_ = nieuw == Stand::onbeschikbaar && !bus_.isConnected();
    if (nieuw == Stand::bezig) return;
    if (auto klaar = std::move(klaar_)) {
        klaar_ = {};
        klaar(nieuw);
    }
}

void PortaalBediening::start(std::function<void(Stand)> klaar) {
    // During a start a new caller takes over the waiting slot, and the previous callback is
    // dropped without being called.
    if (stand_ == Stand::bezig) {
        klaar_ = std::move(klaar);
        return;
    }
    // Asked and refused once: not again in this run.
    if (stand_ == Stand::actief || stand_ == Stand::geweigerd) {
        if (klaar) klaar(stand_);
        return;
    }
    klaar_ = std::move(klaar);
    zet(Stand::bezig);
    klembordAan_ = false;
    // This attempt's generation; each step's callback compares against it.
    const unsigned generatie = ++generatie_;
    const QVariantMap opties{{QStringLiteral("session_handle_token"), portaal::nieuwToken("bediening")}};
    portaal::vraag(
        this, bus_, bedieningInterface, QStringLiteral("CreateSession"), {opties},
        [this, generatie](portaal::Antwoord a, const QVariantMap& resultaten) {
            if (generatie != generatie_) return;
            // A success without a session handle counts as unavailable.
            const QString sessie = padTekst(resultaten.value(QStringLiteral("session_handle")));
            if (a != portaal::Antwoord::gelukt || sessie.isEmpty()) {
                log("Toetsen sturen via het portaal niet beschikbaar");
                zet(Stand::onbeschikbaar);
                return;
            }
            sessie_ = sessie;
            // The session's Closed signal goes to gesloten; stop disconnects it again.
            bus_.connect(portaal::dienst, sessie_, portaal::sessieInterface, QStringLiteral("Closed"), this,
                         SLOT(gesloten()));
            if (klembordGevraagd_)
                vraagKlembord();
            else
                kiesApparaten();
        },
        korteTijdslimietMs);
}

void PortaalBediening::vraagKlembord() {
    // The clipboard must be asked for before the session starts. A portal without it answers with an
    // error, and the session goes on without.
    QDBusMessage vraag = QDBusMessage::createMethodCall(portaal::dienst, portaal::pad, klembordInterface,
                                                        QStringLiteral("RequestClipboard"));
    vraag << QVariant::fromValue(QDBusObjectPath(sessie_)) << QVariantMap();
    // The watcher is a child of this object and deletes itself after its answer.
    auto* kijker = new QDBusPendingCallWatcher(bus_.asyncCall(vraag, korteTijdslimietMs), this);
    const unsigned generatie = generatie_;
    connect(kijker, &QDBusPendingCallWatcher::finished, this, [this, generatie](QDBusPendingCallWatcher* k) {
        k->deleteLater();
        if (generatie != generatie_) return;
        // Either way the session continues with the device choice.
        if (k->isError()) log("Het portaal biedt geen klembord; het klembord gaat langs een andere weg");
        kiesApparaten();
    });
}

// The token is read again at each device choice. metToken_ records that one went out, so a refusal
// can remove the file.
void PortaalBediening::kiesApparaten() {
    QVariantMap opties{{QStringLiteral("types"), QVariant::fromValue(apparaatToetsenbord)},
                       {QStringLiteral("persist_mode"), QVariant::fromValue(bewaarTotIngetrokken)}};
    metToken_ = false;
    if (!tokenBestand_.empty())
        if (std::optional<std::string> token = leesToken(tokenBestand_)) {
            opties.insert(QStringLiteral("restore_token"), QString::fromStdString(*token));
            metToken_ = true;
        }
    const unsigned generatie = generatie_;
    portaal::vraag(
        this, bus_, bedieningInterface, QStringLiteral("SelectDevices"),
        {QVariant::fromValue(QDBusObjectPath(sessie_)), opties},
        [this, generatie](portaal::Antwoord a, const QVariantMap&) {
            if (generatie != generatie_) return;
            if (a != portaal::Antwoord::gelukt) {
                log("Toetsen sturen via het portaal niet beschikbaar (geen toetsenbord)");
                // The half-made session is closed, so the portal does not keep it.
                portaal::sluitSessie(bus_, sessie_);
                sessie_.clear();
                zet(Stand::onbeschikbaar);
                return;
            }
            startSessie();
        },
        korteTijdslimietMs);
}

// Start takes the session, an empty parent window and no options. It waits tijdslimietMs instead
// of the 30 s step limit.
void PortaalBediening::startSessie() {
    const unsigned generatie = generatie_;
    portaal::vraag(
        this, bus_, bedieningInterface, QStringLiteral("Start"),
        {QVariant::fromValue(QDBusObjectPath(sessie_)), QString(), QVariantMap()},
        [this, generatie](portaal::Antwoord a, const QVariantMap& resultaten) {
            if (generatie != generatie_) return;
            const uint32_t apparaten = resultaten.value(QStringLiteral("devices")).toUInt();
            // A success that grants no keyboard counts as a failure as well.
            if (a != portaal::Antwoord::gelukt || !(apparaten & apparaatToetsenbord)) {
                portaal::sluitSessie(bus_, sessie_);
                sessie_.clear();
                // A token that led to a refusal is of no use any more.
                if (metToken_) ::unlink(tokenBestand_.c_str());
                // Only a cancelled answer counts as a refusal, which start then keeps. Every other
                // failure stays open to a later attempt.
                if (a == portaal::Antwoord::geannuleerd) {
                    log("Toetsen sturen via het portaal geweigerd");
                    zet(Stand::geweigerd);
                } else {
                    log("Toetsen sturen via het portaal niet beschikbaar");
                    zet(Stand::onbeschikbaar);
                }
                return;
            }
            // Each start hands out a new token; the old one is spent.
            const QString token = resultaten.value(QStringLiteral("restore_token")).toString();
            // The log line appears only the first time the portal gives no token; geheugen_ then
            // stays elkeStart.
            if (token.isEmpty()) {
                if (geheugen_ != PortaalGeheugen::elkeStart)
                    log("Het portaal geeft geen hersteltoken: bij elke start vraagt of meldt het bureaublad "
                        "dat opnieuw");
                geheugen_ = PortaalGeheugen::elkeStart;
            } else if (tokenBestand_.empty()) {
                geheugen_ = PortaalGeheugen::nietBewaard;
            } else if (!bewaarToken(tokenBestand_, token.toStdString())) {
                log("Toestemming van het portaal niet bewaard; de volgende start vraagt opnieuw");
                geheugen_ = PortaalGeheugen::nietBewaard;
            } else {
                geheugen_ = PortaalGeheugen::onthouden;
            }
            // The clipboard is on only when it was asked for and Start reports it enabled.
            klembordAan_ =
                klembordGevraagd_ && resultaten.value(QStringLiteral("clipboard_enabled")).toBool();
            log(std::string("Toetsen sturen via het portaal actief") + (metToken_ ? " (zonder vraag)" : "") +
                (klembordAan_ ? ", klembord via het portaal" : ""));
            zet(Stand::actief);
        },
        tijdslimietMs);
}

// Closed is disconnected before the session is closed, so the close we cause does not reach
// gesloten. A waiting callback is dropped without being called.
void PortaalBediening::stop() {
    ++generatie_;
    rij_.clear();
    onderweg_ = false;
    if (!sessie_.isEmpty()) {
        bus_.disconnect(portaal::dienst, sessie_, portaal::sessieInterface, QStringLiteral("Closed"), this,
                        SLOT(gesloten()));
        portaal::sluitSessie(bus_, sessie_);
    }
    sessie_.clear();
    klembordAan_ = false;
    klaar_ = {};
    if (stand_ != Stand::geweigerd) stand_ = Stand::uit;
}

// The desktop closed the session. zet reports uit to any waiting start before listeners hear
// gestopt.
void PortaalBediening::gesloten() {
    log("Sessie van het portaal om toetsen te sturen is gesloten");
    ++generatie_;
    rij_.clear();
    onderweg_ = false;
    sessie_.clear();
    klembordAan_ = false;
    zet(Stand::uit);
    emit gestopt();
}

void PortaalBediening::toets(int code, bool omlaag) {
    // Keys queue even with no session; rij_ is cleared when a session ends or the bus changes.
    rij_.emplace_back(code, omlaag);
    pomp();
}

void PortaalBediening::pomp() {
    // Only one key is in flight at a time. The next one goes out from the previous answer's
    // callback.
    if (onderweg_ || rij_.empty() || sessie_.isEmpty()) return;
    const auto [code, omlaag] = rij_.front();
    rij_.pop_front();
    QDBusMessage bericht = QDBusMessage::createMethodCall(portaal::dienst, portaal::pad, bedieningInterface,
                                                          QStringLiteral("NotifyKeyboardKeycode"));
    // Arguments: session, empty options, key code, then 1 for pressed and 0 for released.
    bericht << QVariant::fromValue(QDBusObjectPath(sessie_)) << QVariantMap() << code << uint(omlaag ? 1 : 0);
    if (opEigenToets) opEigenToets();
    // One key at a time: the frontend handles calls on a pool of threads, so keys sent together can
    // reach the desktop in another order (V before Control).
    onderweg_ = true;
    auto* kijker = new QDBusPendingCallWatcher(bus_.asyncCall(bericht, toetsTijdslimietMs), this);
    const unsigned generatie = generatie_;
    connect(kijker, &QDBusPendingCallWatcher::finished, this, [this, generatie](QDBusPendingCallWatcher* k) {
        k->deleteLater();
        if (generatie != generatie_) return;
        onderweg_ = false;
        // Each answer updates the time that nabootsingLoopt measures its after-glow from.
        laatsteToets_ = std::chrono::steady_clock::now();
        // A key that failed does not stop the rest: the keys that went down must come up again.
        pomp();
    });
}

// Releases mirror the presses. Control+Shift+V queues Control, Shift and V down, then V, Shift and
// Control up: six events, or four without Shift.
bool PortaalBediening::stuurAkkoord(PlakAkkoord akkoord) {
    if (stand_ != Stand::actief) return false;
    const bool shift = akkoord == PlakAkkoord::controlShiftV;
    toets(toetsControl, true);
    if (shift) toets(toetsShift, true);
    toets(toetsV, true);
    toets(toetsV, false);
    if (shift) toets(toetsShift, false);
    toets(toetsControl, false);
    return true;
}

bool PortaalBediening::nabootsingLoopt() const {
    if (onderweg_ || !rij_.empty()) return true;
    // A default time point means no key has been answered yet.
    if (laatsteToets_ == std::chrono::steady_clock::time_point{}) return false;
    // For example, with nagloeiSeconden 0.5, a key answered 0.3 s ago still counts as running.
    return std::chrono::steady_clock::now() - laatsteToets_ < std::chrono::duration<double>(nagloeiSeconden);
}

bool PortaalBediening::isEigenSessie(const QDBusMessage& bericht) const {
    const QVariantList argumenten = bericht.arguments();
    // The session handle is always the first argument of the portal's clipboard signals.
    return !sessie_.isEmpty() && !argumenten.isEmpty() && padTekst(argumenten.at(0)) == sessie_;
}

void PortaalBediening::eigenaarSignaal(const QDBusMessage& bericht) {
    if (!isEigenSessie(bericht) || bericht.arguments().size() < 2) return;
    // The second argument is a map with the offered types and whether our session owns the
    // selection.
    const QVariantMap opties = qdbus_cast<QVariantMap>(bericht.arguments().at(1));
    emit eigenaarGewijzigd(opties.value(QStringLiteral("mime_types")).toStringList(),
                           opties.value(QStringLiteral("session_is_owner")).toBool());
}

void PortaalBediening::overdrachtSignaal(const QDBusMessage& bericht) {
    if (!isEigenSessie(bericht) || bericht.arguments().size() < 3) return;
    // Arguments are the requested MIME type and the transfer's serial, which SelectionWriteDone
    // must echo.
    emit overdrachtGevraagd(bericht.arguments().at(1).toString(), bericht.arguments().at(2).toUInt());
}

// The clipboard.

PortaalKlembord::PortaalKlembord(PortaalBediening& bediening, std::unique_ptr<PlakKlembord> terugval)
    : bediening_(bediening), terugval_(std::move(terugval)) {
    connect(&bediening_, &PortaalBediening::eigenaarGewijzigd, this,
            [this](const QStringList& soorten, bool wijZelf) { eigenaar(soorten, wijZelf); });
    connect(&bediening_, &PortaalBediening::overdrachtGevraagd, this,
            [this](const QString& soort, uint serienummer) { overdracht(soort, serienummer); });
    // The session's clipboard has gone, so ownership, our items and the known offer are forgotten.
    connect(&bediening_, &PortaalBediening::gestopt, this, [this] {
        wijEigenaar_ = false;
        onzeItems_.clear();
        aangeboden_.reset();
    });
}

PortaalKlembord::~PortaalKlembord() = default;

int64_t PortaalKlembord::wijzigingsteller() const {
    // The fallback's count is kept apart: a switch of side must not look like nobody wrote.
    if (PlakKlembord* t = terugval()) return t->wijzigingsteller() * 2 + 1;
    return teller_ * 2;
}

int64_t PortaalKlembord::leesbeurten() const {
    if (PlakKlembord* t = terugval()) return t->leesbeurten();
    return leesbeurten_;
}

bool PortaalKlembord::teltLeesbeurten() const {
    if (PlakKlembord* t = terugval()) return t->teltLeesbeurten();
    return bediening_.klembordAan();
}

// Items are kept and the count is raised even when the portal clipboard is off. Only the offer
// itself needs it, and the offer names types only; the data goes out in overdracht.
void PortaalKlembord::bied(std::map<std::string, std::string> items) {
    onzeItems_ = std::move(items);
    wijEigenaar_ = true;
    ++teller_;
    if (!bediening_.klembordAan()) return;
    QStringList soorten;
    for (const auto& [soort, data] : onzeItems_)
        soorten << QString::fromStdString(soort);
    QDBusMessage bericht = QDBusMessage::createMethodCall(
        portaal::dienst, portaal::pad, "org.freedesktop.portal.Clipboard", QStringLiteral("SetSelection"));
    bericht << QVariant::fromValue(QDBusObjectPath(bediening_.sessie()))
            << QVariantMap{{QStringLiteral("mime_types"), soorten}};
    bediening_.bus().send(bericht);
}

int64_t PortaalKlembord::schrijf(const std::string& tekst) {
    if (PlakKlembord* t = terugval()) {
        t->schrijf(tekst);
        return wijzigingsteller();
    }
    // Besides the text, two marker types are offered, tijdelijkType empty and wachtwoordHint
    // "secret"; zetTekst offers the text alone.
    bied({{"text/plain;charset=utf-8", tekst},
          {"text/plain", tekst},
          {"UTF8_STRING", tekst},
          {tijdelijkType, std::string()},
          {wachtwoordHint, "secret"}});
    return wijzigingsteller();
}

int64_t PortaalKlembord::zetTekst(const std::string& tekst) {
    if (PlakKlembord* t = terugval()) {
        t->zetTekst(tekst);
        return wijzigingsteller();
    }
    bied({{"text/plain;charset=utf-8", tekst}, {"text/plain", tekst}, {"UTF8_STRING", tekst}});
    return wijzigingsteller();
}

void PortaalKlembord::herstel(const KlembordInhoud& opname) {
    if (PlakKlembord* t = terugval())
        t->herstel(opname);
    else
        bied(opname.items);
}

void PortaalKlembord::eigenaar(const QStringList& soorten, bool wijZelf) {
    // Our own offer coming back counts as no change: the paste compares against the count it wrote.
    if (wijZelf) return;
    // Another owner took over: our items are dropped, and only its types are known until read.
    ++teller_;
    wijEigenaar_ = false;
    onzeItems_.clear();
    aangeboden_ = soorten;
}

void PortaalKlembord::overdracht(const QString& soort, uint serienummer) {
    QDBusConnection bus = bediening_.bus();
    const QString sessie = bediening_.sessie();
    const std::string sleutel = soort.toStdString();
    const auto item = onzeItems_.find(sleutel);
    // Every path ends in SelectionWriteDone, with false when we no longer own the selection or
    // lack the type. The lambda holds copies of bus, session and serial, so it can run later on a
    // pool thread.
    auto klaar = [bus, sessie, serienummer](bool gelukt) mutable {
        QDBusMessage bericht =
            QDBusMessage::createMethodCall(portaal::dienst, portaal::pad, "org.freedesktop.portal.Clipboard",
                                           QStringLiteral("SelectionWriteDone"));
        bericht << QVariant::fromValue(QDBusObjectPath(sessie)) << serienummer << gelukt;
        bus.send(bericht);
    };
    if (!wijEigenaar_ || item == onzeItems_.end()) {
        klaar(false);
        return;
    }
    // A request for a marker is a clipboard manager looking, not a target taking the text.
    if (sleutel != tijdelijkType && sleutel != wachtwoordHint) ++leesbeurten_;

    QDBusMessage vraag = QDBusMessage::createMethodCall(
        portaal::dienst, portaal::pad, "org.freedesktop.portal.Clipboard", QStringLiteral("SelectionWrite"));
    vraag << QVariant::fromValue(QDBusObjectPath(sessie)) << serienummer;
    // The portal has 5 s to hand over the write end of the pipe.
    auto* kijker = new QDBusPendingCallWatcher(bus.asyncCall(vraag, 5000), this);
    connect(kijker, &QDBusPendingCallWatcher::finished, this,
            [data = item->second, klaar](QDBusPendingCallWatcher* k) mutable {
                k->deleteLater();
                QDBusPendingReply<QDBusUnixFileDescriptor> antwoord = *k;
                if (antwoord.isError() || !antwoord.value().isValid()) {
                    klaar(false);
                    return;
                }
                // A reader that does not read must not hold up the main thread.
                QThreadPool::globalInstance()->start(
                    [fd = antwoord.value(), data = std::move(data), klaar]() mutable {
                        const bool gelukt =
                            schrijfAlles(fd.fileDescriptor(), data,
                                         std::chrono::steady_clock::now() + std::chrono::seconds(1));
                        fd = QDBusUnixFileDescriptor(); // closed before the portal hears we are done
                        klaar(gelukt);
                    });
            });
}

// Blocks the calling thread for up to momentopnameTijd while another owner's types are read. Our
// own items come from memory. An unknown offer, a disabled clipboard or a failed read gives empty
// content.
KlembordInhoud PortaalKlembord::momentopname() {
    if (PlakKlembord* t = terugval()) return t->momentopname();
    if (wijEigenaar_) return KlembordInhoud{onzeItems_};
    if (!aangeboden_ || !bediening_.klembordAan()) return {};
    return leesAlles(bediening_.bus(), bediening_.sessie(), *aangeboden_,
                     std::chrono::steady_clock::now() + momentopnameTijd)
        .value_or(KlembordInhoud{});
}

void PortaalKlembord::neemMomentopname(std::function<void(std::optional<KlembordInhoud>)> klaar) {
    if (PlakKlembord* t = terugval()) {
        t->neemMomentopname(std::move(klaar));
        return;
    }
    if (wijEigenaar_) {
        klaar(KlembordInhoud{onzeItems_});
        return;
    }
    // What the clipboard holds is unknown until its owner changes once; restoring a guess would empty it.
    if (!aangeboden_ || !bediening_.klembordAan()) {
        klaar(std::nullopt);
        return;
    }
    opPoolDanHoofdthread(
        std::weak_ptr<PortaalKlembord*>(zelf_),
        [bus = bediening_.bus(), sessie = bediening_.sessie(), soorten = *aangeboden_] {
            return leesAlles(bus, sessie, soorten, std::chrono::steady_clock::now() + momentopnameTijd);
        },
        std::move(klaar));
}

} // namespace zegwerk::app
