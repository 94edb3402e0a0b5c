// The styles page: the standard style, the style per application, adding one of the installed
// applications, removing rows and going back to the default table. Every change is a changed copy of the
// settings handed to the controller.
#pragma once

#include "Regelaar/PaginaModel.h"

#ifndef Q_MOC_RUN
#include "Regelaar/Bureaubladbestand.h"
#include "Regelaar/Regelaar.h"
#endif

#include <QStringList>
#include <QVariantList>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zegwerk::app {

class Regelaar;

// What a row matches on this machine, for its subtitle.
struct RijIdentiteit {
    std::string tekst;     // the programs' names, the row's own identifier, or a note
    bool mono = false;     // an identifier, shown as such
    bool nietHier = false; // a default row that matches nothing here, kept for the other machines
    friend bool operator==(const RijIdentiteit&, const RijIdentiteit&) = default;
};

class StijlenPagina : public PaginaModel {
    Q_OBJECT
    Q_PROPERTY(QStringList stijlNamen READ stijlNamen CONSTANT)
    Q_PROPERTY(int standaardStijl READ standaardStijl NOTIFY gewijzigd)
    Q_PROPERTY(QVariantList rijen READ rijen NOTIFY gewijzigd)

  public:
    // Asks the user for one installed application; none when the dialog was cancelled.
    using KiesApp = std::function<std::optional<BureaubladApp>()>;

    StijlenPagina(Regelaar& regelaar, KiesApp kies, std::vector<std::filesystem::path> mappen,
                  QObject* ouder = nullptr);

    QStringList stijlNamen() const;
    int standaardStijl() const;
    // Per row: naam, bundleId, stijl (index in stijlNamen), herkent, mono and nietHier (RijIdentiteit).
    QVariantList rijen() const;
    static RijIdentiteit identiteit(const std::string& bundleId);

    Q_INVOKABLE void zetStandaardStijl(int index);
    // The first row with exactly this identifier; nothing when there is none.
    Q_INVOKABLE void zetStijl(int index, const QString& bundleId);
    // Every row with exactly this identifier.
    Q_INVOKABLE void verwijder(const QString& bundleId);
    Q_INVOKABLE void voegAppToe();
    Q_INVOKABLE void zetStandaardTerug();
    Q_INVOKABLE QString verwijderLabel(const QString& naam) const;

    // Adds the application a `.desktop` file describes; silent when it is unusable or already listed.
    void voegToe(const std::filesystem::path& bestand);
    void voegToe(const BureaubladApp& app);

  signals:
    void gewijzigd();

  private:
    Regelaar& regelaar_;
    KiesApp kies_;
    std::vector<std::filesystem::path> mappen_;
};

} // namespace zegwerk::app
