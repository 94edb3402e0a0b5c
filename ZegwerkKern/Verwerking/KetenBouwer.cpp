#include "Verwerking/KetenBouwer.h"

#include "Basis/Tekst.h"
#include "Verwerking/ChatOpschoner.h"
#include "Verwerking/HerkenningsFout.h"
#include "Verwerking/TranscriptieMotoren.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace zegwerk::KetenBouwer {

namespace {

// White space around a stored secret is never part of it (a value stored by hand often ends in a line
// break); none when nothing else is left.
std::optional<std::string> schoon(std::optional<std::string> geheim) {
    if (!geheim) return std::nullopt;
    std::string s = Sleutelkluis::opgeschoond(*geheim);
    if (s.empty()) return std::nullopt;
    return s;
}

// Whether the value can stand in an HTTP header: no control characters.
bool pastInKopregel(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// Far longer than any token the relay hands out, and no longer than a header line any server takes.
constexpr std::size_t langsteToken = 8 * 1024;

// The store's answer; a store that could not be asked, or stayed locked, is told as such, never as a
// missing secret. A stored token that is no text is an unusable one; a key that is none reads as none.
template <class Vraag>
std::optional<std::string> gevraagd(Vraag&& vraag, std::optional<Aanbieder> aanbieder) {
    try {
        return schoon(vraag());
    } catch (const SleutelkluisFout& f) {
        switch (f.geval()) {
        case SleutelkluisFout::Geval::vergrendeld:
            throw HerkenningsFout::sleutelbosVergrendeld(aanbieder);
        case SleutelkluisFout::Geval::onbruikbaar:
            if (aanbieder) return std::nullopt;
            throw HerkenningsFout(HerkenningsFout::Geval::toegangOnbruikbaar);
        case SleutelkluisFout::Geval::dienst:
        case SleutelkluisFout::Geval::leeg:
            break;
        }
        throw HerkenningsFout::sleutelbosOnbereikbaar(aanbieder);
    }
}

std::string geheim(Motor motor, const Sleutelkluis& kluis) {
    switch (motor) {
    case Motor::openAI:
    case Motor::mistral: {
        const Aanbieder a = motor == Motor::openAI ? Aanbieder::openAI : Aanbieder::mistral;
        auto sleutel = gevraagd([&] { return kluis.vraag(a); }, a);
        if (!sleutel) throw HerkenningsFout::geenSleutel(a);
        // A key no request can carry is a refused key, not a fault of the provider's answer.
        if (!pastInKopregel(*sleutel)) throw HerkenningsFout::api(a, 401);
        return std::move(*sleutel);
    }
    case Motor::zegwerk: {
        auto token = gevraagd([&] { return kluis.vraagToegang(); }, std::nullopt);
        if (!token) throw HerkenningsFout(HerkenningsFout::Geval::geenToegang);
        // Refused before anything is sent: the relay would only be blamed for it.
        if (token->size() > langsteToken || !tekst::isGeldigeUtf8(*token) || !pastInKopregel(*token))
            throw HerkenningsFout(HerkenningsFout::Geval::toegangOnbruikbaar);
        return std::move(*token);
    }
    case Motor::test:
        break;
    }
    return {};
}

std::shared_ptr<const TranscriptieMotor>
motorVoor(Aanbieder a, std::string sleutel, std::shared_ptr<HTTPTransport> transport, std::string eindpunt) {
    if (a == Aanbieder::openAI)
        return std::make_shared<OpenAITranscriptie>(std::move(sleutel), std::move(transport),
                                                    std::move(eindpunt));
    return std::make_shared<MistralTranscriptie>(std::move(sleutel), std::move(transport),
                                                 std::move(eindpunt));
}

} // namespace

ZegwerkKeten maak(const ZegwerkInstellingen& instellingen, const Sleutelkluis& kluis,
                  std::shared_ptr<HTTPTransport> transport, ZegwerkServerTransport::FoutHaak bijServerFout) {
    const Motor motor = instellingen.motor;
    const std::string sleutel = geheim(motor, kluis);

    ZegwerkKeten keten;
    std::optional<ChatOpschoner::Model> model;
    switch (motor) {
    case Motor::openAI:
    case Motor::mistral: {
        const Aanbieder a = motor == Motor::openAI ? Aanbieder::openAI : Aanbieder::mistral;
        keten.transcriptie =
            motorVoor(a, sleutel, transport,
                      a == Aanbieder::openAI ? OpenAITranscriptie::adres() : MistralTranscriptie::adres());
        model = ChatOpschoner::Model::voor(a);
        break;
    }
    case Motor::zegwerk: {
        const Aanbieder a = instellingen.serverAanbieder;
        transport =
            std::make_shared<ZegwerkServerTransport>(std::move(transport), a, std::move(bijServerFout));
        keten.transcriptie = motorVoor(a, sleutel, transport, ZegwerkServer::transcriptieAdres());
        model = ChatOpschoner::Model::viaServer(a);
        break;
    }
    case Motor::test:
        keten.transcriptie = std::make_shared<TestTranscriptie>();
        break;
    }

    if (instellingen.opschonen && model)
        keten.opschoner = std::make_shared<ChatOpschoner>(
            *model, sleutel, transport, instellingen.stijlVoorbeelden, instellingen.opschoonNiveau);
    keten.woorden = instellingen.woorden();
    keten.vervangingen = instellingen.vervangingen;
    keten.spraakopdrachten = instellingen.spraakopdrachten;
    keten.kortDictaatGrens = KortDictaat::grens;
    return keten;
}

namespace {

std::optional<Aanbieder> sleutelVan(Motor motor) {
    if (motor == Motor::openAI) return Aanbieder::openAI;
    if (motor == Motor::mistral) return Aanbieder::mistral;
    return std::nullopt;
}

} // namespace

VoorgelezenKluis::VoorgelezenKluis(std::shared_ptr<Sleutelkluis> kluis, Motor motor,
                                   std::chrono::milliseconds wacht)
    : kluis_(std::move(kluis)), motor_(motor), wacht_(wacht) {
    // The test engine reads nothing.
    if (motor_ == Motor::test) stand_ = Stand::vervallen;
}

void VoorgelezenKluis::leesVooruit() const {
    std::unique_lock vast(slot_);
    if (stand_ != Stand::open) return;
    stand_ = Stand::bezig;
    vast.unlock();
    std::optional<std::string> waarde;
    std::exception_ptr fout;
    try {
        const auto aanbieder = sleutelVan(motor_);
        waarde = aanbieder ? kluis_->vraag(*aanbieder) : kluis_->vraagToegang();
    } catch (const SleutelkluisFout&) {
        fout = std::current_exception();
    } catch (...) {
        // Nothing else is thrown by contract; should it be all the same, the reader asks the store again.
        vast.lock();
        stand_ = Stand::vervallen;
        klaar_.notify_all();
        return;
    }
    vast.lock();
    if (stand_ == Stand::bezig) {
        waarde_ = std::move(waarde);
        fout_ = std::move(fout);
        stand_ = Stand::klaar;
    }
    klaar_.notify_all();
}

std::optional<std::optional<std::string>> VoorgelezenKluis::voorgelezen(bool isHet) const {
    if (!isHet) return std::nullopt;
    leesVooruit();
    std::unique_lock vast(slot_);
    if (!klaar_.wait_for(vast, wacht_, [this] { return stand_ != Stand::bezig; })) {
        // The store keeps the read-ahead longer than any store takes to answer: told as a store that did
        // not answer, to this reader and any after it. Its answer, should it still come, is dropped.
        fout_ = std::make_exception_ptr(SleutelkluisFout::dienst(-1));
        stand_ = Stand::klaar;
    }
    if (stand_ != Stand::klaar) return std::nullopt;
    if (fout_) std::rethrow_exception(fout_);
    return waarde_;
}

void VoorgelezenKluis::vervalt() {
    std::lock_guard vast(slot_);
    stand_ = Stand::vervallen;
    waarde_.reset();
    fout_ = nullptr;
    klaar_.notify_all();
}

std::optional<std::string> VoorgelezenKluis::vraag(Aanbieder aanbieder) const {
    if (auto w = voorgelezen(sleutelVan(motor_) == aanbieder)) return *w;
    return kluis_->vraag(aanbieder);
}

std::optional<std::string> VoorgelezenKluis::vraagToegang() const {
    if (auto w = voorgelezen(motor_ == Motor::zegwerk)) return *w;
    return kluis_->vraagToegang();
}

std::optional<std::string> VoorgelezenKluis::lees(Aanbieder aanbieder) const {
    return geenBijFout([&] { return vraag(aanbieder); });
}

std::optional<std::string> VoorgelezenKluis::leesToegang() const {
    return geenBijFout([&] { return vraagToegang(); });
}

void VoorgelezenKluis::bewaar(std::string_view sleutel, Aanbieder voor) {
    vervalt();
    kluis_->bewaar(sleutel, voor);
}

void VoorgelezenKluis::wis(Aanbieder aanbieder) {
    vervalt();
    kluis_->wis(aanbieder);
}

void VoorgelezenKluis::bewaarToegang(std::string_view token) {
    vervalt();
    kluis_->bewaarToegang(token);
}

void VoorgelezenKluis::wisToegang() {
    vervalt();
    kluis_->wisToegang();
}

} // namespace zegwerk::KetenBouwer
