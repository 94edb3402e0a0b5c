/*
 * Finds the paste target in a Wayland session from two sources. SwayDoel sends GET_TREE over
 * sway's IPC socket through vraagSway, bounded by one deadline, and focusUitSwayBoom picks the
 * focused window node out of the JSON. AtspiDoel asks the AT-SPI helper asynchronously and waits a
 * bounded time through a promise. Either source gives none when it fails or is too slow.
 */
#include "platform/WaylandDoel.h"

#include "Basis/JsonHulp.h"
#include "platform/AtspiFocus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <vector>

namespace zegwerk::app {

namespace {

constexpr std::string_view magie = "i3-ipc";
constexpr uint32_t geefBoom = 4;

// Depth-first, nodes before floating_nodes, and the first node with focused true wins; a branch
// deeper than 64 is dropped, so the recursion stays bounded.
const Json* zoekFocus(const Json& knoop, int diepte) {
    if (!knoop.is_object() || diepte > 64) return nullptr;
    if (auto it = knoop.find("focused"); it != knoop.end() && it->is_boolean() && it->get<bool>())
        return &knoop;
    for (const char* lijst : {"nodes", "floating_nodes"}) {
        auto it = knoop.find(lijst);
        if (it == knoop.end() || !it->is_array()) continue;
        for (const Json& kind : *it)
            if (const Json* f = zoekFocus(kind, diepte + 1)) return f;
    }
    return nullptr;
}

// A missing, non-string or empty field counts as absent, so an empty app_id still falls back to
// the window class.
std::optional<std::string> tekstVeld(const Json& j, const char* naam) {
    auto it = j.find(naam);
    if (it == j.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return it->get<std::string>();
}

} // namespace

std::optional<DesktopPlakDoel> focusUitSwayBoom(std::string_view json) {
    // Parsed without exceptions: malformed text gives a discarded value and so none.
    Json boom = Json::parse(json, nullptr, false);
    if (boom.is_discarded()) return std::nullopt;
    const Json* f = zoekFocus(boom, 0);
    if (!f) return std::nullopt;
    const std::string soort = tekstVeld(*f, "type").value_or("");
    // Only window nodes qualify; a focused workspace or output has another type.
    if (soort != "con" && soort != "floating_con") return std::nullopt;

    DesktopPlakDoel doel;
    if (auto it = f->find("pid"); it != f->end() && it->is_number_integer())
        doel.procesId = it->get<int32_t>();
    doel.bundleId = tekstVeld(*f, "app_id");
    if (!doel.bundleId)
        if (auto it = f->find("window_properties"); it != f->end() && it->is_object())
            doel.bundleId = tekstVeld(*it, "class");
    uint32_t id = 0;
    if (auto it = f->find("id"); it != f->end() && it->is_number_unsigned()) id = it->get<uint32_t>();
    doel.veld = FocusVeld{.venster = id};
    return doel;
}

std::optional<std::string> vraagSway(const std::string& socket, uint32_t soort,
                                     std::chrono::milliseconds tijd) {
    sockaddr_un adres{};
    // The path must leave room in sun_path for the terminating zero, which the zero-initialised
    // address supplies.
    if (socket.empty() || socket.size() >= sizeof adres.sun_path) return std::nullopt;
    adres.sun_family = AF_UNIX;
    std::memcpy(adres.sun_path, socket.data(), socket.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return std::nullopt;
    struct Sluit {
        int fd;
        ~Sluit() { ::close(fd); }
    } sluit{fd};
    const auto grens = std::chrono::steady_clock::now() + tijd;
    // Each wait polls for the time left until the one deadline shared by connect, send and
    // receive, and retries after a signal; false on timeout or error.
    auto wacht = [&](short op) {
        for (;;) {
            const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
                grens - std::chrono::steady_clock::now());
            if (rest.count() <= 0) return false;
            pollfd p{fd, op, 0};
            const int n = ::poll(&p, 1, static_cast<int>(rest.count()));
            if (n < 0 && errno == EINTR) continue;
            return n > 0;
        }
    };
    if (::connect(fd, reinterpret_cast<sockaddr*>(&adres), sizeof adres) != 0 &&
        (errno != EINPROGRESS || !wacht(POLLOUT)))
        return std::nullopt;

    std::string vraag(magie);
    // The request is the 6-byte magic, a 32-bit payload length of 0 and the 32-bit type in native
    // byte order: 14 bytes for GET_TREE (type 4).
    const uint32_t kop[2] = {0, soort};
    vraag.append(reinterpret_cast<const char*>(kop), sizeof kop);
    std::size_t weg = 0;
    while (weg < vraag.size()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; a short send loops for the rest.
        const ssize_t n = ::send(fd, vraag.data() + weg, vraag.size() - weg, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!wacht(POLLOUT)) return std::nullopt;
            continue;
        }
        if (n <= 0) return std::nullopt;
        weg += static_cast<std::size_t>(n);
    }

    std::string antwoord;
    const std::size_t kopLengte = magie.size() + 8;
    std::size_t verwacht = kopLengte;
    while (antwoord.size() < verwacht) {
        char blok[16384];
        const ssize_t n = ::recv(fd, blok, sizeof blok, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!wacht(POLLIN)) return std::nullopt;
            continue;
        }
        if (n <= 0) return std::nullopt;
        antwoord.append(blok, static_cast<std::size_t>(n));
        // Once the 14-byte header is in, its length field sets how much more to read. A wrong
        // magic ends the read, as does a length over 64 MiB (64 << 20).
        if (verwacht == kopLengte && antwoord.size() >= kopLengte) {
            if (antwoord.compare(0, magie.size(), magie) != 0) return std::nullopt;
            uint32_t lengte = 0;
            std::memcpy(&lengte, antwoord.data() + magie.size(), sizeof lengte);
            if (lengte > (64u << 20)) return std::nullopt;
            verwacht = kopLengte + lengte;
        }
    }
    return antwoord.substr(kopLengte, verwacht - kopLengte);
}

std::unique_ptr<SwayDoel> SwayDoel::maak(std::string socket) {
    if (socket.empty()) return nullptr;
    return std::unique_ptr<SwayDoel>(new SwayDoel(std::move(socket)));
}

std::optional<DesktopPlakDoel> SwayDoel::huidig() {
    auto boom = vraagSway(socket_, geefBoom, tijdslimiet);
    if (!boom) return std::nullopt;
    return focusUitSwayBoom(*boom);
}

std::optional<DesktopPlakDoel> AtspiDoel::huidig() {
    // Shared so the promise outlives this call when the callback runs after the wait has timed
    // out.
    auto belofte = std::make_shared<std::promise<std::optional<ToegankelijkObject>>>();
    auto antwoord = belofte->get_future();
    atspiActieveFocusLater(
        tijdslimiet, [belofte](std::optional<ToegankelijkObject> o) { belofte->set_value(std::move(o)); });
    if (antwoord.wait_for(tijdslimiet) != std::future_status::ready) return std::nullopt;
    auto object = antwoord.get();
    if (!object || object->procesId <= 0) return std::nullopt;
    DesktopPlakDoel doel;
    doel.procesId = object->procesId;
    if (!object->appNaam.empty()) doel.bundleId = object->appNaam;
    doel.veld = FocusVeld{.venster = 0, .bus = object->bus, .pad = object->pad};
    return doel;
}

} // namespace zegwerk::app
