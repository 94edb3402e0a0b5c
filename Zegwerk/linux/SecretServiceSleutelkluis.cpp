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

// An unlock prompt of ours that the store shows. It is never dismissed over the bus: gnome-keyring 42
// aborts when a prompt it shows is dismissed, and one the user answers later still unlocks the store. So
// it is followed until it completes, also between questions, and the next question that finds the item
// locked waits for this prompt rather than raising another.
struct OpenPrompt {
    GDBusConnection* bus;
    std::string eigenaar, pad;
    bool voltooid = false;
    bool afgewezen = true;
    bool weg = false; // the store left the bus
    guint voltooidId = 0;
    guint naamWisselIds[2] = {};

    // Subscribed on the thread-default main context, which must be the connection's own for prompts.
    OpenPrompt(GDBusConnection* b, std::string e, std::string p)
        : bus(b), eigenaar(std::move(e)), pad(std::move(p)) {
        voltooidId = g_dbus_connection_signal_subscribe(bus, eigenaar.c_str(), promptInterface, "Completed",
                                                        pad.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                        bijVoltooid, this, nullptr);
        const char* namen[2] = {eigenaar.c_str(), busNaam};
        for (int i = 0; i < 2; ++i)
            naamWisselIds[i] = g_dbus_connection_signal_subscribe(
                bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                "/org/freedesktop/DBus", namen[i], G_DBUS_SIGNAL_FLAGS_NONE, bijNaamWissel, this, nullptr);
    }
    // GLib calls no callback of a subscription once it is gone, also not one already queued.
    ~OpenPrompt() {
        g_dbus_connection_signal_unsubscribe(bus, voltooidId);
        for (guint id : naamWisselIds)
            g_dbus_connection_signal_unsubscribe(bus, id);
    }
    OpenPrompt(const OpenPrompt&) = delete;
    OpenPrompt& operator=(const OpenPrompt&) = delete;

    bool beantwoord() const { return voltooid || weg; }

    static void bijVoltooid(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                            GVariant* waarden, gpointer prompt) {
        auto* p = static_cast<OpenPrompt*>(prompt);
        gboolean afgewezen = TRUE;
        // Anything but (bv) is no answer the user gave.
        if (g_variant_is_of_type(waarden, G_VARIANT_TYPE("(bv)")))
            g_variant_get_child(waarden, 0, "b", &afgewezen);
        p->voltooid = true;
        p->afgewezen = afgewezen;
    }
    static void bijNaamWissel(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                              GVariant*, gpointer prompt) {
        static_cast<OpenPrompt*>(prompt)->weg = true;
    }
};

// The answer to the Prompt call that shows a prompt, awaited within the question that made it.
struct PromptAanroep {
    bool beantwoord = false;
    GError* fout = nullptr;

    static void bijAntwoord(GObject* bron, GAsyncResult* uitkomst, gpointer aanroep) {
        auto* a = static_cast<PromptAanroep*>(aanroep);
        GError* fout = nullptr;
        GVariant* antwoord = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bron), uitkomst, &fout);
        if (antwoord) g_variant_unref(antwoord);
        a->beantwoord = true;
        if (fout && !a->fout && !g_error_matches(fout, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            a->fout = fout;
        else if (fout)
            g_error_free(fout);
    }
};

// The connection's main context as the thread's default while a question deals with prompts.
class EigenContext {
  public:
    explicit EigenContext(GMainContext* c) : c_(c) { g_main_context_push_thread_default(c_); }
    ~EigenContext() { g_main_context_pop_thread_default(c_); }
    EigenContext(const EigenContext&) = delete;
    EigenContext& operator=(const EigenContext&) = delete;

  private:
    GMainContext* c_;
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
    // Where the signals of our prompts arrive, also while no question runs: the next one reads them.
    GMainContext* context = g_main_context_new();
    std::unique_ptr<OpenPrompt> openPrompt;

    ~Verbinding() {
        laatGaan();
        g_main_context_unref(context);
    }

    // A prompt still shown stays with the store: answered later, it unlocks the store all the same.
    void laatGaan() {
        openPrompt.reset();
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

    // Asks the store to unlock the item at `pad`, or, while a prompt of ours for it is still shown, waits
    // for that one. A prompt waits for the user, up to what is left of the user's time, and ends at once
    // when the store leaves the bus or the bus goes. One left unanswered stays on the screen for the user.
    // `mislukt` sets `fout`.
    Ontgrendeling ontgrendel(const char* pad, Termijn& termijn, GError** fout) {
        EigenContext eigen(context);
        // What became of a prompt left to the user since the last question.
        while (g_main_context_iteration(context, FALSE)) {
        }
        if (openPrompt && openPrompt->beantwoord()) openPrompt.reset();
        if (openPrompt) return wachtOpGebruiker(nullptr, termijn, fout);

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

        // Subscribed before the prompt is shown, so no answer and no leaving is missed.
        openPrompt = std::make_unique<OpenPrompt>(bus, naam, promptPad);
        PromptAanroep aanroep;
        GCancellable* aanroepStop = g_cancellable_new();
        g_dbus_connection_call(bus, naam.c_str(), promptPad.c_str(), promptInterface, "Prompt",
                               g_variant_new("(s)", ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                               aanroepStop, PromptAanroep::bijAntwoord, &aanroep);
        const Ontgrendeling uit = wachtOpGebruiker(&aanroep, termijn, fout);
        // The call's answer refers to `aanroep`: it is awaited, which a cancelled call gives at once.
        g_cancellable_cancel(aanroepStop);
        while (!aanroep.beantwoord)
            g_main_context_iteration(context, TRUE);
        if (aanroep.fout) g_error_free(aanroep.fout);
        g_object_unref(aanroepStop);
        return uit;
    }

    // Waits for `openPrompt` to be answered, and for the answer to `aanroep`'s Prompt call when there is
    // one: a prompt that could not be shown is no prompt to wait for.
    Ontgrendeling wachtOpGebruiker(PromptAanroep* aanroep, Termijn& termijn, GError** fout) {
        // Wakes the wait now and then to see whether the bus closed or the time is up.
        GSource* tik = g_timeout_source_new(100);
        g_source_set_callback(
            tik, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
        g_source_attach(tik, context);

        const OpenPrompt& prompt = *openPrompt;
        auto misluktAanroep = [&] { return aanroep && aanroep->fout; };
        termijn.wachtOpGebruiker(true);
        zetBijGebruiker(true);
        const auto begin = Klok::now();
        const auto tot = begin + termijn.bedenktijd();
        while (!prompt.beantwoord() && !misluktAanroep() && !g_dbus_connection_is_closed(bus) &&
               Klok::now() < tot && !termijn.verlopen())
            g_main_context_iteration(context, TRUE);
        zetBijGebruiker(false);
        termijn.gebruikerNam(Klok::now() - begin);
        termijn.wachtOpGebruiker(false);
        g_source_destroy(tik);
        g_source_unref(tik);

        Ontgrendeling uit = Ontgrendeling::mislukt;
        if (prompt.voltooid) {
            uit = prompt.afgewezen ? Ontgrendeling::vergrendeld : Ontgrendeling::open;
        } else if (misluktAanroep()) {
            g_propagate_error(fout, aanroep->fout);
            aanroep->fout = nullptr;
        } else if (prompt.weg || g_dbus_connection_is_closed(bus)) {
            g_set_error(fout, G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED,
                        "the key store left during its prompt");
        } else {
            // Our time is up, not the prompt: it stays for whoever asks next.
            if (!termijn.verlopen()) return Ontgrendeling::vergrendeld;
            g_set_error(fout, G_IO_ERROR, G_IO_ERROR_CANCELLED, "no time left");
            return Ontgrendeling::mislukt;
        }
        openPrompt.reset();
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
        std::string pad;
        // Searched again after an unlock: a store may say so and keep the item locked all the same.
        for (bool ontgrendeld = false;;) {
            gchar** open = nullptr;
            gchar** dicht = nullptr;
            if (!secret_service_search_for_dbus_paths_sync(dienst, nullptr, a.tabel, t.stop(), &open, &dicht,
                                                           fout))
                return static_cast<SecretValue*>(nullptr);
            if (open && open[0]) pad = open[0];
            const std::string opSlot = dicht && dicht[0] ? dicht[0] : "";
            g_strfreev(open);
            g_strfreev(dicht);
            if (!pad.empty() || opSlot.empty()) break;
            if (ontgrendeld) throw SleutelkluisFout::vergrendeld();
            switch (v.ontgrendel(opSlot.c_str(), t, fout)) {
            case Verbinding::Ontgrendeling::open:
                ontgrendeld = true;
                break;
            case Verbinding::Ontgrendeling::vergrendeld:
                throw SleutelkluisFout::vergrendeld();
            case Verbinding::Ontgrendeling::mislukt:
                return static_cast<SecretValue*>(nullptr);
            }
        }
        if (pad.empty()) return static_cast<SecretValue*>(nullptr);
        SecretValue* geheim =
            secret_service_get_secret_for_dbus_path_sync(dienst, pad.c_str(), t.stop(), fout);
        // Locked again between the search and the read.
        if (*fout && g_error_matches(*fout, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) {
            g_clear_error(fout);
            throw SleutelkluisFout::vergrendeld();
        }
        return geheim;
    });
    // None without an error: no such item.
    if (!waarde) return std::nullopt;
    gsize lengte = 0;
    const gchar* bytes = secret_value_get(waarde, &lengte);
    std::string tekst = bytes ? std::string(bytes, lengte) : std::string();
    secret_value_unref(waarde);
    // There, but no text: the caller tells that apart from no secret (reading it the plain way is none).
    if (!tekst::isGeldigeUtf8(tekst)) throw SleutelkluisFout::onbruikbaar();
    // Items stored by hand ("echo token | secret-tool store ...") end in a line break that is no part of
    // the secret.
    tekst = opgeschoond(tekst);
    if (tekst.empty()) return std::nullopt;
    return tekst;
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
