#include "PulseLus.h"

#include "PulseBieb.h"

#include <algorithm>
#include <poll.h>
#include <pthread.h>
#include <pulse/mainloop.h>

namespace zegwerk {

using pulse::pa;

PulseLus::PulseLus() = default;

PulseLus::~PulseLus() {
    if (draad_.joinable()) {
        {
            std::lock_guard slot(slot_);
            pa().pa_mainloop_quit(lus_, 0);
        }
        pa().pa_mainloop_wakeup(lus_);
        draad_.join();
    }
    if (lus_) pa().pa_mainloop_free(lus_);
}

bool PulseLus::start() {
    if (draad_.joinable()) return true;
    if (!pulse::bieb()) return false;
    if (!lus_) lus_ = pa().pa_mainloop_new();
    if (!lus_) return false;
    pa().pa_mainloop_set_poll_func(lus_, &PulseLus::peil, this);
    try {
        draad_ = std::thread([this] { draai(); });
        pthread_setname_np(draad_.native_handle(), "geluidslus");
    } catch (...) {
        return false;
    }
    return true;
}

pa_mainloop_api* PulseLus::api() {
    return pa().pa_mainloop_get_api(lus_);
}

void PulseLus::draai() {
    std::lock_guard slot(slot_);
    while (pa().pa_mainloop_iterate(lus_, 1, nullptr) >= 0) {
    }
}

void PulseLus::haalIn(std::chrono::milliseconds grens) {
    std::unique_lock slot(slot_);
    inhalen_ = true;
    pa().pa_mainloop_wakeup(lus_);
    wek_.wait_for(slot, grens, [this] { return !inhalen_; });
    inhalen_ = false;
}

int PulseLus::peil(pollfd* fds, unsigned long aantal, int wachttijd, void* p) {
    auto* zelf = static_cast<PulseLus*>(p);
    if (zelf->inhalen_) {
        // Asked to catch up: every pass handles what is there, until nothing is.
        const int klaar = ::poll(fds, nfds_t(aantal), 0);
        if (klaar != 0) return klaar;
        zelf->inhalen_ = false;
        zelf->wek_.notify_all();
    }
    zelf->slot_.unlock();
    const int bundel = zelf->bundelMs_;
    if (bundel > 0 && wachttijd != 0 && aantal > 0) {
        // Whatever is there already is handled at once: one packet of the server may take several
        // passes of the loop, and the loop must never fall behind.
        int klaar = ::poll(fds, nfds_t(aantal), 0);
        if (klaar != 0) {
            zelf->slot_.lock();
            return klaar;
        }
        // Nothing left: rest until the interval since the last rest has passed. The loop's first
        // descriptor is its wake-up pipe, so a call from another thread (a stop, a question to the
        // server) still gets through at once; the server's data waits.
        const auto nu = std::chrono::steady_clock::now();
        const auto volgende = zelf->vorigeRust_ + std::chrono::milliseconds(bundel);
        if (nu < volgende) {
            int rust = int(std::chrono::ceil<std::chrono::milliseconds>(volgende - nu).count());
            if (wachttijd > 0) rust = std::min(rust, wachttijd);
            pollfd wekker{fds[0].fd, POLLIN, 0};
            ::poll(&wekker, 1, rust);
            if (wachttijd > 0) {
                const auto geslapen = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - nu);
                wachttijd = std::max(0, wachttijd - int(geslapen.count()));
            }
        }
        zelf->vorigeRust_ = std::chrono::steady_clock::now();
    }
    const int uitkomst = ::poll(fds, nfds_t(aantal), wachttijd);
    if (uitkomst > 0) ++zelf->wekkingen_;
    zelf->slot_.lock();
    return uitkomst;
}

} // namespace zegwerk
