#include "linux/SecretServiceSleutelkluis.h"

#include "Basis/Tekst.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <mutex>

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

} // namespace

// A connection to the session bus of our own and the key store's proxy on it, made at the first call and
// again after a call failed. One call at a time goes over it.
struct SecretServiceSleutelkluis::Verbinding {
    std::mutex slot;
    GDBusConnection* bus = nullptr;
    SecretService* dienst = nullptr;

    ~Verbinding() { laatGaan(); }

    void laatGaan() {
        g_clear_object(&dienst);
        g_clear_object(&bus);
    }

    SecretService* proxy(GError** fout) {
        if (bus && g_dbus_connection_is_closed(bus)) laatGaan();
        if (!bus) {
            gchar* adres = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, fout);
            if (!adres) return nullptr;
            // Made this way it does not end the process when the bus goes, as GLib's shared one would.
            bus = g_dbus_connection_new_for_address_sync(
                adres,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, fout);
            g_free(adres);
            if (!bus) return nullptr;
        }
        if (!dienst) {
            // Name, path and interface are libsecret's own, set while it is made.
            dienst = static_cast<SecretService*>(g_initable_new(zegwerk_sleutelbos_get_type(), nullptr, fout,
                                                                "g-connection", bus, "flags",
                                                                SECRET_SERVICE_NONE, nullptr));
        }
        return dienst;
    }

    // Runs `doe` with the proxy. A failure may come from what the proxy holds of a key store or bus that
    // is gone (a closed connection, a session of a key store that was restarted): the call is made once
    // more on a new connection and proxy, and a second failure throws the bus's error code.
    template <class Doe> auto voerUit(Doe&& doe) {
        std::lock_guard vast(slot);
        for (int poging = 0;; ++poging) {
            GError* fout = nullptr;
            SecretService* d = proxy(&fout);
            if (d) {
                auto uit = doe(d, &fout);
                if (!fout) return uit;
            }
            laatGaan();
            if (poging > 0) throw SleutelkluisFout::dienst(statusVan(fout));
            g_clear_error(&fout);
        }
    }
};

SecretServiceSleutelkluis::SecretServiceSleutelkluis() : SecretServiceSleutelkluis(std::string(dienst)) {}

SecretServiceSleutelkluis::SecretServiceSleutelkluis(std::string dienstNaam)
    : dienst_(std::move(dienstNaam)), verbinding_(std::make_unique<Verbinding>()) {}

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
        return verbinding.voerUit([](SecretService* dienst, GError** fout) {
            SecretCollection* verzameling = secret_collection_for_alias_sync(
                dienst, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, fout);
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
    SecretValue* waarde = verbinding_->voerUit([&](SecretService* dienst, GError** fout) {
        return secret_service_lookup_sync(dienst, nullptr, a.tabel, nullptr, fout);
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
        verbinding_->voerUit([&](SecretService* dienst, GError** fout) {
            return secret_service_store_sync(dienst, nullptr, a.tabel, SECRET_COLLECTION_DEFAULT,
                                             labelTekst.c_str(), geheim, nullptr, fout);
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
    verbinding_->voerUit([&](SecretService* dienst, GError** fout) {
        return secret_service_clear_sync(dienst, nullptr, a.tabel, nullptr, fout);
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
