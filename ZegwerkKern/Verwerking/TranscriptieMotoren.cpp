#include "Verwerking/TranscriptieMotoren.h"

#include "Basis/JsonHulp.h"
#include "Basis/Lokalisatie.h"
#include "Basis/Tekst.h"
#include "Basis/Uuid.h"
#include "Opslag/Woordenlijst.h"
#include "Verwerking/Aanbieders.h"
#include "Verwerking/HerkenningsFout.h"
#include "Verwerking/Multipart.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zegwerk {

namespace {

// None when the file cannot be read; why does not matter to the caller. Read whole, at its size:
// the recording is on the way from the key-up to the request.
std::optional<std::string> leesBestand(const std::filesystem::path& pad) {
    const int fd = ::open(pad.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string inhoud;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        inhoud.reserve(static_cast<std::size_t>(st.st_size));
    bool goed = true;
    char buf[65536];
    for (;;) {
        // Straight into the string while it has room, so the usual file is read without a copy.
        const std::size_t ruimte = inhoud.capacity() - inhoud.size();
        ssize_t n;
        if (ruimte > 0) {
            const std::size_t oud = inhoud.size();
            inhoud.resize(inhoud.capacity());
            n = ::read(fd, inhoud.data() + oud, ruimte);
            inhoud.resize(oud + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        } else {
            n = ::read(fd, buf, sizeof buf);
            if (n > 0) inhoud.append(buf, static_cast<std::size_t>(n));
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) goed = false; // a directory, for one, fails here rather than while opening
        if (n <= 0) break;
    }
    ::close(fd);
    if (!goed) return std::nullopt;
    return inhoud;
}

using Bouwer = HTTPVerzoek (*)(std::string_view, AudioFormaat, const std::vector<std::string>&,
                               std::string_view, std::string_view, std::string_view);

// What both service engines do around their own request.
std::string transcribeerBijDienst(const Opname& opname, const std::vector<std::string>& woorden,
                                  std::stop_token stop, Aanbieder aanbieder, Bouwer bouw,
                                  const std::string& sleutel, HTTPTransport& transport,
                                  const std::string& eindpunt) {
    if (opname.meting.duur() < Opname::minimaleDuur) throw HerkenningsFout(HerkenningsFout::Geval::geenAudio);
    if (!opname.bestand || !opname.formaat) throw HerkenningsFout(HerkenningsFout::Geval::geenAudio);
    const std::optional<std::string> audio = leesBestand(*opname.bestand);
    if (!audio || audio->empty()) throw HerkenningsFout(HerkenningsFout::Geval::geenAudio);

    const std::string grens = "Zegwerk-" + Uuid::nieuw().tekst();
    const HTTPVerzoek v = bouw(*audio, *opname.formaat, woorden, sleutel, eindpunt, grens);
    const HTTPResultaat r = HerkenningsFout::verstuur(v, transport, aanbieder, std::move(stop));
    return HerkenningsFout::leesAntwoord(r, [&](std::string_view inhoud) {
        return TranscriptieAntwoord::tekstUitAntwoord(inhoud, aanbieder);
    });
}

HTTPVerzoek formulierVerzoek(MultipartFormulier&& formulier, std::string_view sleutel,
                             std::string_view eindpunt, double timeout) {
    HTTPVerzoek v;
    v.methode = "POST";
    v.adres = std::string(eindpunt);
    v.tijdslimiet = timeout;
    v.kopregels.zet("Authorization", "Bearer " + std::string(sleutel));
    v.kopregels.zet("Content-Type", formulier.contentType());
    v.inhoud = std::move(formulier).afgesloten();
    return v;
}

void voegBestandToe(MultipartFormulier& formulier, std::string_view audio, AudioFormaat formaat) {
    formulier.bestand("file", "dictaat." + std::string(audioFormaat::bestandsextensie(formaat)),
                      audioFormaat::mimeType(formaat), audio);
}

} // namespace

// OpenAI

const std::string& OpenAITranscriptie::adres() {
    static const std::string a = aanbieder::adres(Aanbieder::openAI, "/v1/audio/transcriptions");
    return a;
}

OpenAITranscriptie::OpenAITranscriptie(std::string sleutel, std::shared_ptr<HTTPTransport> transport,
                                       std::string eindpunt)
    : HTTPTranscriptie(std::move(sleutel), std::move(transport), std::move(eindpunt)) {}

std::string OpenAITranscriptie::transcribeer(const Opname& opname, const std::vector<std::string>& woorden,
                                             std::stop_token stop) const {
    return transcribeerBijDienst(opname, woorden, std::move(stop), Aanbieder::openAI,
                                 &OpenAITranscriptie::verzoek, sleutel_, *transport_, eindpunt_);
}

std::string OpenAITranscriptie::prompt(const std::vector<std::string>& woorden) {
    const std::vector<std::string> termen = Woordenlijst::openAITrefwoorden(woorden);
    std::string uit(context);
    if (termen.empty()) return uit;
    uit += " Namen en termen die kunnen voorkomen, alleen als ze echt gezegd worden: ";
    uit += tekst::voegSamen(termen, ", ");
    uit += ".";
    return uit;
}

HTTPVerzoek OpenAITranscriptie::verzoek(std::string_view audio, AudioFormaat formaat,
                                        const std::vector<std::string>& woorden, std::string_view sleutel,
                                        std::string_view eindpunt, std::string_view grens) {
    MultipartFormulier f{std::string(grens)};
    f.veld("model", model);
    f.veld("prompt", prompt(woorden));
    voegBestandToe(f, audio, formaat);
    return formulierVerzoek(std::move(f), sleutel, eindpunt, timeout);
}

// Mistral

const std::string& MistralTranscriptie::adres() {
    static const std::string a = aanbieder::adres(Aanbieder::mistral, "/v1/audio/transcriptions");
    return a;
}

MistralTranscriptie::MistralTranscriptie(std::string sleutel, std::shared_ptr<HTTPTransport> transport,
                                         std::string eindpunt)
    : HTTPTranscriptie(std::move(sleutel), std::move(transport), std::move(eindpunt)) {}

std::string MistralTranscriptie::transcribeer(const Opname& opname, const std::vector<std::string>& woorden,
                                              std::stop_token stop) const {
    return transcribeerBijDienst(opname, woorden, std::move(stop), Aanbieder::mistral,
                                 &MistralTranscriptie::verzoek, sleutel_, *transport_, eindpunt_);
}

HTTPVerzoek MistralTranscriptie::verzoek(std::string_view audio, AudioFormaat formaat,
                                         const std::vector<std::string>& woorden, std::string_view sleutel,
                                         std::string_view eindpunt, std::string_view grens) {
    MultipartFormulier f{std::string(grens)};
    f.veld("model", model);
    for (const std::string& term : Woordenlijst::mistralContextBias(woorden))
        f.veld(contextVeld, term);
    voegBestandToe(f, audio, formaat);
    return formulierVerzoek(std::move(f), sleutel, eindpunt, timeout);
}

// Test engine

std::string TestTranscriptie::transcribeer(const Opname& opname, const std::vector<std::string>&,
                                           std::stop_token) const {
    return ResultaatTekst::test(opname.meting);
}

std::string ResultaatTekst::test(const AudioMeting& meting) {
    // One decimal with a decimal comma, whatever the process locale is.
    char buf[64];
    const auto [eind, fout] =
        std::to_chars(buf, buf + sizeof buf, meting.duur(), std::chars_format::fixed, 1);
    std::string duur = fout == std::errc{} ? std::string(buf, eind) : std::string("0.0");
    for (char& c : duur)
        if (c == '.') c = ',';
    const auto niveau = static_cast<int64_t>(std::lround(meting.niveauDB()));
    return gelokaliseerd("Test: %@ s audio ontvangen, niveau %lld dB", {std::string_view(duur), niveau});
}

// Answers

std::string TranscriptieAntwoord::tekstUitAntwoord(std::string_view inhoud, Aanbieder aanbieder) {
    const std::optional<Json> j = json::ontleed(inhoud);
    if (j && j->is_object())
        if (const Json* t = json::veld(*j, "text"))
            if (auto s = json::leesTekst(*t)) return tekst::trimWitEnRegels(*s);
    throw HerkenningsFout::ongeldigAntwoord(aanbieder);
}

} // namespace zegwerk
