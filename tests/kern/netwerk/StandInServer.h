// Stand-in HTTP servers on 127.0.0.1 for tests that talk to the relay server or a speech provider.
//
// StandInServer: a cpp-httplib server on an ephemeral port. It records every request (method, path,
// headers, body, and the parts of a multipart form) and answers from a script per path: status, body,
// headers, a delay, or a connection dropped halfway through the body. A path without a script gets 404.
//
// RuweLuisteraar: a bare socket on an ephemeral port for what a real HTTP server will not do: keep a
// request's exact bytes (multipart bodies as sent), never answer, close at once, or play a scripted answer
// (dripping, endless, or ended by a reset).
#pragma once

#include "Basis/Tijd.h"
#include "Verwerking/HTTPTransport.h"
#include "Verwerking/HerkenningsFout.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zegwerk {
// Readable failure output: a code, never a body or a header.
inline void PrintTo(UrlFout::Code c, std::ostream* os) {
    *os << naam(c);
}
inline void PrintTo(const HerkenningsFout& f, std::ostream* os) {
    *os << f.code();
}
} // namespace zegwerk

namespace zegwerk::test {

struct OntvangenVerzoek {
    struct Deel {
        std::string naam, bestandsnaam, type, inhoud;
    };
    std::string methode, pad;
    httplib::Headers kopregels; // names compare without regard to case
    std::string inhoud;         // the body; empty for a multipart form, whose parts are in `delen`
    std::vector<Deel> delen;

    std::optional<std::string> kop(const std::string& naam) const {
        auto it = kopregels.find(naam);
        if (it == kopregels.end()) return std::nullopt;
        return it->second;
    }
    // The number of header fields under a name.
    std::size_t aantalKoppen(const std::string& naam) const { return kopregels.count(naam); }
    const Deel* deel(const std::string& naam) const {
        for (const auto& d : delen)
            if (d.naam == naam) return &d;
        return nullptr;
    }
};

struct GeplandAntwoord {
    int status = 200;
    std::string inhoud;
    std::string type = "application/json";
    std::vector<std::pair<std::string, std::string>> kopregels;
    std::chrono::milliseconds vertraging{0}; // before the answer starts
    bool breekAfHalverwege = false;          // send the headers and half the body, then close

    static GeplandAntwoord json(int status, std::string inhoud) {
        GeplandAntwoord a;
        a.status = status;
        a.inhoud = std::move(inhoud);
        return a;
    }
    static GeplandAntwoord tekst(int status, std::string inhoud, std::string type = "text/plain") {
        GeplandAntwoord a;
        a.status = status;
        a.inhoud = std::move(inhoud);
        a.type = std::move(type);
        return a;
    }
    GeplandAntwoord& metKop(std::string naam, std::string waarde) {
        kopregels.emplace_back(std::move(naam), std::move(waarde));
        return *this;
    }
    GeplandAntwoord& na(std::chrono::milliseconds v) {
        vertraging = v;
        return *this;
    }
};

class StandInServer {
  public:
    StandInServer() {
        const auto h = [this](const httplib::Request& req, httplib::Response& res) { behandel(req, res); };
        // Bodies land in buffers sized from Content-Length: grown piecemeal, a recording's upload took
        // the server milliseconds, which a benchmark would count as the client's.
        const auto metInhoud = [this](const httplib::Request& req, httplib::Response& res,
                                      const httplib::ContentReader& lees) {
            std::size_t lengte = 0;
            try {
                lengte = std::min<std::size_t>(std::stoul(req.get_header_value("Content-Length")),
                                               std::size_t{64} << 20);
            } catch (const std::exception&) {
            }
            std::string inhoud;
            std::vector<OntvangenVerzoek::Deel> delen;
            if (req.is_multipart_form_data()) {
                lees(
                    [&](const httplib::MultipartFormData& d) {
                        delen.push_back({d.name, d.filename, d.content_type, {}});
                        if (!d.filename.empty()) delen.back().inhoud.reserve(lengte);
                        return true;
                    },
                    [&](const char* d, size_t n) {
                        delen.back().inhoud.append(d, n);
                        return true;
                    });
                // In order of name, as the library's own form gives them.
                std::stable_sort(delen.begin(), delen.end(),
                                 [](const auto& a, const auto& b) { return a.naam < b.naam; });
            } else {
                inhoud.reserve(lengte);
                lees([&](const char* d, size_t n) {
                    inhoud.append(d, n);
                    return true;
                });
            }
            behandel(req, res, std::move(inhoud), std::move(delen));
        };
        server_.Get(".*", h);
        server_.Post(".*", metInhoud);
        server_.Put(".*", metInhoud);
        server_.Patch(".*", metInhoud);
        server_.Delete(".*", h);
        server_.Options(".*", h);
        poort_ = server_.bind_to_any_port("127.0.0.1");
        draad_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~StandInServer() {
        {
            std::lock_guard lock(slot_);
            stoppen_ = true;
        }
        wekker_.notify_all();
        server_.stop();
        draad_.join();
    }

    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    int poort() const { return poort_; }
    std::string adres(const std::string& pad = "") const {
        return "http://127.0.0.1:" + std::to_string(poort_) + pad;
    }

    // The answer for a path from now on.
    void zet(const std::string& pad, GeplandAntwoord antwoord) { zetReeks(pad, {std::move(antwoord)}); }
    // Answers given in turn; the last one stays for every later request.
    void zetReeks(const std::string& pad, std::vector<GeplandAntwoord> antwoorden) {
        std::lock_guard lock(slot_);
        script_[pad] = std::deque<GeplandAntwoord>(antwoorden.begin(), antwoorden.end());
    }

    // Answers that wait out their delay are given now, and later ones without theirs: a test that has
    // done what it needed meanwhile goes on without betting on the time that took.
    void geefVrij() {
        {
            std::lock_guard lock(slot_);
            vrijgegeven_ = true;
        }
        wekker_.notify_all();
    }

    std::vector<OntvangenVerzoek> verzoeken() const {
        std::lock_guard lock(slot_);
        return verzoeken_;
    }
    std::size_t aantal() const {
        std::lock_guard lock(slot_);
        return verzoeken_.size();
    }

  private:
    void behandel(const httplib::Request& req, httplib::Response& res) { behandel(req, res, req.body, {}); }

    void behandel(const httplib::Request& req, httplib::Response& res, std::string inhoud,
                  std::vector<OntvangenVerzoek::Deel> delen) {
        OntvangenVerzoek v;
        v.methode = req.method;
        v.pad = req.path;
        v.kopregels = req.headers;
        v.inhoud = std::move(inhoud);
        v.delen = std::move(delen);

        GeplandAntwoord a;
        bool gevonden = false;
        {
            std::unique_lock lock(slot_);
            verzoeken_.push_back(std::move(v));
            if (auto it = script_.find(req.path); it != script_.end() && !it->second.empty()) {
                a = it->second.front();
                if (it->second.size() > 1) it->second.pop_front();
                gevonden = true;
            }
            if (a.vertraging.count() > 0)
                wekker_.wait_for(lock, a.vertraging, [this] { return stoppen_ || vrijgegeven_; });
        }
        if (!gevonden) {
            res.status = 404;
            res.set_content(R"({"fout":"onbekend"})", "application/json");
            return;
        }
        res.status = a.status;
        for (const auto& [n, w] : a.kopregels)
            res.set_header(n, w);
        if (a.breekAfHalverwege) {
            auto inhoud = std::make_shared<std::string>(a.inhoud);
            res.set_content_provider(inhoud->size(), a.type,
                                     [inhoud](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0) sink.write(inhoud->data(), inhoud->size() / 2);
                                         return offset == 0 ? true : false;
                                     });
            return;
        }
        if (!a.inhoud.empty() || !a.type.empty()) res.set_content(a.inhoud, a.type);
    }

    httplib::Server server_;
    int poort_ = 0;
    std::thread draad_;
    mutable std::mutex slot_;
    std::condition_variable wekker_;
    bool stoppen_ = false;
    bool vrijgegeven_ = false;
    std::map<std::string, std::deque<GeplandAntwoord>> script_;
    std::vector<OntvangenVerzoek> verzoeken_;
};

class RuweLuisteraar {
  public:
    enum class Gedrag {
        neemOp,        // read one request with its body, keep the bytes, answer 200 with `antwoordInhoud`
        nooitAntwoord, // read, then stay silent until the listener goes away
        sluitMeteen,   // accept and close without a byte
        script,        // read, then play the script
    };

    // The answer as it goes on the wire (status line, headers, body): `bytes`, one at a time with
    // `druppel` between when that is set; then `eindeloos` over and over until the client or the listener
    // goes away; then a reset instead of a clean close when `reset` is set, or, with `blijftStil`, silence
    // on the open connection until the listener goes away.
    struct Script {
        std::string bytes;
        std::chrono::milliseconds druppel{0};
        std::string eindeloos;
        bool reset = false;
        bool blijftStil = false;
    };

    explicit RuweLuisteraar(Script script) : RuweLuisteraar(Gedrag::script, {}, std::move(script)) {}

    explicit RuweLuisteraar(Gedrag gedrag, std::string antwoordInhoud = "{}")
        : RuweLuisteraar(gedrag, std::move(antwoordInhoud), Script{}) {}

    // The script is set before the thread that plays it starts.
    RuweLuisteraar(Gedrag gedrag, std::string antwoordInhoud, Script script)
        : gedrag_(gedrag), antwoordInhoud_(std::move(antwoordInhoud)), script_(std::move(script)) {
        sok_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int ja = 1;
        ::setsockopt(sok_, SOL_SOCKET, SO_REUSEADDR, &ja, sizeof ja);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(sok_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(sok_, 8);
        socklen_t l = sizeof a;
        ::getsockname(sok_, reinterpret_cast<sockaddr*>(&a), &l);
        poort_ = ntohs(a.sin_port);
        draad_ = std::thread([this] { dien(); });
    }

    ~RuweLuisteraar() {
        stoppen_ = true;
        ::shutdown(sok_, SHUT_RDWR);
        ::close(sok_);
        draad_.join();
    }

    RuweLuisteraar(const RuweLuisteraar&) = delete;
    RuweLuisteraar& operator=(const RuweLuisteraar&) = delete;

    int poort() const { return poort_; }
    std::string adres(const std::string& pad = "/") const {
        return "http://127.0.0.1:" + std::to_string(poort_) + pad;
    }

    // The request as received: head (request line and headers) and body, split at the empty line.
    std::string kop() const {
        std::lock_guard lock(slot_);
        return kop_;
    }
    std::string inhoud() const {
        std::lock_guard lock(slot_);
        return inhoud_;
    }

    // A port on 127.0.0.1 on which nothing listens (bound once, then released).
    static int geslotenPoort() {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t l = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
        ::close(s);
        return ntohs(a.sin_port);
    }

  private:
    void dien() {
        std::vector<int> open;
        while (!stoppen_) {
            int c = ::accept(sok_, nullptr, nullptr);
            if (c < 0) break;
            if (gedrag_ == Gedrag::sluitMeteen) {
                ::close(c);
                continue;
            }
            leesVerzoek(c);
            if (gedrag_ == Gedrag::script) {
                if (!speel(c)) open.push_back(c);
            } else if (gedrag_ == Gedrag::neemOp) {
                const std::string antwoord =
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                    std::to_string(antwoordInhoud_.size()) + "\r\nConnection: close\r\n\r\n" +
                    antwoordInhoud_;
                ::send(c, antwoord.data(), antwoord.size(), MSG_NOSIGNAL);
                ::close(c);
            } else {
                open.push_back(c); // silent: keep it open until the listener goes away
            }
        }
        for (int c : open)
            ::close(c);
    }

    // Sends, waiting `druppel` after each piece; false once the client or the listener is gone.
    bool stuur(int c, std::string_view stuk) {
        if (::send(c, stuk.data(), stuk.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(stuk.size()))
            return false;
        const auto tot = std::chrono::steady_clock::now() + script_.druppel;
        while (!stoppen_ && std::chrono::steady_clock::now() < tot)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !stoppen_;
    }

    // False when the connection is to stay open.
    bool speel(int c) {
        bool door = true;
        if (script_.druppel.count() > 0) {
            for (std::size_t i = 0; door && i < script_.bytes.size(); ++i)
                door = stuur(c, std::string_view(script_.bytes).substr(i, 1));
        } else {
            door = stuur(c, script_.bytes);
        }
        while (door && !script_.eindeloos.empty())
            door = stuur(c, script_.eindeloos);
        if (door && script_.blijftStil) return false;
        if (script_.reset) {
            const linger l{1, 0};
            ::setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        ::close(c);
        return true;
    }

    void leesVerzoek(int c) {
        std::string ruw;
        char buf[65536];
        std::size_t eindKop = std::string::npos, lengte = 0;
        for (;;) {
            if (eindKop != std::string::npos && ruw.size() >= eindKop + 4 + lengte) break;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            ruw.append(buf, static_cast<std::size_t>(n));
            if (eindKop == std::string::npos && (eindKop = ruw.find("\r\n\r\n")) != std::string::npos) {
                const std::string kop = ruw.substr(0, eindKop);
                std::string klein = kop;
                for (char& ch : klein)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                if (auto p = klein.find("\r\ncontent-length:"); p != std::string::npos)
                    lengte = std::stoul(kop.substr(p + 17));
            }
        }
        std::lock_guard lock(slot_);
        if (eindKop == std::string::npos) {
            kop_ = ruw;
            return;
        }
        kop_ = ruw.substr(0, eindKop);
        inhoud_ = ruw.substr(eindKop + 4);
    }

    Gedrag gedrag_;
    std::string antwoordInhoud_;
    Script script_;
    int sok_ = -1;
    int poort_ = 0;
    std::atomic<bool> stoppen_{false};
    std::thread draad_;
    mutable std::mutex slot_;
    std::string kop_, inhoud_;
};

// A moment as a limit answer writes it ("2026-05-01T06:00:00Z"), whole seconds in UTC.
inline std::string internetDatum(Datum d) {
    const std::time_t t = static_cast<std::time_t>(d.ms / 1000);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

} // namespace zegwerk::test
