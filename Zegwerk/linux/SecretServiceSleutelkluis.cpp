#include "linux/SecretServiceSleutelkluis.h"

#include "Basis/Tekst.h"

// The calls by D-Bus path, which tell a locked item from a missing one.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

// The key store's proxy on a connection that we make. libsecret's own proxy sits on GLib's shared
// connection to the session bus; once the bus is lost that connection stays closed for the rest of the run
// (GLib hands out the closed one for as long as anybody holds it), so a key store that came back with the
// bus would never be asked again. libsecret puts its proxy on the shared connection while it is made; this
// type puts it back on the connection it was given.
struct ZegwerkSleutelbos {
    SecretService ouder;
};
struct ZegwerkSleutelbosClass {
    SecretServiceClass ouder;
};
G_DEFINE_TYPE(ZegwerkSleutelbos, zegwerk_sleutelbos, SECRET_TYPE_SERVICE)

namespace {

GObject* maakSleutelbos(GType type, guint aantal, GObjectConstructParam* eigenschappen) {
    GObject* object =
        G_OBJECT_CLASS(zegwerk_sleutelbos_parent_class)->constructor(type, aantal, eigenschappen);
    // Still under construction, so the bus type may be set: none means "the connection given".
    g_object_set(object, "g-bus-type", G_BUS_TYPE_NONE, nullptr);
    return object;
}

} // namespace

static void zegwerk_sleutelbos_class_init(ZegwerkSleutelbosClass* klasse) {
    G_OBJECT_CLASS(klasse)->constructor = maakSleutelbos;
}

static void zegwerk_sleutelbos_init(ZegwerkSleutelbos*) {}

namespace zegwerk {

namespace {

using Klok = std::chrono::steady_clock;

constexpr const char* busNaam = "org.freedesktop.secrets";
constexpr const char* dienstPad = "/org/freedesktop/secrets";
constexpr const char* dienstInterface = "org.freedesktop.Secret.Service";
constexpr const char* promptInterface = "org.freedesktop.Secret.Prompt";

struct Attributen {
    GHashTable* tabel = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    explicit Attributen(const std::map<std::string, std::string>& velden) {
        for (const auto& [k, v] : velden)
            g_hash_table_insert(tabel, g_strdup(k.c_str()), g_strdup(v.c_str()));
    }
    ~Attributen() { g_hash_table_unref(tabel); }
    Attributen(const Attributen&) = delete;
    Attributen& operator=(const Attributen&) = delete;
};

// The Secret Service's error as our status; a failure without an error object still fails.
int32_t statusVan(GError* fout) {
    if (!fout) return -1;
    const int32_t code = fout->code != 0 ? fout->code : -1;
    g_error_free(fout);
    return code;
}

// A store that took the question and gave no answer in time (or ours ran out): asking it again on a new
// connection would only wait as long once more.
bool bleefStil(const GError* fout) {
    if (!fout) return false;
    if (fout->domain == G_IO_ERROR)
        return fout->code == G_IO_ERROR_CANCELLED || fout->code == G_IO_ERROR_TIMED_OUT;
    if (fout->domain == G_DBUS_ERROR)
        return fout->code == G_DBUS_ERROR_NO_REPLY || fout->code == G_DBUS_ERROR_TIMEOUT ||
               fout->code == G_DBUS_ERROR_TIMED_OUT;
    return false;
}

// The time of one question to the store. Its calls must be done by `eind`; time the user spends at an
// unlock prompt moves `eind` on, up to the bound for that. Past `eind` a watcher cancels `stop`, which ends
// the call under way, and every later one at once.
class Termijn {
  public:
    explicit Termijn(const SleutelbosTermijnen& t)
        : eind_(Klok::now() + t.antwoord), bedenktijd_(t.ontgrendelen), wachter_([this] { waak(); }) {}
    ~Termijn() {
        {
            std::lock_guard vast(slot_);
            klaar_ = true;
        }
        sein_.notify_all();
        wachter_.join();
        g_object_unref(stop_);
    }
    Termijn(const Termijn&) = delete;
    Termijn& operator=(const Termijn&) = delete;

    GCancellable* stop() const { return stop_; }
    bool verlopen() const { return g_cancellable_is_cancelled(stop_); }
    Klok::time_point eind() const {
        std::lock_guard vast(slot_);
        return eind_;
    }
    // What is left of the user's time.
    Klok::duration bedenktijd() const {
        std::lock_guard vast(slot_);
        return bedenktijd_;
    }
    // The user took `duur` at a prompt: the calls' clock stood still meanwhile, as far as the user's time
    // goes.
    void gebruikerNam(Klok::duration duur) {
        {
            std::lock_guard vast(slot_);
            duur = std::min(duur, bedenktijd_);
            bedenktijd_ -= duur;
            eind_ += duur;
        }
        sein_.notify_all();
    }
    // While the user answers, the watcher waits.
    void wachtOpGebruiker(bool ja) {
        {
            std::lock_guard vast(slot_);
            bijGebruiker_ = ja;
        }
        sein_.notify_all();
    }

  private:
    void waak() {
        std::unique_lock vast(slot_);
        while (!klaar_) {
            if (bijGebruiker_) {
                sein_.wait(vast);
            } else if (Klok::now() >= eind_) {
                g_cancellable_cancel(stop_);
                return;
            } else {
                sein_.wait_until(vast, eind_);
            }
        }
    }

    mutable std::mutex slot_;
    std::condition_variable sein_;
    Klok::time_point eind_;
    Klok::duration bedenktijd_;
    bool bijGebruiker_ = false;
    bool klaar_ = false;
    GCancellable* stop_ = g_cancellable_new();
    std::thread wachter_; // last: it runs on the members above
};

// What becomes of an unlock prompt, seen from the thread that waits for it.
struct PromptStand {
    bool voltooid = false;
    bool afgewezen = true;
    bool weg = false;              // the store left the bus
    bool promptBeantwoord = false; // the Prompt call has its answer
    GError* fout = nullptr;        // of the Prompt call

    static void bijVoltooid(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                            GVariant* waarden, gpointer stand) {
        auto* s = static_cast<PromptStand*>(stand);
        gboolean afgewezen = TRUE;
        // Anything but (bv) is no answer the user gave.
        if (g_variant_is_of_type(waarden, G_VARIANT_TYPE("(bv)")))
            g_variant_get_child(waarden, 0, "b", &afgewezen);
        s->voltooid = true;
        s->afgewezen = afgewezen;
    }
    static void bijNaamWissel(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                              GVariant*, gpointer stand) {
        static_cast<PromptStand*>(stand)->weg = true;
    }
    static void bijPromptAntwoord(GObject* bron, GAsyncResult* uitkomst, gpointer stand) {
        auto* s = static_cast<PromptStand*>(stand);
        GError* fout = nullptr;
        GVariant* antwoord = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bron), uitkomst, &fout);
        if (antwoord) g_variant_unref(antwoord);
        s->promptBeantwoord = true;
        if (fout && !s->fout && !g_error_matches(fout, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            s->fout = fout;
        else if (fout)
            g_error_free(fout);
    }
};

} // namespace

// A connection to the session bus of our own and the key store's proxy on it, made at the first question
// and again after one failed. One question at a time goes over it; the others wait for their turn.
struct SecretServiceSleutelkluis::Verbinding {
    std::mutex slot;
    std::condition_variable vrij;
    bool bezet = false;
    bool bijGebruiker = false; // the question under way waits for the user at an unlock prompt

    // Only the question whose turn it is touches these.
    GDBusConnection* bus = nullptr;
    SecretService* dienst = nullptr;

    ~Verbinding() { laatGaan(); }

    void laatGaan() {
        g_clear_object(&dienst);
        g_clear_object(&bus);
    }

    // False when the turn did not come before the question's end. While the question under way waits for
    // the user, so does this one, on the user's time: that answer may unlock its item too.
    bool neemBeurt(Termijn& termijn) {
        std::unique_lock vast(slot);
        auto vorige = Klok::now();
        while (bezet) {
            const auto nu = Klok::now();
            if (bijGebruiker) termijn.gebruikerNam(nu - vorige);
            vorige = nu;
            const auto eind = termijn.eind();
            if (nu >= eind) return false;
            vrij.wait_until(vast, std::min(eind, nu + std::chrono::milliseconds(100)));
        }
        bezet = true;
        return true;
    }

    void geefBeurt() {
        {
            std::lock_guard vast(slot);
            bezet = false;
            bijGebruiker = false;
        }
        vrij.notify_one();
    }

    void zetBijGebruiker(bool ja) {
        std::lock_guard vast(slot);
        bijGebruiker = ja;
    }

    SecretService* proxy(GCancellable* stop, GError** fout) {
        if (bus && g_dbus_connection_is_closed(bus)) laatGaan();
        if (!bus) {
            gchar* adres = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, stop, fout);
            if (!adres) return nullptr;
            // Made this way it does not end the process when the bus goes, as GLib's shared one would.
            bus = g_dbus_connection_new_for_address_sync(
                adres,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, stop, fout);
            g_free(adres);
            if (!bus) return nullptr;
        }
        if (!dienst) {
            // Name, path and interface are libsecret's own, set while it is made.
            dienst = static_cast<SecretService*>(g_initable_new(zegwerk_sleutelbos_get_type(), stop, fout,
                                                                "g-connection", bus, "flags",
                                                                SECRET_SERVICE_NONE, nullptr));
        }
        return dienst;
    }

    // Runs `doe` with the proxy within the question's bounds. A failure may come from what the proxy holds
    // of a key store or bus that is gone (a closed connection, a session of a key store that was restarted):
    // the call is made once more on a new connection and proxy, and a second failure throws the bus's error
    // code. A store that did not answer in time is not asked again.
    template <class Doe> auto voerUit(const SleutelbosTermijnen& termijnen, Doe&& doe) {
        Termijn termijn(termijnen);
        if (!neemBeurt(termijn)) throw SleutelkluisFout::dienst(G_IO_ERROR_TIMED_OUT);
        struct Beurt {
            Verbinding& v;
            ~Beurt() { v.geefBeurt(); }
        } beurt{*this};
        for (int poging = 0;; ++poging) {
            GError* fout = nullptr;
            SecretService* d = proxy(termijn.stop(), &fout);
            if (d) {
                auto uit = doe(d, termijn, &fout);
                if (!fout) return uit;
            }
            const bool stil = bleefStil(fout) || termijn.verlopen();
            // A connection whose store did not answer is still good.
            if (!stil) laatGaan();
            if (poging > 0 || stil) throw SleutelkluisFout::dienst(statusVan(fout));
            g_clear_error(&fout);
        }
    }

    enum class Ontgrendeling { open, vergrendeld, mislukt };

    // Asks the store to unlock the item at `pad`. A prompt it shows for that waits for the user, up to
    // what is left of the user's time, and ends at once when the store leaves the bus or the bus goes; one
    // left unanswered is dismissed. `mislukt` sets `fout`.
    Ontgrendeling ontgrendel(const char* pad, Termijn& termijn, GError** fout) {
        // The store's own name on the bus: its prompt's answer comes from it.
        GVariant* antwoord = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus", "GetNameOwner",
                                                         g_variant_new("(s)", busNaam), G_VARIANT_TYPE("(s)"),
                                                         G_DBUS_CALL_FLAGS_NONE, -1, termijn.stop(), fout);
        if (!antwoord) return Ontgrendeling::mislukt;
        gchar* eigenaar = nullptr;
        g_variant_get(antwoord, "(s)", &eigenaar);
        g_variant_unref(antwoord);
        const std::string naam = eigenaar;
        g_free(eigenaar);

        const gchar* paden[] = {pad, nullptr};
        antwoord = g_dbus_connection_call_sync(bus, naam.c_str(), dienstPad, dienstInterface, "Unlock",
                                               g_variant_new("(^ao)", paden), G_VARIANT_TYPE("(aoo)"),
                                               G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, termijn.stop(), fout);
        if (!antwoord) return Ontgrendeling::mislukt;
        gchar** ontgrendeld = nullptr;
        gchar* prompt = nullptr;
        g_variant_get(antwoord, "(^aoo)", &ontgrendeld, &prompt);
        g_variant_unref(antwoord);
        const bool open = ontgrendeld && g_strv_contains(ontgrendeld, pad);
        g_strfreev(ontgrendeld);
        const std::string promptPad = prompt;
        g_free(prompt);
        if (open) return Ontgrendeling::open;
        // Nothing unlocked and nothing to ask the user: the store keeps it locked.
        if (promptPad == "/") return Ontgrendeling::vergrendeld;
        return vraagGebruiker(naam, promptPad, termijn, fout);
    }

    Ontgrendeling vraagGebruiker(const std::string& eigenaar, const std::string& prompt, Termijn& termijn,
                                 GError** fout) {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        PromptStand stand;
        // Subscribed before the prompt is shown, so no answer and no leaving is missed.
        const guint voltooid = g_dbus_connection_signal_subscribe(
            bus, eigenaar.c_str(), promptInterface, "Completed", prompt.c_str(), nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, PromptStand::bijVoltooid, &stand, nullptr);
        guint naamWissel[2];
        const char* namen[2] = {eigenaar.c_str(), busNaam};
        for (int i = 0; i < 2; ++i)
            naamWissel[i] = g_dbus_connection_signal_subscribe(
                bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                "/org/freedesktop/DBus", namen[i], G_DBUS_SIGNAL_FLAGS_NONE, PromptStand::bijNaamWissel,
                &stand, nullptr);
        GCancellable* promptStop = g_cancellable_new();
        g_dbus_connection_call(bus, eigenaar.c_str(), prompt.c_str(), promptInterface, "Prompt",
                               g_variant_new("(s)", ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                               promptStop, PromptStand::bijPromptAntwoord, &stand);
        // Wakes the wait now and then to see whether the bus closed or the time is up.
        GSource* tik = g_timeout_source_new(100);
        g_source_set_callback(
            tik, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
        g_source_attach(tik, context);

        termijn.wachtOpGebruiker(true);
        zetBijGebruiker(true);
        const auto begin = Klok::now();
        const auto tot = begin + termijn.bedenktijd();
        while (!stand.voltooid && !stand.weg && !stand.fout && !g_dbus_connection_is_closed(bus) &&
               Klok::now() < tot && !termijn.verlopen())
            g_main_context_iteration(context, TRUE);
        zetBijGebruiker(false);
        termijn.gebruikerNam(Klok::now() - begin);
        termijn.wachtOpGebruiker(false);

        Ontgrendeling uit = Ontgrendeling::mislukt;
        if (stand.voltooid) {
            uit = stand.afgewezen ? Ontgrendeling::vergrendeld : Ontgrendeling::open;
        } else if (stand.fout) {
            g_propagate_error(fout, stand.fout);
            stand.fout = nullptr;
        } else if (stand.weg || g_dbus_connection_is_closed(bus)) {
            g_set_error(fout, G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED,
                        "the key store left during its prompt");
        } else {
            // Left unanswered: closed, so it does not stay on the screen for a question nobody waits for.
            g_dbus_connection_call(bus, eigenaar.c_str(), prompt.c_str(), promptInterface, "Dismiss", nullptr,
                                   nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
            if (termijn.verlopen())
                g_set_error(fout, G_IO_ERROR, G_IO_ERROR_CANCELLED, "no time left");
            else
                uit = Ontgrendeling::vergrendeld;
        }

        g_dbus_connection_signal_unsubscribe(bus, voltooid);
        for (guint w : naamWissel)
            g_dbus_connection_signal_unsubscribe(bus, w);
        // The Prompt call's answer refers to `stand`: it is awaited, which a cancelled call gives at once.
        g_cancellable_cancel(promptStop);
        while (!stand.promptBeantwoord)
            g_main_context_iteration(context, TRUE);
        if (stand.fout) g_error_free(stand.fout);
        g_source_destroy(tik);
        g_source_unref(tik);
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
        g_object_unref(promptStop);
        return uit;
    }
};

SecretServiceSleutelkluis::SecretServiceSleutelkluis() : SecretServiceSleutelkluis(std::string(dienst)) {}

SecretServiceSleutelkluis::SecretServiceSleutelkluis(std::string dienstNaam, SleutelbosTermijnen termijnen)
    : dienst_(std::move(dienstNaam)), termijnen_(termijnen), verbinding_(std::make_unique<Verbinding>()) {}

SecretServiceSleutelkluis::~SecretServiceSleutelkluis() = default;

std::map<std::string, std::string> SecretServiceSleutelkluis::zoekvraag(std::string_view account,
                                                                        std::string_view dienstNaam) {
    return {{"service", std::string(dienstNaam)}, {"account", std::string(account)}};
}

std::string SecretServiceSleutelkluis::account(Aanbieder aanbieder) {
    return std::string(rauw(aanbieder));
}

std::string SecretServiceSleutelkluis::label(Aanbieder aanbieder) {
    return "Zegwerk: " + std::string(aanbieder::naam(aanbieder)) + " API-sleutel";
}

bool SecretServiceSleutelkluis::beschikbaar() {
    const char* adres = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!adres || !*adres) return false;
    Verbinding verbinding;
    try {
        return verbinding.voerUit(
            SleutelbosTermijnen{}, [](SecretService* dienst, Termijn& t, GError** fout) {
                SecretCollection* verzameling = secret_collection_for_alias_sync(
                    dienst, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, t.stop(), fout);
                const bool ok = verzameling && !secret_collection_get_locked(verzameling);
                if (verzameling) g_object_unref(verzameling);
                return ok;
            });
    } catch (const SleutelkluisFout&) {
        return false;
    }
}

std::optional<std::string> SecretServiceSleutelkluis::vraagAccount(std::string_view account) const {
    Attributen a(zoekvraag(account, dienst_));
    // No schema: items stored by hand (secret-tool) carry only these two attributes and must be found too.
    // The search tells a locked item from none at all, which libsecret's lookup does not: a locked one is
    // unlocked here, at a prompt of bounded wait.
    Verbinding& v = *verbinding_;
    SecretValue* waarde = v.voerUit(termijnen_, [&](SecretService* dienst, Termijn& t, GError** fout) {
        gchar** open = nullptr;
        gchar** dicht = nullptr;
        if (!secret_service_search_for_dbus_paths_sync(dienst, nullptr, a.tabel, t.stop(), &open, &dicht,
                                                       fout))
            return static_cast<SecretValue*>(nullptr);
        std::string pad;
        if (open && open[0]) pad = open[0];
        const std::string opSlot = dicht && dicht[0] ? dicht[0] : "";
        g_strfreev(open);
        g_strfreev(dicht);
        if (pad.empty() && !opSlot.empty()) {
            switch (v.ontgrendel(opSlot.c_str(), t, fout)) {
            case Verbinding::Ontgrendeling::open:
                pad = opSlot;
                break;
            case Verbinding::Ontgrendeling::vergrendeld:
                throw SleutelkluisFout::vergrendeld();
            case Verbinding::Ontgrendeling::mislukt:
                return static_cast<SecretValue*>(nullptr);
            }
        }
        if (pad.empty()) return static_cast<SecretValue*>(nullptr);
        return secret_service_get_secret_for_dbus_path_sync(dienst, pad.c_str(), t.stop(), fout);
    });
    // None without an error: no such item.
    if (!waarde) return std::nullopt;
    gsize lengte = 0;
    const gchar* bytes = secret_value_get(waarde, &lengte);
    std::optional<std::string> uit;
    if (bytes && lengte > 0) {
        std::string tekst(bytes, lengte);
        // Items stored by hand ("echo token | secret-tool store ...") end in a line break that is no
        // part of the secret.
        if (tekst::isGeldigeUtf8(tekst)) {
            tekst = opgeschoond(tekst);
            if (!tekst.empty()) uit = std::move(tekst);
        }
    }
    secret_value_unref(waarde);
    return uit;
}

void SecretServiceSleutelkluis::bewaarAccount(std::string_view waarde, std::string_view account,
                                              std::string_view label) {
    const std::string schoon = opgeschoond(waarde);
    if (schoon.empty()) throw SleutelkluisFout::leeg();
    Attributen a(zoekvraag(account, dienst_));
    // One store call that replaces an item with the same attributes: if it fails, the old item is still
    // there. Deleting first would lose the old key whenever the new one cannot be stored.
    SecretValue* geheim = secret_value_new(schoon.data(), static_cast<gssize>(schoon.size()), "text/plain");
    const std::string labelTekst(label);
    try {
        verbinding_->voerUit(termijnen_, [&](SecretService* dienst, Termijn& t, GError** fout) {
            return secret_service_store_sync(dienst, nullptr, a.tabel, SECRET_COLLECTION_DEFAULT,
                                             labelTekst.c_str(), geheim, t.stop(), fout);
        });
    } catch (...) {
        secret_value_unref(geheim);
        throw;
    }
    secret_value_unref(geheim);
}

void SecretServiceSleutelkluis::wisAccount(std::string_view account) {
    Attributen a(zoekvraag(account, dienst_));
    // False without an error means nothing matched: done as well.
    verbinding_->voerUit(termijnen_, [&](SecretService* dienst, Termijn& t, GError** fout) {
        return secret_service_clear_sync(dienst, nullptr, a.tabel, t.stop(), fout);
    });
}

std::optional<std::string> SecretServiceSleutelkluis::vraag(Aanbieder aanbieder) const {
    return vraagAccount(account(aanbieder));
}

std::optional<std::string> SecretServiceSleutelkluis::vraagToegang() const {
    return vraagAccount(toegangAccount);
}

std::optional<std::string> SecretServiceSleutelkluis::lees(Aanbieder aanbieder) const {
    return geenBijFout([&] { return vraag(aanbieder); });
}

std::optional<std::string> SecretServiceSleutelkluis::leesToegang() const {
    return geenBijFout([&] { return vraagToegang(); });
}

void SecretServiceSleutelkluis::bewaar(std::string_view sleutel, Aanbieder voor) {
    bewaarAccount(sleutel, account(voor), label(voor));
}

void SecretServiceSleutelkluis::wis(Aanbieder aanbieder) {
    wisAccount(account(aanbieder));
}

void SecretServiceSleutelkluis::bewaarToegang(std::string_view token) {
    bewaarAccount(token, toegangAccount, toegangLabel);
}

void SecretServiceSleutelkluis::wisToegang() {
    wisAccount(toegangAccount);
}

} // namespace zegwerk
