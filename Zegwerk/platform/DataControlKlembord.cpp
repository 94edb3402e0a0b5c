/*
 * Gives the clipboard of a Wayland session through the data-control protocol. The C callbacks
 * below forward each protocol event to the object given to add_listener. Announced offers collect
 * their formats in `aanbiedingen_` until a selection event makes one of them `huidig_`. Setting
 * contents creates a source that offers every format, and keeps the bytes in `bronnen_` behind a
 * shared pointer so that pool threads can serve them. Reading opens one pipe per format of the
 * selection and drains them under a deadline, either right away or on the thread pool.
 */
#include "platform/DataControlKlembord.h"

#include "data-control-v1-client.h"
#include "platform/Hoofdthread.h"
#include "platform/Systeemklembord.h"
#include "platform/WaylandVerbinding.h"

#include <QThreadPool>

#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace zegwerk::app {

namespace {

// The text formats that GTK, Qt, XWayland and terminals ask for.
constexpr std::array tekstSoorten{"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"};

// Fetches of these two formats are not counted in `leesbeurten_`, so only a fetch of real data
// counts as a read of our contents.
bool isMarkering(std::string_view soort) {
    return soort == Systeemklembord::tijdelijkType || soort == Systeemklembord::wachtwoordHint;
}

// One format's contents should not grow without end when an owner keeps writing.
constexpr std::size_t maximaleGrootte = 64u << 20;

// Reads every pipe until its end or the deadline. A format that did not end in time is left out; none
// when none came at all while there were some to read.
std::optional<KlembordInhoud> leesPijpen(std::vector<std::pair<std::string, int>> pijpen,
                                         std::chrono::steady_clock::time_point grens) {
    KlembordInhoud uit;
    const bool iets = !pijpen.empty();
    std::vector<std::string> gelezen(pijpen.size());
    std::vector<bool> klaar(pijpen.size(), false);
    std::size_t open = pijpen.size();
    // Each round polls only the pipes still open, with a wait of whatever time is left before
    // `grens`. Once the deadline has passed, the loop ends and every unfinished format is dropped.
    while (open) {
        const auto rest =
            std::chrono::duration_cast<std::chrono::milliseconds>(grens - std::chrono::steady_clock::now());
        if (rest.count() <= 0) break;
        std::vector<pollfd> wacht;
        std::vector<std::size_t> welke;
        for (std::size_t i = 0; i < pijpen.size(); ++i)
            if (!klaar[i]) {
                wacht.push_back({pijpen[i].second, POLLIN, 0});
                welke.push_back(i);
            }
        const int n = ::poll(wacht.data(), wacht.size(), static_cast<int>(rest.count()));
        if (n < 0 && errno == EINTR) continue;
        // A poll that returns zero means the time ran out; a poll that fails for any reason but
        // EINTR also ends the read.
        if (n <= 0) break;
        for (std::size_t j = 0; j < wacht.size(); ++j) {
            if (!wacht[j].revents) continue;
            const std::size_t i = welke[j];
            char blok[65536];
            const ssize_t m = ::read(pijpen[i].second, blok, sizeof blok);
            // The read ends are non-blocking, so EAGAIN only means no data yet; the pipe is polled
            // again next round.
            if (m < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // Appending stops once a format holds 64 MiB. The next successful read then closes the
            // format without storing it, so an oversized format is left out rather than cut short.
            if (m > 0 && gelezen[i].size() < maximaleGrootte) {
                gelezen[i].append(blok, static_cast<std::size_t>(m));
                continue;
            }
            klaar[i] = true;
            --open;
            // A format is kept only when it reached end of file. A read error or too much data
            // drops it.
            if (m == 0) uit.items[pijpen[i].first] = std::move(gelezen[i]);
        }
    }
    for (auto& [soort, fd] : pijpen)
        ::close(fd);
    // An empty pipe list gives empty contents, not none; none means there were formats but not one
    // of them finished.
    if (iets && uit.items.empty()) return std::nullopt;
    return uit;
}

// Hands the data to a reader through its pipe, off the main thread: a reader that reads slowly holds up
// nobody, and one that stops reading is given up after a while.
void schrijfNaar(int fd, std::shared_ptr<const std::map<std::string, std::string>> inhoud,
                 std::string soort) {
    // The lambda holds its own shared pointer to the contents, so the data outlives the source if
    // `vervangen` erases it from `bronnen_` before the write is done.
    QThreadPool::globalInstance()->start([fd, inhoud = std::move(inhoud), soort = std::move(soort)] {
        auto it = inhoud->find(soort);
        // A format we never offered gets nothing: the fd is just closed, and the reader sees end
        // of file at once.
        if (it != inhoud->end()) {
            const std::string& data = it->second;
            std::size_t klaar = 0;
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            while (klaar < data.size()) {
                pollfd p{fd, POLLOUT, 0};
                // Two seconds without the pipe becoming writable means the reader stopped reading,
                // so the rest is given up.
                if (::poll(&p, 1, 2000) <= 0) break;
                const ssize_t n = ::write(fd, data.data() + klaar, data.size() - klaar);
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                if (n <= 0) break;
                klaar += static_cast<std::size_t>(n);
            }
        }
        ::close(fd);
    });
}

void aanbodSoort(void* data, zwlr_data_control_offer_v1* aanbod, const char* soort) {
    static_cast<DataControlKlembord*>(data)->aanbodSoort(aanbod, soort);
}
// The listener structs are filled by position, in the order of the protocol's events.
const zwlr_data_control_offer_v1_listener aanbodLuisteraar{aanbodSoort};

void nieuwAanbod(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* aanbod) {
    static_cast<DataControlKlembord*>(data)->nieuwAanbod(aanbod);
}
void selectie(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* aanbod) {
    static_cast<DataControlKlembord*>(data)->selectie(aanbod);
}
void klaarMetApparaat(void* data, zwlr_data_control_device_v1*) {
    static_cast<DataControlKlembord*>(data)->klaarMetApparaat();
}
void primaireSelectie(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* aanbod) {
    // Bound at version 1, so never sent; an offer that comes anyway is not ours to keep.
    if (aanbod) zwlr_data_control_offer_v1_destroy(aanbod);
}
const zwlr_data_control_device_v1_listener apparaatLuisteraar{nieuwAanbod, selectie, klaarMetApparaat,
                                                              primaireSelectie};

void verstuur(void* data, zwlr_data_control_source_v1* bron, const char* soort, int fd) {
    static_cast<DataControlKlembord*>(data)->verstuur(bron, soort, fd);
}
void vervangen(void* data, zwlr_data_control_source_v1* bron) {
    static_cast<DataControlKlembord*>(data)->vervangen(bron);
}
const zwlr_data_control_source_v1_listener bronLuisteraar{verstuur, vervangen};

} // namespace

std::unique_ptr<DataControlKlembord>
DataControlKlembord::maak(std::shared_ptr<WaylandVerbinding> verbinding) {
    if (!verbinding || !verbinding->dataControl() || !verbinding->seat()) return nullptr;
    std::unique_ptr<DataControlKlembord> k(new DataControlKlembord);
    k->verbinding_ = std::move(verbinding);
    k->apparaat_ =
        zwlr_data_control_manager_v1_get_data_device(k->verbinding_->dataControl(), k->verbinding_->seat());
    zwlr_data_control_device_v1_add_listener(k->apparaat_, &apparaatLuisteraar, k.get());
    // The compositor names the current selection at once; a snapshot right after start needs it.
    if (!k->verbinding_->rondreis()) return nullptr;
    return k;
}

DataControlKlembord::~DataControlKlembord() {
    // Checked before anything is destroyed; the queued destroy requests are flushed only on a
    // connection still alive.
    const bool levend = verbinding_ && !verbinding_->kapot();
    for (auto& [aanbod, soorten] : aanbiedingen_)
        zwlr_data_control_offer_v1_destroy(aanbod);
    if (huidig_) zwlr_data_control_offer_v1_destroy(huidig_);
    // Our contents stay the selection only while we serve them; the compositor clears it when the
    // source goes.
    for (auto& [bron, inhoud] : bronnen_)
        zwlr_data_control_source_v1_destroy(bron);
    if (apparaat_) zwlr_data_control_device_v1_destroy(apparaat_);
    if (levend) verbinding_->spoel();
}

void DataControlKlembord::nieuwAanbod(zwlr_data_control_offer_v1* aanbod) {
    // Adds an empty entry so that the format events that follow for this offer find it in
    // `aanbodSoort`.
    aanbiedingen_[aanbod];
    zwlr_data_control_offer_v1_add_listener(aanbod, &aanbodLuisteraar, this);
}

void DataControlKlembord::aanbodSoort(zwlr_data_control_offer_v1* aanbod, const char* soort) {
    auto it = aanbiedingen_.find(aanbod);
    if (it != aanbiedingen_.end()) it->second.emplace_back(soort);
}

void DataControlKlembord::selectie(zwlr_data_control_offer_v1* aanbod) {
    // `aanbod` may be null when the selection is cleared; then `huidig_` becomes null and
    // `vraagAlles` asks for nothing.
    if (huidig_ && huidig_ != aanbod) zwlr_data_control_offer_v1_destroy(huidig_);
    huidig_ = aanbod;
    huidigeSoorten_.clear();
    if (auto it = aanbiedingen_.find(aanbod); it != aanbiedingen_.end()) {
        huidigeSoorten_ = std::move(it->second);
        aanbiedingen_.erase(it);
    }
    // The echo of our own contents is no change; they were counted when written.
    if (!eigen_) ++teller_;
}

void DataControlKlembord::klaarMetApparaat() {
    // After this, `apparaat_` is null, and `zet` and `herstel` return early without setting a
    // selection.
    if (apparaat_) zwlr_data_control_device_v1_destroy(apparaat_);
    apparaat_ = nullptr;
}

void DataControlKlembord::verstuur(zwlr_data_control_source_v1* bron, const char* soort, int fd) {
    auto it = bronnen_.find(bron);
    // A request for a source we no longer hold gets its fd closed, so the reader is not left
    // waiting.
    if (it == bronnen_.end()) {
        ::close(fd);
        return;
    }
    if (bron == eigen_ && !isMarkering(soort)) ++leesbeurten_;
    schrijfNaar(fd, it->second, soort);
}

void DataControlKlembord::vervangen(zwlr_data_control_source_v1* bron) {
    // Another program's contents replaced ours, which counts as a change; sources that were
    // already replaced change nothing.
    if (bron == eigen_) {
        eigen_ = nullptr;
        ++teller_;
    }
    bronnen_.erase(bron);
    zwlr_data_control_source_v1_destroy(bron);
}

void DataControlKlembord::zet(std::map<std::string, std::string> inhoud) {
    // The counter moves even when no selection can be set, so every call returns a new value.
    ++teller_;
    if (!apparaat_ || verbinding_->kapot()) return;
    zwlr_data_control_source_v1* bron =
        zwlr_data_control_manager_v1_create_data_source(verbinding_->dataControl());
    for (const auto& [soort, data] : inhoud)
        zwlr_data_control_source_v1_offer(bron, soort.c_str());
    zwlr_data_control_source_v1_add_listener(bron, &bronLuisteraar, this);
    // The compositor answers with a selection event for this source. Because `eigen_` is set
    // before events are dispatched, that echo does not move the counter a second time.
    zwlr_data_control_device_v1_set_selection(apparaat_, bron);
    bronnen_[bron] = std::make_shared<const std::map<std::string, std::string>>(std::move(inhoud));
    eigen_ = bron;
    verbinding_->spoel();
}

int64_t DataControlKlembord::schrijf(const std::string& tekst) {
    std::map<std::string, std::string> inhoud;
    for (const char* soort : tekstSoorten)
        inhoud[soort] = tekst;
    // Only these two marker formats set `schrijf` apart from `zetTekst`.
    inhoud[Systeemklembord::tijdelijkType] = "";
    inhoud[Systeemklembord::wachtwoordHint] = "secret";
    zet(std::move(inhoud));
    // Returns the count after this change: a counter at 4 returns 5.
    return teller_;
}

int64_t DataControlKlembord::zetTekst(const std::string& tekst) {
    std::map<std::string, std::string> inhoud;
    for (const char* soort : tekstSoorten)
        inhoud[soort] = tekst;
    zet(std::move(inhoud));
    return teller_;
}

void DataControlKlembord::herstel(const KlembordInhoud& opname) {
    // Contents that were there are restored by setting them again. An empty snapshot clears the
    // selection with a null source instead.
    if (!opname.items.empty()) {
        zet(opname.items);
        return;
    }
    ++teller_;
    // The source we owned stays in `bronnen_` until the compositor cancels it, so readers already
    // at work can still be served.
    eigen_ = nullptr;
    if (!apparaat_ || verbinding_->kapot()) return;
    zwlr_data_control_device_v1_set_selection(apparaat_, nullptr);
    verbinding_->spoel();
}

std::vector<std::pair<std::string, int>> DataControlKlembord::vraagAlles() {
    std::vector<std::pair<std::string, int>> pijpen;
    // With no selection, or a broken connection, the list is empty, and `leesPijpen` then gives
    // empty contents.
    if (!huidig_ || verbinding_->kapot()) return pijpen;
    for (const std::string& soort : huidigeSoorten_) {
        int fds[2];
        // A format whose pipe cannot be made is skipped, and the rest are still asked for.
        if (::pipe2(fds, O_CLOEXEC) != 0) continue;
        zwlr_data_control_offer_v1_receive(huidig_, soort.c_str(), fds[1]);
        ::close(fds[1]); // the request carries its own copy
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        pijpen.emplace_back(soort, fds[0]);
    }
    verbinding_->spoel();
    return pijpen;
}

KlembordInhoud DataControlKlembord::momentopname() {
    // Our own contents are answered from memory, with no round trip through the compositor and no
    // read counted. `eigen_` is always a key of `bronnen_`.
    if (eigen_) return KlembordInhoud{*bronnen_[eigen_]};
    return leesPijpen(vraagAlles(), std::chrono::steady_clock::now() + momentopnameTijd)
        .value_or(KlembordInhoud{});
}

void DataControlKlembord::neemMomentopname(std::function<void(std::optional<KlembordInhoud>)> klaar) {
    // With no pipes to wait on, the answer is ready at once and is given synchronously.
    if (eigen_ || !huidig_) {
        klaar(momentopname());
        return;
    }
    // The receive requests are sent here on the main thread, and only the draining of the pipes
    // runs on the pool. `zelf_` lives as long as this object does.
    auto pijpen = vraagAlles();
    const auto grens = std::chrono::steady_clock::now() + momentopnameTijd;
    opPoolDanHoofdthread(
        std::weak_ptr<DataControlKlembord*>(zelf_),
        [pijpen = std::move(pijpen), grens]() mutable { return leesPijpen(std::move(pijpen), grens); },
        std::move(klaar));
}

} // namespace zegwerk::app
