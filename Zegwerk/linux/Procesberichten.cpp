/*
 * Carries name-only messages between processes through files in a shared folder: stuur creates or
 * touches a file there, and a thread watching the folder with inotify maps each name closed after
 * writing back to a BerichtNaam and queues its handler on the main thread. The first luister
 * starts that thread through registreer; stopMetLuisteren and the destructor stop it through
 * stopWachter, which wakes it with an eventfd and joins it before closing the descriptors.
 */
#include "linux/Procesberichten.h"

#include "Opslag/Constanten.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zegwerk {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> berichtenMap() {
    auto basis = mappen::runtimeMap();
    if (!basis) return std::nullopt;
    fs::path map = *basis / "berichten";
    // EEXIST is accepted, so every call after the first reuses the folder.
    if (::mkdir(map.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    return map;
}

} // namespace

Procesberichten::Procesberichten(Hoofdrij hoofdrij) : hoofdrij_(std::move(hoofdrij)) {}

Procesberichten::~Procesberichten() {
    stopWachter();
}

void Procesberichten::stuur(BerichtNaam naam) {
    auto map = berichtenMap();
    if (!map) return;
    fs::path pad = *map / std::string(rauw(naam));
    // Closing a file opened for writing is the event. No link is followed, and a FIFO put in its
    // place cannot block the sender.
    int fd = ::open(pad.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd >= 0) ::close(fd);
}

void Procesberichten::luister(BerichtNaam naam, Handler handler) {
    bool hadHandler;
    {
        std::lock_guard lock(slot_);
        // Only a name new to the map calls registreer, which itself returns early while the
        // watcher runs, so all names share one thread.
        hadHandler = handlers_.contains(naam);
        handlers_[naam] = std::move(handler);
    }
    if (!hadHandler) registreer();
}

void Procesberichten::stopMetLuisteren() {
    {
        std::lock_guard lock(slot_);
        handlers_.clear();
    }
    stopWachter();
}

void Procesberichten::registreer() {
    std::lock_guard lock(registratieSlot_);
    if (wachter_.joinable()) return;
    auto map = berichtenMap();
    if (!map) return;
    int in = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (in < 0) return;
    // The watch is in place before luister returns, so the next post is seen.
    if (::inotify_add_watch(in, map->c_str(), IN_CLOSE_WRITE) < 0) {
        ::close(in);
        return;
    }
    int wek = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wek < 0) {
        ::close(in);
        return;
    }
    inotify_ = in;
    wekker_ = wek;
    // The descriptors go to the thread by value, so wacht never reads the members that stopWachter
    // resets.
    wachter_ = std::thread([this, in, wek] { wacht(in, wek); });
}

void Procesberichten::stopWachter() {
    std::lock_guard lock(registratieSlot_);
    if (!wachter_.joinable()) return;
    uint64_t een = 1;
    [[maybe_unused]] auto n = ::write(wekker_, &een, sizeof een);
    wachter_.join();
    ::close(inotify_);
    ::close(wekker_);
    inotify_ = wekker_ = -1;
}

void Procesberichten::wacht(int inotify, int wekker) {
    alignas(inotify_event) std::array<char, 4096> buf{};
    for (;;) {
        pollfd fds[2] = {{inotify, POLLIN, 0}, {wekker, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        for (;;) {
            ssize_t n = ::read(inotify, buf.data(), buf.size());
            // Non-blocking inotify: n is -1 once the queue is drained, which ends this burst.
            if (n <= 0) break;
            for (ssize_t i = 0; i < n;) {
                auto* e = reinterpret_cast<const inotify_event*>(buf.data() + i);
                // Names that are no BerichtNaam are dropped in ontvang.
                if (e->len > 0 && (e->mask & IN_CLOSE_WRITE)) ontvang(std::string_view(e->name));
                i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }
}

void Procesberichten::ontvang(std::string_view naam) {
    auto n = uitRauw<BerichtNaam>(naam);
    if (!n) return;
    Handler handler;
    {
        std::lock_guard lock(slot_);
        auto it = handlers_.find(*n);
        if (it == handlers_.end()) return;
        // The handler is copied under the lock, so hoofdrij_ is called without slot_ held and a
        // later luister cannot change what this event runs.
        handler = it->second;
    }
    if (handler && hoofdrij_) hoofdrij_(std::move(handler));
}

} // namespace zegwerk
