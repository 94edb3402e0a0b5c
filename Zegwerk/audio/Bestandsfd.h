// Small descriptor helpers shared by the recording-file writers.
#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace zegwerk::bestandsfd {

// Writes everything or returns the errno of the failure.
inline int schrijfAlles(int fd, const void* data, std::size_t n) {
    auto* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return 0;
}

// Closes and forgets `fd`; the errno of a failed close, else 0.
inline int sluit(int& fd) {
    if (fd < 0) return 0;
    int r = ::close(fd);
    int fout = (r != 0 && errno != EINTR) ? errno : 0;
    fd = -1;
    return fout;
}

} // namespace zegwerk::bestandsfd
