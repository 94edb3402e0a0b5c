// The list behind "App toevoegen": the installed applications in Dutch alphabetical order, searchable by
// name and identity.
#pragma once

#include "Regelaar/Bureaubladbestand.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace zegwerk::app {

class AppKeuzeLijst {
  public:
    explicit AppKeuzeLijst(std::vector<GeinstalleerdeApp> apps);
    const std::vector<GeinstalleerdeApp>& apps() const { return apps_; }
    // Positions of the applications whose name or identity holds every word of `zoek`, regardless of
    // case and accents; all of them for an empty search.
    std::vector<std::size_t> zoek(const QString& zoek) const;

  private:
    std::vector<GeinstalleerdeApp> apps_;
    std::vector<QString> sleutels_; // name and identity, folded for the search
};

} // namespace zegwerk::app
