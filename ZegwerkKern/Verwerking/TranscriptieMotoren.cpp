/*
 * Turns a recording into text through one of the HTTP transcription services, or into a fixed test
 * sentence. Each service engine's transcribeer calls transcribeerBijDienst with its own static
 * verzoek as the request builder: the recording is checked and read into Audiobytes, the builder
 * puts it with the model and word-list terms into a multipart form, HerkenningsFout sends it over
 * the engine's transport, and tekstUitAntwoord takes the trimmed text from the JSON answer. Audio
 * that is too short, missing or unreadable raises geenAudio; an answer without a string "text"
 * raises ongeldigAntwoord.
 */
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
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zegwerk {

namespace {

// The recording's bytes, or none when the file cannot be read; why does not matter to the caller. A
// regular file is mapped, not copied: it is copied once, into the form, on the way from the key-up to
// the request, and fresh memory for a second copy costs more than reading it.
class Audiobytes {
  public:
    // Opens with O_CLOEXEC so the descriptor is not inherited by processes started meanwhile. A
    // non-empty regular file is mapped; an empty or non-regular file, a failed fstat or a failed
    // mmap all fall back to reading, so an empty file yields empty content, which the caller
    // rejects.
    static std::optional<Audiobytes> lees(const std::filesystem::path& pad) {
        const int fd = ::open(pad.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        Audiobytes uit;
        struct stat st {};
#ifdef MAP_POPULATE
        constexpr int vooraf = MAP_POPULATE; // one pass over the page tables instead of a fault per page
#else
        constexpr int vooraf = 0;
#endif
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void* kaart =
                ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | vooraf, fd, 0);
            if (kaart != MAP_FAILED) {
                ::close(fd);
                uit.kaart_ = kaart;
                uit.lengte_ = static_cast<std::size_t>(st.st_size);
                return uit;
            }
        }
        const bool goed = leesAlles(fd, uit.gelezen_);
        ::close(fd);
        if (!goed) return std::nullopt;
        return uit;
    }

    // The source's kaart_ becomes null so only the new object unmaps the region in its destructor.
    Audiobytes(Audiobytes&& a) noexcept
        : kaart_(std::exchange(a.kaart_, nullptr)), lengte_(a.lengte_), gelezen_(std::move(a.gelezen_)) {}
    Audiobytes& operator=(Audiobytes&&) = delete;
    ~Audiobytes() {
        if (kaart_) ::munmap(kaart_, lengte_);
    }

    // The view points into the mapping or into gelezen_, so it is valid only while this object
    // lives.
    std::string_view inhoud() const {
        return kaart_ ? std::string_view(static_cast<const char*>(kaart_), lengte_)
                      : std::string_view(gelezen_);
    }

  private:
    Audiobytes() = default;

    // Reads in 64 KiB chunks until end of file, retrying a read interrupted by a signal; any other
    // read error gives false.
    static bool leesAlles(int fd, std::string& inhoud) {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false; // a directory, for one, fails here rather than while opening
            if (n == 0) return true;
            inhoud.append(buf, static_cast<std::size_t>(n));
        }
    }

    void* kaart_ = nullptr;
    std::size_t lengte_ = 0;
    std::string gelezen_;
};

using Bouwer = HTTPVerzoek (*)(std::string_view, AudioFormaat, const std::vector<std::string>&,
                               std::string_view, std::string_view, std::string_view);

// What both service engines do around their own request.
std::string transcribeerBijDienst(const Opname& opname, const std::vector<std::string>& woorden,
                                  std::stop_token stop, Aanbieder aanbieder, Bouwer bouw,
                                  const std::string& sleutel, HTTPTransport& transport,
                                  const std::string& eindpunt) {
    // The duration check comes first, so a too-short recording is rejected without opening any
    // file.
    if (opname.meting.duur() < Opname::minimaleDuur) throw HerkenningsFout(HerkenningsFout::Geval::geenAudio);
    if (!opname.bestand || !opname.formaat) throw HerkenningsFout(HerkenningsFout::Geval::geenAudio);
    const std::optional<Audiobytes> audio = Audiobytes::lees(*opname.bestand);
    if (!audio || audio->inhoud().empty()) throw HerkenningsFout(HerkenningsFout::Geval::geenAudio);

    // A fresh UUID in each boundary makes it unlikely to match a byte sequence inside the audio or
    // the terms.
    const std::string grens = "Zegwerk-" + Uuid::nieuw().tekst();
    HTTPVerzoek v = bouw(audio->inhoud(), *opname.formaat, woorden, sleutel, eindpunt, grens);
    const HTTPResultaat r = HerkenningsFout::verstuur(std::move(v), transport, aanbieder, std::move(stop));
    // The lambda is the parser leesAntwoord applies to the body; it binds the provider so a
    // malformed answer is reported for the service that sent it.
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
    // The key goes in as a bearer token; with the relay this is its access token.
    v.kopregels.zet("Authorization", "Bearer " + std::string(sleutel));
    v.kopregels.zet("Content-Type", formulier.contentType());
    // contentType is read above, before afgesloten consumes the form through an rvalue; the
    // reverse order would read a moved-from form.
    v.inhoud = std::move(formulier).afgesloten();
    return v;
}

void voegBestandToe(MultipartFormulier& formulier, std::string_view audio, AudioFormaat formaat) {
    // The part is the field "file", named dictaat plus the format's extension, with the format's
    // MIME type.
    formulier.bestand("file", "dictaat." + std::string(audioFormaat::bestandsextensie(formaat)),
                      audioFormaat::mimeType(formaat), audio);
}

} // namespace

// OpenAI

const std::string& OpenAITranscriptie::adres() {
    // Built once, on the first call; later calls return the same string.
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
    // Example: terms eBike and B2B give the context sentence followed by " Namen en termen die
    // kunnen voorkomen, alleen als ze echt gezegd worden: eBike, B2B."; with no terms only the
    // context sentence is sent.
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
    // Fields go in as model, prompt, then the file, all under the caller's boundary.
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
    // Each term is a field of its own, so three terms add three repeated context fields before the
    // file.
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
    // to_chars ignores the locale, so the decimal separator is always '.' before it is swapped:
    // 2.46 s gives "2.5" and then "2,5".
    const auto [eind, fout] =
        std::to_chars(buf, buf + sizeof buf, meting.duur(), std::chars_format::fixed, 1);
    // If formatting fails the text "0.0" is used, which becomes "0,0".
    std::string duur = fout == std::errc{} ? std::string(buf, eind) : std::string("0.0");
    for (char& c : duur)
        if (c == '.') c = ',';
    // The level is rounded to the nearest whole decibel: -23.4 gives -23.
    const auto niveau = static_cast<int64_t>(std::lround(meting.niveauDB()));
    return gelokaliseerd("Test: %@ s audio ontvangen, niveau %lld dB", {std::string_view(duur), niveau});
}

// Answers

std::string TranscriptieAntwoord::tekstUitAntwoord(std::string_view inhoud, Aanbieder aanbieder) {
    // An unparsable body, a non-object, a missing "text" or a non-string value all fall through to
    // the throw.
    const std::optional<Json> j = json::ontleed(inhoud);
    if (j && j->is_object())
        if (const Json* t = json::veld(*j, "text"))
            if (auto s = json::leesTekst(*t)) return tekst::trimWitEnRegels(*s);
    throw HerkenningsFout::ongeldigAntwoord(aanbieder);
}

} // namespace zegwerk
