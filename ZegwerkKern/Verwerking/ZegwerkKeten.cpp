/*
 * Turns one finished recording into the final text of a dictation: it transcribes, applies the
 * user's replacements and, when active, the voice commands, then either tidies a short dictation
 * locally or sends the text to the model cleaner. Strict clean-up that drops numbers gets exactly
 * one retry at the light level, and every cleaner answer must pass `Opschoning::isVeilig` against
 * the text it was given. `Tijden` collects the durations along the way and renders them as a Dutch
 * log line. The stop token and the caller's check run before each step that sends audio or text. A
 * failed clean-up only records `opschoonProbleem` and keeps the uncleaned text.
 */
#include "Verwerking/ZegwerkKeten.h"

#include "Basis/Tekst.h"
#include "Basis/Tijd.h"
#include "Opslag/Vervangingen.h"
#include "Verwerking/HerkenningsFout.h"
#include "Verwerking/Spraakopdrachten.h"

#include <charconv>
#include <cstdint>

namespace zegwerk {

namespace {

// Fixed texts for the log; not shown to the user, so not localised.
constexpr const char* kortDictaat = "kort dictaat";
// Logged in `opschonenHerhaald` when strict clean-up lost numbers. The next text is set as
// `opschoonProbleem` when no light cleaner is available for the retry.
constexpr const char* strakHerhaald = "Strak gaf minder getallen, opnieuw op Licht";
constexpr const char* lichtOntbreekt = "Strak gaf minder getallen, Licht niet beschikbaar";
constexpr const char* nietGelijkend = "opgeschoonde tekst leek niet op het dictaat";
constexpr const char* onbekendeFout = "onbekende fout";

// Measures from `sinds`, so after a retry `opschonen` covers both attempts. The tier and service
// time are overwritten by the later answer.
void neemOp(Tijden& tijden, const OpschoonAntwoord& antwoord, double sinds) {
    tijden.opschonen = klok::seconden() - sinds;
    tijden.opschoonVerwerking = antwoord.verwerking;
    tijden.opschoonDienstTijd = antwoord.dienstTijd;
}

} // namespace

void controleerAnnulering(const std::stop_token& stop) {
    if (stop.stop_requested()) throw Geannuleerd();
}

Tijden::Tijden(double opname, std::optional<double> transcriptie, std::optional<double> opschonen,
               std::optional<std::string> opschonenOvergeslagen, std::optional<double> totaal)
    : opname(opname), transcriptie(transcriptie), opschonen(opschonen),
      opschonenOvergeslagen(std::move(opschonenOvergeslagen)), totaal(totaal) {}

// `to_chars` ignores the process locale, so the point is always '.' before it is swapped. (1.5, 2)
// gives "1.50", then "1,50 s". A value whose fixed form does not fit the 64-byte buffer gives "?
// s".
std::string Tijden::secondenTekst(double seconden, int decimalen) {
    // Formatted without the process locale, then given the Dutch decimal comma.
    char buf[64];
    auto [einde, fout] = std::to_chars(buf, buf + sizeof buf, seconden, std::chars_format::fixed, decimalen);
    std::string s = fout == std::errc{} ? std::string(buf, einde) : std::string("?");
    for (char& c : s)
        if (c == '.') c = ',';
    return s + " s";
}

// Parts appear in a fixed order and absent optionals are left out. opname 4.0 with transcriptie
// 1.5 and nothing else gives "Tijden: opname 4,0 s, upload+transcriptie 1,50 s".
std::string Tijden::logregel() const {
    std::vector<std::string> delen;
    delen.push_back("opname " + secondenTekst(opname, 1));
    if (transcriptie) delen.push_back("upload+transcriptie " + secondenTekst(*transcriptie, 2));
    if (opschonen) {
        std::vector<std::string> details;
        if (opschoonVerwerking) details.push_back("tier " + *opschoonVerwerking);
        if (opschoonDienstTijd) details.push_back("bij dienst " + secondenTekst(*opschoonDienstTijd, 2));
        auto deel = "opschonen " + secondenTekst(*opschonen, 2);
        if (!details.empty()) deel += " (" + tekst::voegSamen(details, ", ") + ")";
        delen.push_back(std::move(deel));
    }
    if (opschonenHerhaald) delen.push_back(*opschonenHerhaald);
    if (opschonenOvergeslagen) delen.push_back("opschonen overgeslagen (" + *opschonenOvergeslagen + ")");
    if (totaal) delen.push_back("totaal " + secondenTekst(*totaal, 2));
    return "Tijden: " + tekst::voegSamen(delen, ", ");
}

KetenResultaat ZegwerkKeten::verwerk(const Opname& opname, Stijl stijl, const VoorVersturen& voorVersturen,
                                     std::stop_token stop) const {
    return voerUit(opname, stijl, &voorVersturen, stop);
}

KetenResultaat ZegwerkKeten::verwerk(const Opname& opname, Stijl stijl, std::stop_token stop) const {
    return voerUit(opname, stijl, nullptr, stop);
}

// Both `verwerk` overloads end here. A null `voorVersturen` means no caller check, only the
// cancellation check.
KetenResultaat ZegwerkKeten::voerUit(const Opname& opname, Stijl stijl, const VoorVersturen* voorVersturen,
                                     const std::stop_token& stop) const {
    // A half-written file is never sent.
    if (opname.onvolledig) throw HerkenningsFout(HerkenningsFout::Geval::opnameMislukt);

    KetenResultaat r;
    // Only the recording duration is known at the start; the other durations are filled in as each
    // step finishes.
    r.tijden = Tijden(opname.meting.duur());

    // Cancellation is checked first, so a cancelled run never reaches the caller's check. An empty
    // `std::function` counts as no check.
    const auto controleerVoorVersturen = [&] {
        controleerAnnulering(stop);
        if (voorVersturen && *voorVersturen) (*voorVersturen)();
    };

    controleerVoorVersturen();
    const double transcriptieStart = klok::seconden();
    // The measured time includes the upload as well as recognition.
    r.ruw = transcriptie->transcribeer(opname, woorden, stop);
    r.tijden.transcriptie = klok::seconden() - transcriptieStart;
    // Only zero length counts as nothing understood; the engine's text is not trimmed.
    if (r.ruw.empty()) throw HerkenningsFout(HerkenningsFout::Geval::nietsVerstaan);

    // Replacements run before voice commands and record their counts in `r.toepassingen`. Either
    // step can leave nothing, hence the second emptiness check.
    std::string tekst = Vervangingen::toegepast(r.ruw, vervangingen, r.toepassingen);
    const bool opdrachten = Spraakopdrachten::isActief(spraakopdrachten, stijl);
    if (opdrachten) tekst = Spraakopdrachten::pasToe(tekst);
    if (tekst.empty()) throw HerkenningsFout(HerkenningsFout::Geval::nietsVerstaan);

    // Without a cleaner, the replaced text is final and the short-dictation tidy-up is skipped as
    // well.
    if (!opschoner) {
        r.tekst = std::move(tekst);
        return r;
    }

    // Below the word limit the model is never called: `KortDictaat::netjes` tidies locally, so
    // nothing is sent and no check runs.
    if (static_cast<int64_t>(KortDictaat::woorden(tekst)) < kortDictaatGrens) {
        r.tijden.opschonenOvergeslagen = kortDictaat;
        r.tekst = KortDictaat::netjes(tekst, stijl);
        return r;
    }

    // A refusal here fails the dictation; only what follows counts as a failed clean-up.
    controleerVoorVersturen();
    const double opschoonStart = klok::seconden();
    // Set before the attempt so that each early return without an accepted answer hands back the
    // uncleaned text.
    r.tekst = tekst;
    try {
        const auto antwoord = opschoner->schoonOpMetDetails(tekst, woorden, stijl, opdrachten, stop);
        neemOp(r.tijden, antwoord, opschoonStart);
        // Checked against the text the cleaner was given, not the engine's raw text.
        if (!Opschoning::isVeilig(tekst, antwoord.tekst)) {
            r.opschoonProbleem = nietGelijkend;
            return r;
        }
        // Only the strict level is checked for lost numbers; a light answer that passed the
        // similarity check is used as is.
        if (opschoner->niveau() == Opschoonniveau::strak &&
            Opschoning::verliestGetallen(tekst, antwoord.tekst)) {
            r.tijden.opschonenHerhaald = strakHerhaald;
            const auto licht = opschoner->opNiveau(Opschoonniveau::licht);
            // A missing cleaner, or one that does not report the light level, means no retry.
            if (!licht || licht->niveau() != Opschoonniveau::licht) {
                r.opschoonProbleem = lichtOntbreekt;
                return r;
            }
            // This check sits inside the try, so a refusal here is caught below and recorded as a
            // failed clean-up instead of failing the dictation.
            controleerVoorVersturen();
            const auto tweede = licht->schoonOpMetDetails(tekst, woorden, stijl, opdrachten, stop);
            // Timed again from `opschoonStart`, so the recorded duration spans both attempts.
            neemOp(r.tijden, tweede, opschoonStart);
            // One retry only; its numbers are not judged again.
            if (Opschoning::isVeilig(tekst, tweede.tekst))
                r.tekst = tweede.tekst;
            else
                r.opschoonProbleem = nietGelijkend;
            return r;
        }
        r.tekst = antwoord.tekst;
        return r;
    } catch (const Geannuleerd&) {
        // Cancellation passes through and is never turned into a clean-up problem.
        throw Geannuleerd();
    } catch (const HerkenningsFout& fout) {
        // Any error that arrives after a stop was requested is reported as cancellation.
        if (stop.stop_requested()) throw Geannuleerd();
        r.tijden.opschonen = klok::seconden() - opschoonStart;
        r.opschoonProbleem = fout.melding();
    } catch (...) {
        if (stop.stop_requested()) throw Geannuleerd();
        r.tijden.opschonen = klok::seconden() - opschoonStart;
        r.opschoonProbleem = onbekendeFout;
    }
    // Reached only after a caught failure; the uncleaned text becomes the result.
    r.tekst = std::move(tekst);
    return r;
}

} // namespace zegwerk
