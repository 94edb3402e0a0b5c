#include "Verwerking/ZegwerkGegevens.h"

#include "Verwerking/HerkenningsFout.h"
#include "Verwerking/ZegwerkLimiet.h"
#include "Verwerking/ZegwerkServer.h"

#include <utility>

namespace zegwerk::ZegwerkGegevens {

HTTPVerzoek verzoek(std::string_view token) {
    HTTPVerzoek v;
    v.methode = "DELETE";
    v.adres = ZegwerkServer::gegevensAdres();
    v.tijdslimiet = timeout;
    v.kopregels.zet("Authorization", "Bearer " + std::string(token));
    return v;
}

void verwijder(std::string_view token, HTTPTransport& transport, std::stop_token stop) {
    HTTPResultaat r;
    try {
        r = transport.verstuur(verzoek(token), std::move(stop));
    } catch (const UrlFout& f) {
        // Only the relay answers here, so a broken or slow answer is the relay's.
        if (auto fout = ZegwerkServer::fout(f, Aanbieder::openAI)) throw *fout;
        throw HerkenningsFout::van(f, Aanbieder::openAI);
    } catch (...) {
        throw HerkenningsFout::van(std::current_exception(), Aanbieder::openAI);
    }

    const int64_t status = r.antwoord.status;
    switch (status) {
    case 204:
        return;
    case 401:
        // A token the relay does not know has nothing left to erase.
        if (ZegwerkServer::foutCode(r.inhoud) == "toegang-onbekend") return;
        throw HerkenningsFout::serverFout(401);
    case 429:
        throw HerkenningsFout::limietBereikt(ZegwerkLimiet::vanAntwoord(r.inhoud, r.antwoord, Datum::nu()));
    default:
        throw HerkenningsFout::serverFout(status);
    }
}

} // namespace zegwerk::ZegwerkGegevens
