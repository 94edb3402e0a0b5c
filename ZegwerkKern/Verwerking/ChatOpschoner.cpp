/*
 * Builds clean-up requests for a chat-completion model and reads back its answer. Model picks the
 * target: fixed OpenAI and Mistral settings, or copies of them that go to the relay's clean-up
 * address instead. verzoek fills the system and user messages and passes them to chatVerzoek,
 * which adds the model's settings, the provider's token-limit field and the bearer header, then
 * serialises Body. schoonOpMetDetails sends the request through HerkenningsFout::verstuur, takes
 * the text through antwoordTekst, and adds the reported service tier and processing time.
 */
#include "Verwerking/ChatOpschoner.h"

#include "Basis/JsonHulp.h"
#include "Verwerking/Aanbieders.h"
#include "Verwerking/HerkenningsFout.h"
#include "Verwerking/Opschonen.h"
#include "Verwerking/ZegwerkServer.h"

#include <charconv>
#include <utility>

namespace zegwerk {

namespace {

// Every setting of the direct model is kept and only the address changes, so both routes ask for
// the same model, temperature and tier.
ChatOpschoner::Model viaRelay(const ChatOpschoner::Model& direct) {
    ChatOpschoner::Model m = direct;
    m.adres = ZegwerkServer::opschoonAdres();
    return m;
}

// A header value as a number: the whole text, no white space, no locale.
std::optional<double> alsGetal(std::string_view s) {
    // from_chars takes a leading minus but not a plus.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        // After the plus is stripped, from_chars would take a following minus, so "+-5" is refused
        // here while "+5" reads as 5.
        if (!s.empty() && s.front() == '-') return std::nullopt;
    }
    double d = 0;
    const auto [eind, fout] = std::from_chars(s.data(), s.data() + s.size(), d);
    // A partial parse counts as no number: for "12ms" from_chars stops at 'm', so eind falls short
    // of the end. An empty string fails as well.
    if (fout != std::errc{} || eind != s.data() + s.size()) return std::nullopt;
    return d;
}

// An optional string field: absent or null is none; any other type makes the record unreadable.
bool leesOptioneleTekst(const Json& obj, std::string_view sleutel, std::optional<std::string>& uit) {
    const Json* v = json::veld(obj, sleutel);
    if (!v) return true;
    // Returns false when the field is present but leesTekst yields nothing; callers then treat the
    // whole record as unreadable.
    uit = json::leesTekst(*v);
    return uit.has_value();
}

// The two fields taken from one element of "choices"; a field that is absent stays empty.
struct Keuze {
    std::optional<std::string> content;
    std::optional<std::string> finishReason;
};

// All choices must read, as the answer is one record; only the first is used.
std::optional<std::vector<Keuze>> leesKeuzes(std::string_view inhoud) {
    const std::optional<Json> j = json::ontleed(inhoud);
    // Text that is not JSON, is not an object, or has no "choices" field makes the whole answer
    // unreadable.
    if (!j || !j->is_object()) return std::nullopt;
    const Json* choices = json::veld(*j, "choices");
    if (!choices) return std::nullopt;
    // A choice without a message object, or with a content or finish_reason that does not read as
    // text, fails its element.
    return json::leesLijst<Keuze>(*choices, [](const Json& c) -> std::optional<Keuze> {
        const Json* message = json::veld(c, "message");
        if (!message || !message->is_object()) return std::nullopt;
        Keuze k;
        if (!leesOptioneleTekst(*message, "content", k.content)) return std::nullopt;
        if (!leesOptioneleTekst(c, "finish_reason", k.finishReason)) return std::nullopt;
        return k;
    });
}

std::optional<std::string> leesVerwerking(std::string_view inhoud) {
    const std::optional<Json> j = json::ontleed(inhoud);
    if (!j || !j->is_object()) return std::nullopt;
    std::optional<std::string> tier;
    // A missing service_tier and one that is not a string both end up as none, so the caller
    // cannot tell them apart.
    if (!leesOptioneleTekst(*j, "service_tier", tier)) return std::nullopt;
    return tier;
}

} // namespace

// Targets

const ChatOpschoner::Model& ChatOpschoner::Model::openAI() {
    // Built once, on the first call, and returned by reference. OpenAI gets no temperature but
    // asks for the "fast" tier.
    static const Model m{Aanbieder::openAI, aanbieder::adres(Aanbieder::openAI, "/v1/chat/completions"),
                         "gpt-6-luna", std::nullopt, "fast"};
    return m;
}

const ChatOpschoner::Model& ChatOpschoner::Model::mistral() {
    // Mistral gets a fixed temperature of 0.2 and no tier, so its body has "temperature" but no
    // "service_tier".
    static const Model m{Aanbieder::mistral, aanbieder::adres(Aanbieder::mistral, "/v1/chat/completions"),
                         "mistral-small-2603", 0.2, std::nullopt};
    return m;
}

const ChatOpschoner::Model& ChatOpschoner::Model::zegwerk() {
    static const Model m = viaRelay(openAI());
    return m;
}

const ChatOpschoner::Model& ChatOpschoner::Model::zegwerkMistral() {
    static const Model m = viaRelay(mistral());
    return m;
}

const ChatOpschoner::Model& ChatOpschoner::Model::voor(Aanbieder a) {
    // Any provider other than openAI maps to Mistral.
    return a == Aanbieder::openAI ? openAI() : mistral();
}

const ChatOpschoner::Model& ChatOpschoner::Model::viaServer(Aanbieder a) {
    return a == Aanbieder::openAI ? zegwerk() : zegwerkMistral();
}

// Body

std::string ChatOpschoner::Body::json() const {
    // nlohmann::json keeps object keys sorted, which is the order the body is sent in.
    nlohmann::json j = nlohmann::json::object();
    j["model"] = model;
    nlohmann::json lijst = nlohmann::json::array();
    for (const Bericht& b : messages)
        lijst.push_back({{"role", b.role}, {"content", b.content}});
    j["messages"] = std::move(lijst);
    // reasoning_effort is always written; the optional fields appear only when they are set.
    j["reasoning_effort"] = reasoning_effort;
    if (temperature) j["temperature"] = *temperature;
    if (service_tier) j["service_tier"] = *service_tier;
    if (max_completion_tokens) j["max_completion_tokens"] = *max_completion_tokens;
    if (max_tokens) j["max_tokens"] = *max_tokens;
    // Compact output (indent -1) with non-ASCII kept as is; invalid UTF-8 is replaced instead of
    // making dump throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Cleaner

ChatOpschoner::ChatOpschoner(Model model, std::string sleutel, std::shared_ptr<HTTPTransport> transport,
                             std::vector<std::string> voorbeelden, Opschoonniveau niveau)
    : model_(std::move(model)), voorbeelden_(std::move(voorbeelden)), niveau_(niveau),
      sleutel_(std::move(sleutel)), transport_(std::move(transport)) {}

std::shared_ptr<const Opschoner> ChatOpschoner::opNiveau(Opschoonniveau niveau) const {
    // A new cleaner with the same model, key, shared transport and examples; only the level
    // differs.
    return std::make_shared<ChatOpschoner>(model_, sleutel_, transport_, voorbeelden_, niveau);
}

HTTPVerzoek ChatOpschoner::verzoek(std::string_view tekst, const std::vector<std::string>& woorden,
                                   Stijl stijl, std::optional<bool> spraakopdrachten,
                                   const std::vector<std::string>& voorbeelden, Opschoonniveau niveau,
                                   const Model& model, std::string_view sleutel) {
    const int64_t grens = Opschoning::maximumTokens(tekst);
    // Example: with no explicit value, style letterlijk gives false and any other style gives
    // true; an explicit value always wins.
    const bool opdrachten = spraakopdrachten.value_or(stijl != Stijl::letterlijk);

    Body body;
    body.messages = {
        {"system", Opschoonprompt::systeemBericht(woorden, stijl, opdrachten, voorbeelden, niveau)},
        {"user", Opschoonprompt::gebruikersBericht(tekst)},
    };
    return chatVerzoek(std::move(body), grens, model, sleutel);
}

HTTPVerzoek ChatOpschoner::chatVerzoek(Body body, int64_t maxTokens, const Model& model,
                                       std::string_view sleutel) {
    body.model = model.naam;
    body.reasoning_effort = "none";
    body.temperature = model.temperatuur;
    body.service_tier = model.verwerking;
    // Exactly one token-limit field is set: OpenAI reads max_completion_tokens, every other
    // provider max_tokens. The unset one stays out of the JSON.
    if (model.aanbieder == Aanbieder::openAI)
        body.max_completion_tokens = maxTokens;
    else
        body.max_tokens = maxTokens;

    HTTPVerzoek v;
    v.methode = "POST";
    v.adres = model.adres;
    v.tijdslimiet = timeout;
    v.kopregels.zet("Authorization", "Bearer " + std::string(sleutel));
    v.kopregels.zet("Content-Type", "application/json");
    // Invalid UTF-8 in a text comes out as U+FFFD, so a body is always sent.
    v.inhoud = body.json();
    return v;
}

OpschoonAntwoord ChatOpschoner::schoonOpMetDetails(const std::string& tekst,
                                                   const std::vector<std::string>& woorden, Stijl stijl,
                                                   bool spraakopdrachten, std::stop_token stop) const {
    const HTTPVerzoek v =
        verzoek(tekst, woorden, stijl, spraakopdrachten, voorbeelden_, niveau_, model_, sleutel_);
    const HTTPResultaat r = HerkenningsFout::verstuur(v, *transport_, model_.aanbieder, std::move(stop));

    OpschoonAntwoord antwoord;
    antwoord.tekst = HerkenningsFout::leesAntwoord(
        r, [&](std::string_view inhoud) { return antwoordTekst(inhoud, model_.aanbieder); });
    // The tier is read from the raw body, independently of the text.
    antwoord.verwerking = leesVerwerking(r.inhoud);
    if (auto ms = r.antwoord.kopregels.waarde("openai-processing-ms"))
        if (auto getal = alsGetal(*ms)) antwoord.dienstTijd = *getal / 1000;
    return antwoord;
}

std::string ChatOpschoner::schoonOp(const std::string& tekst, const std::vector<std::string>& woorden,
                                    Stijl stijl, bool spraakopdrachten, std::stop_token stop) const {
    return schoonOpMetDetails(tekst, woorden, stijl, spraakopdrachten, std::move(stop)).tekst;
}

std::string ChatOpschoner::antwoordTekst(std::string_view inhoud, Aanbieder aanbieder) {
    const std::optional<std::vector<Keuze>> keuzes = leesKeuzes(inhoud);
    // Unreadable choices and an empty list both count as an invalid answer from this provider.
    if (!keuzes || keuzes->empty()) throw HerkenningsFout::ongeldigAntwoord(aanbieder);
    const Keuze& eerste = keuzes->front();
    // Content that is absent or not a string also makes the answer invalid.
    if (!eerste.content) throw HerkenningsFout::ongeldigAntwoord(aanbieder);
    // Cut off at the token limit: the text may look whole but is not.
    if (eerste.finishReason == "length") throw HerkenningsFout::ongeldigAntwoord(aanbieder);
    return Opschoning::ontdaan(*eerste.content);
}

} // namespace zegwerk
