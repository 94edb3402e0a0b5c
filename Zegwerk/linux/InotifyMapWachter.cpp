/*
 * Watches one folder through inotify on a background thread and hands the names changed in it to
 * the caller's melder in batches. begin opens the inotify and eventfd descriptors, adds the watch
 * and starts wacht; the destructor writes to the eventfd to stop that thread, joins it and closes
 * both descriptors.
 */
#include "linux/InotifyMapWachter.h"

#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace zegwerk {

InotifyMapWachter::~InotifyMapWachter() {
    if (draad_.joinable()) {
        uint64_t een = 1;
        // Any nonzero count makes the eventfd readable, which wacht's poll treats as the signal to
        // return.
        [[maybe_unused]] auto n = ::write(wekker_, &een, sizeof een);
        draad_.join();
    }
    if (inotify_ >= 0) ::close(inotify_);
    if (wekker_ >= 0) ::close(wekker_);
}

bool InotifyMapWachter::begin(const std::filesystem::path& map, Melder melder) {
    if (draad_.joinable()) return false;
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wekker_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // The watch is in place before begin returns, so a change made right after is seen.
    if (inotify_ < 0 || wekker_ < 0 ||
        ::inotify_add_watch(inotify_, map.c_str(),
                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR) < 0) {
        if (inotify_ >= 0) ::close(inotify_);
        if (wekker_ >= 0) ::close(wekker_);
        // Reset to -1 so the destructor closes nothing a second time.
        inotify_ = wekker_ = -1;
        return false;
    }
    melder_ = std::move(melder);
    draad_ = std::thread([this] { wacht(); });
    return true;
}

void InotifyMapWachter::wacht() {
    alignas(inotify_event) char buf[16 * 1024];
    for (;;) {
        pollfd fds[2] = {{inotify_, POLLIN, 0}, {wekker_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;

        Wijzigingen w;
        for (;;) {
            const ssize_t n = ::read(inotify_, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            // The descriptor is non-blocking: once the queue is drained, read fails with EAGAIN
            // and the batch is complete.
            if (n <= 0) break;
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->mask & IN_Q_OVERFLOW) w.onvolledig = true;
                if (e->len > 0) w.namen.emplace_back(e->name);
                // Each record is the fixed header followed by len bytes of padded name.
                p += sizeof(inotify_event) + e->len;
            }
        }
        if (!w.namen.empty() || w.onvolledig) melder_(w);
    }
}

} // namespace zegwerk
