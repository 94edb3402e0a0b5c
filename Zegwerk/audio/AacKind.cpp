#include "AudioSchrijver.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace zegwerk {

int aacKindHoofd() {
    // The parent going away must end this process with an error, not a signal that leaves nothing said.
    ::signal(SIGPIPE, SIG_IGN);
    unsigned char status = 1;
    try {
        auto schrijver = maakM4aSchrijver(1);
        std::vector<float> samples(4096);
        std::size_t rest = 0; // bytes of a sample split over two reads
        for (;;) {
            auto* p = reinterpret_cast<char*>(samples.data());
            ssize_t n = ::read(0, p + rest, samples.size() * sizeof(float) - rest);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw std::runtime_error("lezen mislukt");
            if (n == 0) break;
            const std::size_t bytes = rest + static_cast<std::size_t>(n);
            const int aantal = static_cast<int>(bytes / sizeof(float));
            if (aantal > 0) schrijver->schrijf(samples.data(), aantal);
            rest = bytes % sizeof(float);
            if (rest) std::copy(p + bytes - rest, p + bytes, p);
        }
        schrijver->sluit();
        status = 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zegwerk-aac: %s\n", e.what());
    }
    ::send(0, &status, 1, MSG_NOSIGNAL);
    return status;
}

} // namespace zegwerk
