// The meeting as one plain text: the report under its headings and, when asked, the transcript.
#include "Vergadering/Vergadering.h"

#include "Basis/Tekst.h"

namespace zegwerk {

namespace {

// A heading with its lines; a section with no lines is left out of the text entirely.
struct Sectie {
    std::string kop;
    std::vector<std::string> regels;
};

// A task that is blank after trimming gives no line. Otherwise the line reads "- name: task
// (when)", with the name and the due part present only when they are non-blank.
std::optional<std::string> actieRegel(const Vergadering& v, const Actie& a) {
    const std::string wat = tekst::trimWitEnRegels(a.wat);
    if (wat.empty()) return std::nullopt;
    std::string regel = "- ";
    if (a.wie) {
        const std::string wie = tekst::trimWitEnRegels(*a.wie);
        if (!wie.empty()) regel += v.naam(wie) + ": ";
    }
    regel += wat;
    if (a.wanneer) {
        const std::string wanneer = tekst::trimWitEnRegels(*a.wanneer);
        if (!wanneer.empty()) regel += " (" + wanneer + ")";
    }
    return regel;
}

} // namespace

std::string Vergadering::alsTekst(bool metTranscript) const {
    std::vector<Sectie> secties;
    // The three report sections are always created, in the same order as the HTML, and empty ones
    // are dropped only when the text is assembled.
    if (verslag_) {
        Sectie samenvatting{VergaderingTekst::samenvatting(), {}};
        if (std::string s = tekst::trimWitEnRegels(verslag_->samenvatting); !s.empty())
            samenvatting.regels.push_back(std::move(s));
        secties.push_back(std::move(samenvatting));

        Sectie besluiten{VergaderingTekst::besluiten(), {}};
        for (const std::string& b : verslag_->besluiten)
            if (std::string s = tekst::trimWitEnRegels(b); !s.empty()) besluiten.regels.push_back("- " + s);
        secties.push_back(std::move(besluiten));

        Sectie acties{VergaderingTekst::actiepunten(), {}};
        for (const Actie& a : verslag_->acties)
            if (auto regel = actieRegel(*this, a)) acties.regels.push_back(std::move(*regel));
        secties.push_back(std::move(acties));
    }
    if (metTranscript) {
        Sectie transcript{VergaderingTekst::transcript(), {}};
        for (const Alinea& a : alineas())
            transcript.regels.push_back("[" + tijd(a.start) + "] " + naam(a.spreker) + ": " + a.tekst);
        secties.push_back(std::move(transcript));
    }

    std::string uit;
    for (const Sectie& s : secties) {
        // Empty sections are skipped, sections are separated by one blank line, and there is no
        // trailing newline; a report with a single decision gives the heading, a newline and "-
        // decision".
        if (s.regels.empty()) continue;
        if (!uit.empty()) uit += "\n\n";
        uit += s.kop;
        for (const std::string& r : s.regels) {
            uit += '\n';
            uit += r;
        }
    }
    return uit;
}

} // namespace zegwerk
