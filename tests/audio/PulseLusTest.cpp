// The sound server's loop reads in batches while recording; what it holds back must come out when asked.
#include "PulseLus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pulse/mainloop-api.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

struct Pijp {
    int fd[2] = {-1, -1};
    Pijp() { EXPECT_EQ(::pipe(fd), 0); }
    ~Pijp() {
        ::close(fd[0]);
        ::close(fd[1]);
    }
};

void lees(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* teller) {
    char c;
    if (::read(fd, &c, 1) == 1) ++*static_cast<std::atomic<int>*>(teller);
}

} // namespace

TEST(PulseLus, HaalInHandeltAfWatDeBundelNogVasthoudt) {
    zegwerk::PulseLus lus;
    ASSERT_TRUE(lus.start());
    Pijp pijp;
    std::atomic<int> gelezen{0};
    lus.vergrendel();
    pa_io_event* ev = lus.api()->io_new(lus.api(), pijp.fd[0], PA_IO_EVENT_INPUT, &lees, &gelezen);
    lus.ontgrendel();
    // A long interval: after a read the loop rests, and what arrives meanwhile waits for the next one.
    // (What comes after a quiet while is read at once, so a few bytes may go before one is held.)
    lus.zetBundel(5s);
    int geschreven = 0;
    bool vastgehouden = false;
    for (int poging = 0; poging < 5 && !vastgehouden; ++poging) {
        ASSERT_EQ(::write(pijp.fd[1], "x", 1), 1);
        ++geschreven;
        for (int i = 0; i < 20 && gelezen < geschreven; ++i)
            std::this_thread::sleep_for(5ms);
        vastgehouden = gelezen < geschreven;
    }
    ASSERT_TRUE(vastgehouden) << "the loop read every byte at once";

    const auto begin = std::chrono::steady_clock::now();
    lus.haalIn(2s);
    EXPECT_EQ(gelezen, geschreven);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);

    // Nothing waiting: it returns at once as well.
    const auto tweede = std::chrono::steady_clock::now();
    lus.haalIn(2s);
    EXPECT_LT(std::chrono::steady_clock::now() - tweede, 1s);

    lus.vergrendel();
    lus.api()->io_free(ev);
    lus.ontgrendel();
    lus.zetBundel(0ms);
}
