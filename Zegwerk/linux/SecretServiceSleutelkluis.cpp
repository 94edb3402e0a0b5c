#include "linux/SecretServiceSleutelkluis.h"

#include "Basis/Tekst.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <memory>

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

// libsecret goes through GLib's shared connection to the session bus, which by default ends the whole
// process when the bus goes away (a bus that restarts). Without the bus there is no key store until it is
// back, as libsecret connects anew at its next call; the application goes on meanwhile.
void blijfBijVerlies(SecretService* dienst) {
    g_dbus_connection_set_exit_on_close(g_dbus_proxy_get_connection(G_DBUS_PROXY(dienst)), FALSE);
}

// The shared service every call below goes through, made or found, before the call.
void blijfBijVerlies() {
    if (SecretService* dienst = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr)) {
        blijfBijVerlies(dienst);
        g_object_unref(dienst);
    }
}

} // namespace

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
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return false;
    GError* fout = nullptr;
    SecretService* dienst = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &fout);
    if (!dienst) {
        g_clear_error(&fout);
        return false;
    }
    blijfBijVerlies(dienst);
    SecretCollection* verzameling = secret_collection_for_alias_sync(dienst, SECRET_COLLECTION_DEFAULT,
                                                                     SECRET_COLLECTION_NONE, nullptr, &fout);
    g_clear_error(&fout);
    const bool ok = verzameling && !secret_collection_get_locked(verzameling);
    if (verzameling) g_object_unref(verzameling);
    g_object_unref(dienst);
    return ok;
}

std::optional<std::string> SecretServiceSleutelkluis::leesAccount(std::string_view account) const {
    blijfBijVerlies();
    Attributen a(zoekvraag(account, dienst_));
    GError* fout = nullptr;
    // No schema: items stored by hand (secret-tool) carry only these two attributes and must be found too.
    SecretValue* waarde = secret_password_lookupv_binary_sync(nullptr, a.tabel, nullptr, &fout);
    g_clear_error(&fout);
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
    blijfBijVerlies();
    Attributen a(zoekvraag(account, dienst_));
    // One store call that replaces an item with the same attributes: if it fails, the old item is still
    // there. Deleting first would lose the old key whenever the new one cannot be stored.
    SecretValue* geheim = secret_value_new(schoon.data(), static_cast<gssize>(schoon.size()), "text/plain");
    GError* fout = nullptr;
    const std::string labelTekst(label);
    const gboolean ok = secret_password_storev_binary_sync(nullptr, a.tabel, SECRET_COLLECTION_DEFAULT,
                                                           labelTekst.c_str(), geheim, nullptr, &fout);
    secret_value_unref(geheim);
    if (!ok) throw SleutelkluisFout::dienst(statusVan(fout));
    g_clear_error(&fout);
}

void SecretServiceSleutelkluis::wisAccount(std::string_view account) {
    blijfBijVerlies();
    Attributen a(zoekvraag(account, dienst_));
    GError* fout = nullptr;
    // False without an error means nothing matched: done as well.
    if (!secret_password_clearv_sync(nullptr, a.tabel, nullptr, &fout) && fout)
        throw SleutelkluisFout::dienst(statusVan(fout));
    g_clear_error(&fout);
}

std::optional<std::string> SecretServiceSleutelkluis::lees(Aanbieder aanbieder) const {
    return leesAccount(account(aanbieder));
}

void SecretServiceSleutelkluis::bewaar(std::string_view sleutel, Aanbieder voor) {
    bewaarAccount(sleutel, account(voor), label(voor));
}

void SecretServiceSleutelkluis::wis(Aanbieder aanbieder) {
    wisAccount(account(aanbieder));
}

std::optional<std::string> SecretServiceSleutelkluis::leesToegang() const {
    return leesAccount(toegangAccount);
}

void SecretServiceSleutelkluis::bewaarToegang(std::string_view token) {
    bewaarAccount(token, toegangAccount, toegangLabel);
}

void SecretServiceSleutelkluis::wisToegang() {
    wisAccount(toegangAccount);
}

} // namespace zegwerk
