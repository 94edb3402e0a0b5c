// A multipart/form-data body, built in memory in the order the parts are added.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace zegwerk {

class MultipartFormulier {
  public:
    // `grens` is the boundary without its leading dashes; callers make it from a fresh UUID so it cannot
    // occur in the parts.
    explicit MultipartFormulier(std::string grens) : grens_(std::move(grens)) {}

    const std::string& grens() const { return grens_; }
    // The request's "Content-Type" value.
    std::string contentType() const { return "multipart/form-data; boundary=" + grens_; }

    void veld(std::string_view naam, std::string_view waarde);
    void bestand(std::string_view naam, std::string_view bestandsnaam, std::string_view mimeType,
                 std::string_view data);
    // The finished body; the form itself stays as it is, so closing twice gives the same bytes.
    std::string afgesloten() const&;
    // The same body without copying it; the form is used up.
    std::string afgesloten() &&;

    // Appends raw text to the body, for builders that lay out parts of their own.
    void voegToe(std::string_view tekst) { inhoud_.append(tekst); }

  private:
    std::string grens_;
    std::string inhoud_;
};

} // namespace zegwerk
