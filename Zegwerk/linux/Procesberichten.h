// Notifications between the processes of one user: a name and nothing else. A writer stores a record
// in the shared store and posts its name; a listener rereads the record. Each name is a file in the
// private runtime folder (mappen::runtimeMap()/berichten): posting opens and closes it for writing, and
// listeners see that through inotify. Works without a desktop session or a D-Bus.
#pragma once

#include "Opslag/BerichtNaam.h"

#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

namespace zegwerk {

// Listens on behalf of one process; at most one handler per name. Handlers run on the main thread,
// through the `hoofdrij` the owner hands in (the application's event loop, a queue in tests).
class Procesberichten {
  public:
    using Handler = std::function<void()>;
    // Runs a task later on the main thread; may be called from any thread.
    using Hoofdrij = std::function<void(std::function<void()>)>;

    explicit Procesberichten(Hoofdrij hoofdrij);
    ~Procesberichten();
    Procesberichten(const Procesberichten&) = delete;
    Procesberichten& operator=(const Procesberichten&) = delete;

    // Posts a name to every listener of this user, this process included.
    static void stuur(BerichtNaam naam);

    // Sets the handler of a name, replacing an earlier one.
    void luister(BerichtNaam naam, Handler handler);
    // Drops every handler and stops listening; a handler already handed to the main thread still runs.
    void stopMetLuisteren();

  private:
    void registreer();
    void stopWachter();
    void wacht(int inotify, int wekker);
    void ontvang(std::string_view naam);

    Hoofdrij hoofdrij_;

    std::mutex slot_; // guards handlers_ only; never held while calling out
    std::map<BerichtNaam, Handler> handlers_;

    std::mutex registratieSlot_; // guards the watcher below
    int inotify_ = -1;
    int wekker_ = -1;
    std::thread wachter_;
};

} // namespace zegwerk
