// Test helpers: a temporary folder, child processes started together, and a stand-in main thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace hulp {

// A whole file's bytes; empty when it cannot be read.
inline std::string leesAlles(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class TijdelijkeMap {
  public:
    TijdelijkeMap() {
        std::string sjabloon = (std::filesystem::temp_directory_path() / "zegwerk-test-XXXXXX").string();
        pad_ = ::mkdtemp(sjabloon.data());
    }
    ~TijdelijkeMap() {
        std::error_code fout;
        std::filesystem::remove_all(pad_, fout);
    }
    const std::filesystem::path& pad() const { return pad_; }

  private:
    std::filesystem::path pad_;
};

// Sets (or, given none, removes) an environment variable for the lifetime of the object.
class Omgeving {
  public:
    Omgeving(const char* naam, const std::optional<std::string>& waarde) : naam_(naam) {
        if (const char* oud = std::getenv(naam)) oud_ = oud;
        if (waarde)
            ::setenv(naam, waarde->c_str(), 1);
        else
            ::unsetenv(naam);
    }
    ~Omgeving() {
        if (oud_)
            ::setenv(naam_, oud_->c_str(), 1);
        else
            ::unsetenv(naam_);
    }

  private:
    const char* naam_;
    std::optional<std::string> oud_;
};

// Child processes that wait for one start signal, so their work overlaps.
class Kinderen {
  public:
    Kinderen() {
        if (::pipe(start_) != 0) start_[0] = start_[1] = -1;
    }
    ~Kinderen() {
        geefStart();
        for (pid_t p : pids_)
            ::waitpid(p, nullptr, 0);
        if (start_[0] >= 0) ::close(start_[0]);
    }

    // `werk` runs in a child after the start signal; the child succeeds when it returns true.
    void start(const std::function<bool()>& werk) {
        pid_t p = ::fork();
        if (p == 0) {
            ::close(start_[1]);
            char c;
            while (::read(start_[0], &c, 1) < 0) {
            }
            bool goed = false;
            try {
                goed = werk();
            } catch (...) {
            }
            ::_exit(goed ? 0 : 1);
        }
        pids_.push_back(p);
    }

    void geefStart() {
        if (start_[1] >= 0) {
            ::close(start_[1]);
            start_[1] = -1;
        }
    }

    // Gives the start signal and waits; true when every child succeeded.
    bool wachtOpAllen() {
        geefStart();
        bool allen = true;
        for (pid_t p : pids_) {
            int status = 0;
            if (::waitpid(p, &status, 0) != p || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                allen = false;
        }
        pids_.clear();
        if (start_[0] >= 0) ::close(start_[0]);
        start_[0] = -1;
        return allen;
    }

  private:
    int start_[2] = {-1, -1};
    std::vector<pid_t> pids_;
};

// Plays the application's main thread: tasks posted from any thread run in voerUit on the caller's thread.
class Hoofdrij {
  public:
    std::function<void(std::function<void()>)> plaatser() {
        return [this](std::function<void()> taak) {
            std::lock_guard lock(slot_);
            taken_.push_back(std::move(taak));
            cv_.notify_all();
        };
    }

    std::size_t wachtend() {
        std::lock_guard lock(slot_);
        return taken_.size();
    }

    // Runs tasks until `klaar` holds or the time is up; true when `klaar` held. The bound is for a busy
    // machine: it costs nothing when the state comes.
    bool voerUitTot(const std::function<bool()>& klaar,
                    std::chrono::milliseconds max = std::chrono::seconds(20)) {
        auto eind = std::chrono::steady_clock::now() + max;
        for (;;) {
            if (klaar()) return true;
            std::function<void()> taak;
            {
                std::unique_lock lock(slot_);
                if (!cv_.wait_until(lock, eind, [&] { return !taken_.empty(); })) return klaar();
                taak = std::move(taken_.front());
                taken_.pop_front();
            }
            taak();
        }
    }

    // Runs whatever arrives during `duur`.
    void voerUitGedurende(std::chrono::milliseconds duur) {
        voerUitTot([] { return false; }, duur);
    }

  private:
    std::mutex slot_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> taken_;
};

} // namespace hulp
