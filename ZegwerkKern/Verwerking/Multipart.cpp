/*
 * Writes the parts of a multipart/form-data body straight into one growing string, in the order of
 * the calls. Each part opens with "--" and the boundary, ends its headers with an empty line, and
 * follows its content with CRLF. Only afgesloten writes the closing "--boundary--" line, so it
 * always comes after the last part added before it.
 */
#include "Verwerking/Multipart.h"

namespace zegwerk {

namespace {
constexpr std::string_view CRLF = "\r\n";
}

void MultipartFormulier::veld(std::string_view naam, std::string_view waarde) {
    voegToe("--");
    voegToe(grens_);
    voegToe(CRLF);
    voegToe("Content-Disposition: form-data; name=\"");
    voegToe(naam);
    voegToe("\"");
    voegToe(CRLF);
    voegToe(CRLF);
    voegToe(waarde);
    voegToe(CRLF);
}

void MultipartFormulier::bestand(std::string_view naam, std::string_view bestandsnaam,
                                 std::string_view mimeType, std::string_view data) {
    voegToe("--");
    voegToe(grens_);
    voegToe(CRLF);
    voegToe("Content-Disposition: form-data; name=\"");
    voegToe(naam);
    voegToe("\"; filename=\"");
    voegToe(bestandsnaam);
    voegToe("\"");
    voegToe(CRLF);
    voegToe("Content-Type: ");
    voegToe(mimeType);
    voegToe(CRLF);
    voegToe(CRLF);
    // A recording is most of the body: one allocation for it, its line break and the closing boundary.
    inhoud_.reserve(inhoud_.size() + data.size() + grens_.size() + 16);
    inhoud_.append(data);
    voegToe(CRLF);
}

// Moves the body out instead of copying it, so a recording of many megabytes is not duplicated.
std::string MultipartFormulier::afgesloten() && {
    std::string uit = std::move(inhoud_);
    // A moved-from string is valid but unspecified; clearing it leaves the used-up form with a
    // definitely empty body.
    inhoud_.clear();
    uit += "--";
    uit += grens_;
    uit += "--";
    uit += CRLF;
    return uit;
}

std::string MultipartFormulier::afgesloten() const& {
    std::string uit;
    // The 6 extra bytes are the closing line's two leading dashes, two trailing dashes and CRLF.
    uit.reserve(inhoud_.size() + grens_.size() + 6);
    uit += inhoud_;
    uit += "--";
    uit += grens_;
    uit += "--";
    uit += CRLF;
    return uit;
}

} // namespace zegwerk
