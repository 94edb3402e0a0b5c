#include "platform/AtspiFocus.h"

#include "platform/Hoofdthread.h"

#include <atspi/atspi.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zegwerk::app {

namespace {

// Owns one reference of a GObject.
template <class T> struct Ref {
    T* p = nullptr;
    explicit Ref(T* q = nullptr) : p(q) {}
    Ref(Ref&& o) noexcept : p(std::exchange(o.p, nullptr)) {}
    Ref& operator=(Ref&& o) noexcept {
        std::swap(p, o.p);
        return *this;
    }
    Ref(const Ref&) = delete;
    ~Ref() {
        if (p) g_object_unref(p);
    }
};

void wis(GError*& fout) {
    if (fout) g_error_free(fout);
    fout = nullptr;
}

GMainContext* eigenContext = nullptr;

bool verbonden() {
    // Once per run: without a bus now there is none later either, and each attempt would warn again.
    static const bool ok = [] {
        if (atspi_init() > 1) return false;
        // The bus's messages are handled on the thread that asks, never by the main loop's GLib
        // context, which would touch the library's state beside that thread.
        eigenContext = g_main_context_new();
        atspi_set_main_context(eigenContext);
        return true;
    }();
    return ok;
}

std::optional<ToegankelijkObject> atspiFocus(int32_t procesId, std::chrono::milliseconds tijdslimiet);

// The one thread that uses the library, with its queue.
struct Draad {
    struct Vraag {
        int32_t procesId;
        std::chrono::milliseconds tijdslimiet;
        std::function<void(std::optional<ToegankelijkObject>)> klaar;
    };
    std::mutex slot;
    std::condition_variable sein;
    std::deque<Vraag> rij;

    void loop() {
        for (;;) {
            Vraag v;
            {
                std::unique_lock lock(slot);
                // Now and then the bus's own messages are handled, so they do not pile up.
                sein.wait_for(lock, std::chrono::seconds(1), [&] { return !rij.empty(); });
                if (rij.empty()) {
                    lock.unlock();
                    verwerkBerichten();
                    continue;
                }
                v = std::move(rij.front());
                rij.pop_front();
            }
            std::optional<ToegankelijkObject> antwoord;
            try {
                antwoord = atspiFocus(v.procesId, v.tijdslimiet);
            } catch (...) {
            }
            verwerkBerichten();
            if (v.klaar) v.klaar(std::move(antwoord));
        }
    }

    static void verwerkBerichten() {
        if (!eigenContext) return;
        for (int i = 0; i < 1000 && g_main_context_iteration(eigenContext, FALSE); ++i) {
        }
    }
};

Draad& draad() {
    // Lives until the process ends; the thread may sit in a call to the bus when it does.
    static Draad* d = [] {
        auto* nieuw = new Draad;
        std::thread([nieuw] { nieuw->loop(); }).detach();
        return nieuw;
    }();
    return *d;
}

struct Zoektocht {
    std::chrono::steady_clock::time_point grens;
    int bezocht = 0;
    static constexpr int maximum = 5000;

    bool opTijd() { return ++bezocht <= maximum && std::chrono::steady_clock::now() < grens; }
};

bool heeft(AtspiAccessible* a, AtspiStateType staat, bool& showing) {
    atspi_accessible_clear_cache(a); // read afresh, not what an earlier event left
    Ref<AtspiStateSet> staten(atspi_accessible_get_state_set(a));
    if (!staten.p) return false;
    showing = atspi_state_set_contains(staten.p, ATSPI_STATE_SHOWING);
    return atspi_state_set_contains(staten.p, staat);
}

// Depth first through what is on screen; the focused object always is.
AtspiAccessible* zoekFocus(AtspiAccessible* wortel, Zoektocht& z) {
    std::vector<std::pair<Ref<AtspiAccessible>, bool>> stapel; // object, is the application itself
    stapel.emplace_back(Ref<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(wortel))), true);
    GError* fout = nullptr;
    while (!stapel.empty() && z.opTijd()) {
        auto [object, isApp] = std::move(stapel.back());
        stapel.pop_back();
        bool showing = false;
        if (!isApp && heeft(object.p, ATSPI_STATE_FOCUSED, showing)) return std::exchange(object.p, nullptr);
        if (!isApp && !showing) continue;
        const int aantal = atspi_accessible_get_child_count(object.p, &fout);
        if (fout) {
            wis(fout);
            continue;
        }
        for (int i = aantal - 1; i >= 0; --i) {
            Ref<AtspiAccessible> kind(atspi_accessible_get_child_at_index(object.p, i, &fout));
            wis(fout);
            if (kind.p) stapel.emplace_back(std::move(kind), false);
        }
    }
    return nullptr;
}

} // namespace

namespace {

void vraag(int32_t procesId, std::chrono::milliseconds tijdslimiet,
           std::function<void(std::optional<ToegankelijkObject>)> klaar) {
    Draad& d = draad();
    {
        std::lock_guard lock(d.slot);
        d.rij.push_back({procesId, tijdslimiet, std::move(klaar)});
    }
    d.sein.notify_one();
}

} // namespace

void atspiFocusLater(int32_t procesId, std::chrono::milliseconds tijdslimiet,
                     std::function<void(std::optional<ToegankelijkObject>)> klaar) {
    // No process: nothing to look for (0 would mean whichever application is active).
    vraag(procesId <= 0 ? -1 : procesId, tijdslimiet, std::move(klaar));
}

void atspiActieveFocusLater(std::chrono::milliseconds tijdslimiet,
                            std::function<void(std::optional<ToegankelijkObject>)> klaar) {
    vraag(0, tijdslimiet, std::move(klaar));
}

namespace {

// Whether one of the application's top-level windows is the active one.
bool heeftActiefVenster(AtspiAccessible* app, Zoektocht& z) {
    GError* fout = nullptr;
    const int aantal = atspi_accessible_get_child_count(app, &fout);
    if (fout) {
        wis(fout);
        return false;
    }
    for (int i = 0; i < aantal && z.opTijd(); ++i) {
        Ref<AtspiAccessible> venster(atspi_accessible_get_child_at_index(app, i, &fout));
        wis(fout);
        bool showing = false;
        if (venster.p && heeft(venster.p, ATSPI_STATE_ACTIVE, showing)) return true;
    }
    return false;
}

// Process id 0: the application with the active window, whichever it is.
std::optional<ToegankelijkObject> atspiFocus(int32_t procesId, std::chrono::milliseconds tijdslimiet) {
    if (procesId < 0 || !verbonden()) return std::nullopt;
    atspi_set_timeout(static_cast<gint>(tijdslimiet.count()), -1);
    Zoektocht z{std::chrono::steady_clock::now() + tijdslimiet};

    Ref<AtspiAccessible> bureaublad(atspi_get_desktop(0));
    if (!bureaublad.p) return std::nullopt;
    // Focus moves all the time, so nothing is taken from the cache, but states are kept in it (and read
    // afresh in `heeft`): without them there, the library refreshes a state set it handed out by asking
    // the program again from inside the program's own state-change event, a call that waits for the
    // connection it is dispatching, forever (a window being activated sends a burst of such events).
    atspi_accessible_set_cache_mask(bureaublad.p, ATSPI_CACHE_STATES);

    GError* fout = nullptr;
    const int apps = atspi_accessible_get_child_count(bureaublad.p, &fout);
    if (fout) {
        wis(fout);
        return std::nullopt;
    }
    // Without a process: first the applications with an active window; a compositor that does not
    // tell its clients they are active leaves only the focused object to go by.
    const int rondes = procesId ? 1 : 2;
    for (int ronde = 0; ronde < rondes; ++ronde) {
        for (int i = 0; i < apps && z.opTijd(); ++i) {
            Ref<AtspiAccessible> app(atspi_accessible_get_child_at_index(bureaublad.p, i, &fout));
            wis(fout);
            if (!app.p) continue;
            const guint pid = atspi_accessible_get_process_id(app.p, &fout);
            if (fout) {
                wis(fout);
                continue;
            }
            if (procesId && pid != static_cast<guint>(procesId)) continue;
            if (!procesId &&
                (pid == static_cast<guint>(::getpid()) || (ronde == 0 && !heeftActiefVenster(app.p, z))))
                continue;
            Ref<AtspiAccessible> gevonden(zoekFocus(app.p, z));
            if (!gevonden.p) continue;
            ::AtspiObject* o = ATSPI_OBJECT(gevonden.p);
            if (!o->path || !o->app || !o->app->bus_name) continue;
            std::string naam;
            if (gchar* n = atspi_accessible_get_name(app.p, &fout)) {
                naam = n;
                g_free(n);
            }
            wis(fout);
            return ToegankelijkObject{o->app->bus_name, o->path, static_cast<int32_t>(pid), std::move(naam)};
        }
    }
    return std::nullopt;
}

} // namespace

void atspiVeldLater(int32_t procesId, std::chrono::milliseconds tijdslimiet, std::weak_ptr<void> levend,
                    std::function<void(std::optional<FocusVeld>)> klaar) {
    atspiFocusLater(procesId, tijdslimiet,
                    [levend, klaar = std::move(klaar)](std::optional<ToegankelijkObject> object) mutable {
                        std::optional<FocusVeld> veld;
                        if (object) veld = FocusVeld{.venster = 0, .bus = object->bus, .pad = object->pad};
                        geefAanHoofdthread(levend, std::move(klaar), std::move(veld));
                    });
}

} // namespace zegwerk::app
