/*
 * Sends each info line to journald as one datagram of native-protocol fields, and falls back to
 * syslog when the socket is absent or a send fails.
 */
#include "platform/Journaal.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

namespace zegwerk::app {

namespace {

void veld(std::string& uit, std::string_view naam, std::string_view waarde) {
    if (waarde.find('\n') == std::string_view::npos) {
        uit.append(naam).append("=").append(waarde).append("\n");
        return;
    }
    // A value with a line break goes as name, newline, 64-bit little-endian length, bytes, newline.
    uit.append(naam).append("\n");
    // For "a\nb" the length is 3, written as the byte 03 followed by seven zero bytes.
    uint64_t n = waarde.size();
    for (int i = 0; i < 8; ++i)
        uit.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
    uit.append(waarde).append("\n");
}

} // namespace

Journaal::Journaal(std::string socketPad) : socketPad_(std::move(socketPad)) {
    struct stat st {};
    // The path must be a socket and fit sun_path with its terminating NUL, which naarJournaal
    // copies.
    if (::stat(socketPad_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
        socketPad_.size() < sizeof(sockaddr_un::sun_path))
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) ::openlog(subsystem, LOG_PID, LOG_USER);
}

Journaal::~Journaal() {
    if (fd_ >= 0)
        ::close(fd_);
    else
        ::closelog();
}

bool Journaal::infoAan() const {
    if (fd_ >= 0) return true;
    // setlogmask(0) reads the current mask without changing it.
    return (::setlogmask(0) & LOG_MASK(LOG_INFO)) != 0;
}

std::string Journaal::bericht(std::string_view regel) {
    std::string uit;
    veld(uit, "MESSAGE", regel);
    // 6 is the syslog info level.
    veld(uit, "PRIORITY", "6");
    veld(uit, "SYSLOG_IDENTIFIER", subsystem);
    veld(uit, "ZEGWERK_SUBSYSTEM", subsystem);
    veld(uit, "ZEGWERK_CATEGORY", categorie);
    return uit;
}

bool Journaal::naarJournaal(std::string_view regel) {
    sockaddr_un adres{};
    adres.sun_family = AF_UNIX;
    std::memcpy(adres.sun_path, socketPad_.c_str(), socketPad_.size() + 1);
    std::string b = bericht(regel);
    // Only a datagram sent whole counts; MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
    return ::sendto(fd_, b.data(), b.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&adres),
                    sizeof(adres)) == static_cast<ssize_t>(b.size());
}

void Journaal::info(std::string_view regel) {
    if (fd_ >= 0 && naarJournaal(regel)) return;
    // A string_view need not end in NUL, so it is copied for syslog; "%s" keeps the line from
    // being read as a format.
    std::string s(regel);
    if (fd_ >= 0) ::openlog(subsystem, LOG_PID, LOG_USER);
    ::syslog(LOG_INFO, "[%s] %s", categorie, s.c_str());
}

} // namespace zegwerk::app
