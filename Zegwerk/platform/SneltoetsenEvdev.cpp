/*
 * Reads the keyboards of a device directory, or a fixed set of descriptors, as raw input_event
 * records and turns their modifier keys into ToetsGebeurtenis reports. Each open device is an
 * Apparaat with its own descriptor, socket notifier, modifier state and leftover bytes. A notifier
 * calls lees, which decodes whole records, updates that device's state and hands each resulting
 * event to the receiver with the flags of all devices combined. A directory watcher adds keyboards
 * that appear after start. After any callback, lees checks that the device still exists, because
 * the receiver may have stopped the listener.
 */
#include "platform/SneltoetsenEvdev.h"

#include "platform/WaylandToetsen.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zegwerk::app {

namespace {

// One bit per key code from 0 to KEY_MAX, the layout the EVIOCGBIT and EVIOCGKEY ioctls fill.
constexpr std::size_t bitBytes = KEY_MAX / 8 + 1;
using Bits = std::array<unsigned char, bitBytes>;

bool bitAan(const Bits& bits, unsigned code) {
    // Key code 30 sits in byte 3 (30 / 8), bit 6 (30 % 8). Codes past the table read as off.
    return code <= KEY_MAX && (bits[code / 8] >> (code % 8)) & 1;
}

// A device counts as a keyboard when it has letter keys or one of the hold keys. Our own paste
// keyboard never does: the keys it makes are no user's.
bool isToetsenbord(int fd) {
    char naam[256] = {};
    // The name buffer is zeroed, and one byte is kept back from the ioctl, so the name always ends
    // in a terminator.
    if (::ioctl(fd, EVIOCGNAME(sizeof naam - 1), naam) >= 0 && std::strcmp(naam, uinputNaam) == 0)
        return false;
    Bits bits{};
    // A descriptor that answers no key-capability query is not an input device, so it counts as no
    // keyboard.
    if (::ioctl(fd, EVIOCGBIT(EV_KEY, bits.size()), bits.data()) < 0) return false;
    for (unsigned code : {KEY_A, KEY_RIGHTALT, KEY_RIGHTMETA, KEY_FN})
        if (bitAan(bits, code)) return true;
    return false;
}

constexpr unsigned modificatieCodes[] = {KEY_LEFTCTRL, KEY_RIGHTCTRL, KEY_LEFTSHIFT, KEY_RIGHTSHIFT,
                                         KEY_LEFTALT,  KEY_RIGHTALT,  KEY_LEFTMETA,  KEY_RIGHTMETA,
                                         KEY_CAPSLOCK, KEY_FN};

// The modifiers the device holds down now; none when it is no device (a pipe).
std::optional<ModificatieStand> leesStand(int fd) {
    Bits bits{};
    // EVIOCGKEY gives the keys held down right now, so a modifier already pressed before listening
    // began is known.
    if (::ioctl(fd, EVIOCGKEY(bits.size()), bits.data()) < 0) return std::nullopt;
    ModificatieStand stand;
    for (unsigned code : modificatieCodes)
        if (auto mac = modificatieVanEvdev(static_cast<uint16_t>(code))) stand.zet(*mac, bitAan(bits, code));
    return stand;
}

int openApparaat(const QString& pad) {
    // Non-blocking, so lees can drain a device until EAGAIN instead of stalling the main thread.
    return ::open(QFile::encodeName(pad).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

QStringList apparaatPaden(const QString& map) {
    QDir dir(map);
    QStringList paden;
    // QDir::System is needed because device nodes are not regular files and would otherwise be
    // left out.
    for (const QString& naam : dir.entryList({QStringLiteral("event*")}, QDir::System | QDir::Files))
        paden << dir.filePath(naam);
    return paden;
}

} // namespace

struct EvdevLuisteraar::Apparaat {
    int fd = -1;
    QString pad;
    QSocketNotifier* melder = nullptr;
    ModificatieStand stand;
    // Keeps the tail of a read that ended partway through a record, until the rest arrives.
    QByteArray rest;           // a record cut in two by a pipe
    bool overgeslagen = false; // the kernel dropped events: wait for the next report, then read the state
};

EvdevLuisteraar::EvdevLuisteraar(QString map) : map_(std::move(map)) {}

EvdevLuisteraar::EvdevLuisteraar(std::vector<int> descriptors) : vasteDescriptors_(std::move(descriptors)) {}

EvdevLuisteraar::~EvdevLuisteraar() {
    stop();
    // start works on duplicates of these descriptors, so the originals stay open across stop and
    // start until destruction.
    for (int fd : vasteDescriptors_)
        ::close(fd);
}

bool EvdevLuisteraar::start(Ontvanger ontvanger) {
    stop();
    ontvanger_ = std::move(ontvanger);
    gestart_ = true;
    if (!map_.isEmpty())
        zoekApparaten();
    else
        for (int fd : vasteDescriptors_)
            voegToe(::fcntl(fd, F_DUPFD_CLOEXEC, 0), QString());
    // No readable keyboard: stop clears the receiver again, so a failed start leaves nothing
    // behind.
    if (apparaten_.empty()) {
        stop();
        return false;
    }
    if (!map_.isEmpty()) {
        // Keyboards that come (or come back) later are read as well.
        bewaker_ = std::make_unique<QFileSystemWatcher>(QStringList{map_});
        connect(bewaker_.get(), &QFileSystemWatcher::directoryChanged, this, [this]() { zoekApparaten(); });
    }
    return true;
}

void EvdevLuisteraar::stop() {
    bewaker_.reset();
    // verwijder erases the entry, so removing the last one repeatedly empties the list.
    while (!apparaten_.empty())
        verwijder(apparaten_.back().get());
    gestart_ = false;
    ontvanger_ = {};
}

void EvdevLuisteraar::zoekApparaten() {
    // A directory change can still be signalled after stop; nothing is opened then.
    if (!gestart_) return;
    for (const QString& pad : apparaatPaden(map_)) {
        // Paths already open are skipped, so a directory change reopens nothing twice.
        if (std::any_of(apparaten_.begin(), apparaten_.end(), [&](const auto& a) { return a->pad == pad; }))
            continue;
        int fd = openApparaat(pad);
        if (fd < 0) continue;
        if (!isToetsenbord(fd)) {
            ::close(fd);
            continue;
        }
        voegToe(fd, pad);
    }
}

void EvdevLuisteraar::voegToe(int fd, QString pad) {
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto a = std::make_unique<Apparaat>();
    a->fd = fd;
    a->pad = std::move(pad);
    // When the state cannot be read, as with a pipe, the device starts with nothing held.
    if (auto stand = leesStand(fd)) a->stand = *stand;
    a->melder = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    Apparaat* ruw = a.get();
    // The raw pointer stays valid while the entry is in apparaten_; verwijder disables the
    // notifier before it deletes the entry.
    connect(a->melder, &QSocketNotifier::activated, this, [this, ruw]() { lees(*ruw); });
    apparaten_.push_back(std::move(a));
}

void EvdevLuisteraar::verwijder(Apparaat* a) {
    auto it = std::find_if(apparaten_.begin(), apparaten_.end(), [a](const auto& p) { return p.get() == a; });
    if (it == apparaten_.end()) return;
    // Possibly inside this notifier's own signal: it goes once control is back in the event loop.
    (*it)->melder->setEnabled(false);
    (*it)->melder->deleteLater();
    ::close((*it)->fd);
    apparaten_.erase(it);
}

bool EvdevLuisteraar::bestaat(const Apparaat* a) const {
    return std::any_of(apparaten_.begin(), apparaten_.end(), [a](const auto& p) { return p.get() == a; });
}

void EvdevLuisteraar::lees(Apparaat& a) {
    // Up to 64 records per read call; the outer loop repeats until the kernel has nothing more.
    char buffer[sizeof(input_event) * 64];
    for (;;) {
        ssize_t n = ::read(a.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // A read of 0 (end of file), or any error other than EINTR or EAGAIN, means the source is
        // gone.
        if (n <= 0) {
            // The keyboard went away (unplugged, access taken away) or the pipe closed.
            verwijder(&a);
            return;
        }
        a.rest.append(buffer, n);
        qsizetype verwerkt = 0;
        // Only whole records are decoded. With 24-byte records, 50 bytes yield two records and
        // leave 2 bytes in rest.
        while (a.rest.size() - verwerkt >= static_cast<qsizetype>(sizeof(input_event))) {
            input_event e;
            std::memcpy(&e, a.rest.constData() + verwerkt, sizeof e);
            verwerkt += sizeof e;

            // After SYN_DROPPED the kernel lost events, so every key record up to the next
            // SYN_REPORT is skipped.
            if (e.type == EV_SYN && e.code == SYN_DROPPED) {
                a.overgeslagen = true;
                continue;
            }
            if (e.type == EV_SYN && e.code == SYN_REPORT && a.overgeslagen) {
                // The loss is reported as timeOut. The tracked state is not read again here;
                // zetAan does that.
                a.overgeslagen = false;
                if (ontvanger_.uitgevallen) ontvanger_.uitgevallen(Uitval::timeOut);
                if (!bestaat(&a)) return;
                continue;
            }
            // Evdev values are 0 for release, 1 for press and 2 for autorepeat; anything else is
            // dropped.
            if (e.type != EV_KEY || a.overgeslagen || e.value < 0 || e.value > 2) continue;
            auto overgang = e.value == 0   ? ModificatieStand::Overgang::los
                            : e.value == 1 ? ModificatieStand::Overgang::omlaag
                                           : ModificatieStand::Overgang::herhaling;
            // Non-modifier codes reach verwerk as an empty modifier. An empty result means there
            // is nothing to report.
            auto g = a.stand.verwerk(modificatieVanEvdev(e.code), overgang);
            if (!g) continue;
            // The flags combine every device, so a Shift held on one keyboard shows with a key on
            // another.
            g->vlaggen = alleVlaggen();
            if (ontvanger_.gebeurtenis) ontvanger_.gebeurtenis(*g);
            // The receiver may have stopped the listener.
            if (!bestaat(&a)) return;
        }
        // Consumed bytes are dropped only after the loop, so a partial record stays at the front
        // of rest.
        a.rest.remove(0, verwerkt);
    }
}

void EvdevLuisteraar::zetAan() {
    for (auto& a : apparaten_)
        if (auto stand = leesStand(a->fd)) a->stand = *stand;
}

ToetsVlaggen EvdevLuisteraar::alleVlaggen() const {
    uint64_t v = 0;
    for (const auto& a : apparaten_)
        v |= a->stand.vlaggen().rauw;
    return ToetsVlaggen(v);
}

ToetsVlaggen EvdevLuisteraar::huidigeVlaggen() const {
    uint64_t v = 0;
    for (const auto& a : apparaten_) {
        auto stand = leesStand(a->fd);
        // Asks the kernel first and falls back to the tracked state where the ioctl fails.
        v |= (stand ? *stand : a->stand).vlaggen().rauw;
    }
    return ToetsVlaggen(v);
}

// Opens and closes each candidate; it stops at the first keyboard found.
bool evdevToetsenbordLeesbaar(const QString& map) {
    for (const QString& pad : apparaatPaden(map)) {
        int fd = openApparaat(pad);
        if (fd < 0) continue;
        bool ja = isToetsenbord(fd);
        ::close(fd);
        if (ja) return true;
    }
    return false;
}

} // namespace zegwerk::app
