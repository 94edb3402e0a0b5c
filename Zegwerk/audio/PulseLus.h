// The client library's event loop on a thread of its own, as its threaded loop is, with one addition:
// while a recording runs it reads the sound server at most once per interval. A microphone that
// delivers 10 ms blocks would otherwise wake this process for every block, a hundred times a second and
// more, where the recorder only uses whole buffers of about 40 ms.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct pa_mainloop;
struct pa_mainloop_api;
struct pollfd;

namespace zegwerk {

class PulseLus {
  public:
    PulseLus();
    ~PulseLus();
    PulseLus(const PulseLus&) = delete;
    PulseLus& operator=(const PulseLus&) = delete;

    // False when the loop or its thread could not be made.
    bool start();
    pa_mainloop_api* api();

    // The loop's lock: the loop holds it except while it waits for the server. Recursive.
    void vergrendel() { slot_.lock(); }
    void ontgrendel() { slot_.unlock(); }
    // With the lock held once: releases it until signaal(), then takes it again.
    void wacht() { wek_.wait(slot_); }
    void signaal() { wek_.notify_all(); }

    // At most one read of the server per `interval` while it is above zero; zero reads at once again.
    void zetBundel(std::chrono::milliseconds interval) { bundelMs_ = int(interval.count()); }
    // Handles now what the server has sent and the interval still holds back, so a recording that ends
    // keeps its last piece; returns once that is done, or after `grens`. Not on the loop's thread.
    void haalIn(std::chrono::milliseconds grens);

    // Of the waits for the server, the number that returned with something to do (for tests).
    long wekkingen() const { return wekkingen_; }

  private:
    static int peil(pollfd* fds, unsigned long aantal, int wachttijd, void* zelf);
    void draai();

    pa_mainloop* lus_ = nullptr;
    std::thread draad_;
    std::recursive_mutex slot_;
    std::condition_variable_any wek_;
    std::atomic<int> bundelMs_{0};
    std::atomic<long> wekkingen_{0};
    bool inhalen_ = false;                               // under the lock
    std::chrono::steady_clock::time_point vorigeRust_{}; // on the loop's thread only
};

} // namespace zegwerk
