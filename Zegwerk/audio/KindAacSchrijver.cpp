#include "AudioFout.h"
#include "AudioSchrijver.h"
#include "Bestandsfd.h"
#include "M4a.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/sockios.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace zegwerk {

namespace {

// How long the child may take to take in samples (the sound thread waits), and to finish the file once
// all are sent (the main thread waits; it takes a few milliseconds). A loaded machine can keep the child
// from its work for longer: while it shows signs of work it gets more time, up to a limit for the main
// thread, and one that is still starting up gets that too.
constexpr int innameMs = 3000;
constexpr auto stilMax = std::chrono::milliseconds(2000);
constexpr auto opstartMax = std::chrono::milliseconds(5000);
constexpr auto afrondMax = std::chrono::milliseconds(6000);

[[noreturn]] void faal(const std::string& wat) {
    throw AudioSysteemFout("Audiobestand schrijven mislukt: " + wat);
}

// Failures to start the program that another try cannot mend: it is not there, or not a program.
bool ontbreekt(int fout) {
    return fout == ENOENT || fout == EACCES || fout == ENOEXEC || fout == ENOTDIR || fout == ELOOP ||
           fout == ELIBBAD || fout == ENAMETOOLONG;
}

// A second, readable descriptor of the file `fd` is open on, to check what the child wrote; -1 when
// there is none to be had.
int leesbareKopie(int fd) {
    const int vlaggen = ::fcntl(fd, F_GETFL);
    if (vlaggen >= 0 && (vlaggen & O_ACCMODE) == O_RDWR) return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    return ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
}

// The descriptor itself, or a copy numbered 3 or higher in its place.
int bovenStandaard(int fd) {
    if (fd > 2) return fd;
    const int kopie = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (kopie < 0) return fd;
    ::close(fd);
    return kopie;
}

// Reaps the child without holding up the caller; it has ended or been killed already in the usual case.
void ruimKindOp(pid_t pid) {
    if (pid <= 0) return;
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

class KindAacSchrijver final : public AudioSchrijver {
  public:
    KindAacSchrijver(int fd, const std::string& programma) {
        if (programma.empty()) {
            bestandsfd::sluit(fd);
            throw OntbrekendHulpprogramma("Audiobestand schrijven mislukt: het hulpprogramma zegwerk-aac "
                                          "ontbreekt");
        }
        int paar[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, paar) != 0) {
            const int fout = errno;
            bestandsfd::sluit(fd);
            faal(std::strerror(fout));
        }
        sok_ = paar[0];
        int kind = paar[1];
        // Both above 2: a program started with its standard descriptors closed could otherwise hand out
        // 0 or 1 here, and the child's own 0 and 1 would be set from the wrong one.
        kind = bovenStandaard(kind);
        fd = bovenStandaard(fd);
        lees_ = leesbareKopie(fd);
        // Room for a few seconds of samples, so the child's start never holds up the sound thread.
        const int ruimte = 1 << 20;
        ::setsockopt(sok_, SOL_SOCKET, SO_SNDBUF, &ruimte, sizeof ruimte);
        posix_spawn_file_actions_t acties;
        posix_spawn_file_actions_init(&acties);
        posix_spawn_file_actions_adddup2(&acties, kind, 0);
        posix_spawn_file_actions_adddup2(&acties, fd, 1);
        posix_spawn_file_actions_addclosefrom_np(&acties, 3);
        char* argv[] = {const_cast<char*>("zegwerk-aac"), nullptr};
        const int r = ::posix_spawn(&pid_, programma.c_str(), &acties, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&acties);
        bestandsfd::sluit(kind);
        bestandsfd::sluit(fd);
        if (r != 0) {
            pid_ = -1;
            bestandsfd::sluit(sok_);
            bestandsfd::sluit(lees_);
            const std::string wat = "zegwerk-aac start niet (" + std::string(std::strerror(r)) + ")";
            if (ontbreekt(r)) throw OntbrekendHulpprogramma("Audiobestand schrijven mislukt: " + wat);
            faal(wat);
        }
        wachtrij_.reserve(2 * batch); // no allocation on the sound thread after this
    }

    ~KindAacSchrijver() override {
        stop();
        bestandsfd::sluit(lees_);
    }

    void schrijf(const float* samples, int aantal) override {
        if (sok_ < 0) faal("het bestand is al gesloten");
        // Sent in batches: the child then wakes a few times a second, not for every piece of sound.
        wachtrij_.insert(wachtrij_.end(), samples, samples + aantal);
        if (wachtrij_.size() >= batch) stuurWachtrij();
    }

    void spoel() override {
        if (sok_ >= 0) stuurWachtrij();
    }

    void sluit() override {
        if (sok_ < 0) faal("het bestand is al gesloten");
        stuurWachtrij();
        ::shutdown(sok_, SHUT_WR);
        // The child answers one byte once the file is complete and closed; its exit is reaped aside.
        unsigned char status = 1;
        const bool antwoord = wachtOpAntwoord(status);
        stop();
        if (!antwoord) faal("zegwerk-aac maakte het bestand niet af");
        if (status != 0) faal("zegwerk-aac meldt een fout");
        // A child that says it is done proves nothing about the file: only a whole m4a is a recording.
        const bool heel = lees_ < 0 || isVolledigeM4a(lees_);
        bestandsfd::sluit(lees_);
        if (!heel) faal("zegwerk-aac maakte geen volledig m4a-bestand");
    }

  private:
    static constexpr std::size_t batch = 3200; // 0.2 s at 16 kHz
    using Klok = std::chrono::steady_clock;

    // Signs of work: fewer bytes waiting for it on the socket, or a longer file.
    std::pair<long, long> voortgang() const {
        int wachtend = -1;
        if (::ioctl(sok_, SIOCOUTQ, &wachtend) != 0) wachtend = -1;
        struct stat st {};
        const long grootte = lees_ >= 0 && ::fstat(lees_, &st) == 0 ? static_cast<long>(st.st_size) : -1;
        return {wachtend, grootte};
    }

    bool wachtOpAntwoord(unsigned char& status) {
        const auto begin = Klok::now();
        const auto uiterst = begin + afrondMax;
        auto stilTot = std::max(begin + stilMax, gestart_ + opstartMax);
        auto vorige = voortgang();
        for (;;) {
            const auto nu = Klok::now();
            const auto tot = std::min(stilTot, uiterst);
            if (nu >= tot) return false;
            const auto over = std::chrono::duration_cast<std::chrono::milliseconds>(tot - nu).count();
            pollfd pfd{sok_, POLLIN, 0};
            const int r = ::poll(&pfd, 1, static_cast<int>(std::min<long long>(over + 1, 100)));
            if (r < 0 && errno != EINTR) return false;
            if (r > 0) return ::recv(sok_, &status, 1, 0) == 1;
            const auto nieuw = voortgang();
            if (nieuw != vorige) stilTot = std::max(stilTot, Klok::now() + stilMax);
            vorige = nieuw;
        }
    }

    void stuurWachtrij() {
        auto* p = reinterpret_cast<const char*>(wachtrij_.data());
        std::size_t n = wachtrij_.size() * sizeof(float);
        while (n > 0) {
            ssize_t w = ::send(sok_, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd pfd{sok_, POLLOUT, 0};
                if (::poll(&pfd, 1, innameMs) <= 0) faal("zegwerk-aac neemt geen audio meer aan");
                continue;
            }
            if (w < 0) faal("zegwerk-aac is gestopt (" + std::string(std::strerror(errno)) + ")");
            p += w;
            n -= static_cast<std::size_t>(w);
        }
        wachtrij_.clear();
    }

    void stop() {
        bestandsfd::sluit(sok_);
        if (pid_ > 0) {
            // A child that has not finished by now has nothing left to give.
            if (::waitpid(pid_, nullptr, WNOHANG) != pid_) {
                ::kill(pid_, SIGTERM);
                ruimKindOp(pid_);
            }
            pid_ = -1;
        }
    }

    int sok_ = -1;
    int lees_ = -1; // the file, to check at the end
    Klok::time_point gestart_ = Klok::now();
    pid_t pid_ = -1;
    std::vector<float> wachtrij_;
};

} // namespace

std::unique_ptr<AudioSchrijver> maakM4aSchrijverInKind(int fd, const std::string& programma) {
    return std::make_unique<KindAacSchrijver>(fd, programma);
}

std::string aacProgramma() {
    std::error_code fout;
    const std::filesystem::path eigen = std::filesystem::read_symlink("/proc/self/exe", fout);
    if (fout) return {};
    for (const std::filesystem::path& p :
         {eigen.parent_path() / "zegwerk-aac",
          eigen.parent_path() / ".." / "libexec" / "zegwerk" / "zegwerk-aac"})
        if (::access(p.c_str(), X_OK) == 0) return p.lexically_normal().string();
    return {};
}

} // namespace zegwerk
