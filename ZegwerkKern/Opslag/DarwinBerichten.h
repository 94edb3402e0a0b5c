// Notifications between the processes of one user: a name and nothing else. A writer stores a record
// in the shared store and posts its name; a listener rereads the record. Each name is a file in the
// private runtime folder (mappen::runtimeMap()/berichten): posting opens and closes it for writing, and
// listeners see that through inotify. Works without a desktop session or a D-Bus.
#pragma once

#include "Basis/Rauw.h"

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace zegwerk {

enum class DarwinNaam { opdracht, status, resultaat, logboek };
inline constexpr std::array<DarwinNaam, 4> alleDarwinNamen{DarwinNaam::opdracht, DarwinNaam::status,
                                                           DarwinNaam::resultaat, DarwinNaam::logboek};
std::string_view rauw(DarwinNaam n);
template <>
std::optional<DarwinNaam> uitRauw<DarwinNaam>(std::string_view r);

// Listens on behalf of one process; at most one handler per name. Handlers run on the main thread,
// through the `hoofdrij` the owner hands in (the application's event loop, a queue in tests).
class DarwinBerichten {
public:
    using Handler = std::function<void()>;
    // Runs a task later on the main thread; may be called from any thread.
    using Hoofdrij = std::function<void(std::function<void()>)>;

    explicit DarwinBerichten(Hoofdrij hoofdrij);
    ~DarwinBerichten();
    DarwinBerichten(const DarwinBerichten&) = delete;
    DarwinBerichten& operator=(const DarwinBerichten&) = delete;

    // Posts a name to every listener of this user, this process included.
    static void stuur(DarwinNaam naam);

    // Sets the handler of a name, replacing an earlier one.
    void luister(DarwinNaam naam, Handler handler);
    // Drops every handler and stops listening; a handler already handed to the main thread still runs.
    void stopMetLuisteren();

private:
    void registreer();
    void stopWachter();
    void wacht(int inotify, int wekker);
    void ontvang(std::string_view naam);

    Hoofdrij hoofdrij_;

    std::mutex slot_; // guards handlers_ only; never held while calling out
    std::map<DarwinNaam, Handler> handlers_;

    std::mutex registratieSlot_; // guards the watcher below
    int inotify_ = -1;
    int wekker_ = -1;
    std::thread wachter_;
};

} // namespace zegwerk
