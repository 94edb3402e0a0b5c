// The permissions page: the three permissions dictation needs with what each means on Linux, the
// notifications, the hold key's route and a restart. It follows the controller's permissions and route
// live, and has them read again when it comes on screen.
#pragma once

#include "Regelaar/PaginaModel.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <string>
#include <utility>

namespace zegwerk::app {

class Regelaar;

class ToestemmingenPagina : public PaginaModel {
    Q_OBJECT
    Q_PROPERTY(QVariantList rijen READ rijen NOTIFY gewijzigd)
    Q_PROPERTY(QString houdtoetsTekst READ houdtoetsTekst NOTIFY gewijzigd)
    Q_PROPERTY(QString houdtoetsUitleg READ houdtoetsUitleg NOTIFY gewijzigd)
    // The desktop took a notice: the notifications row shows that instead of its button.
    Q_PROPERTY(bool meldingenAan READ meldingenAan NOTIFY gewijzigd)

  public:
    struct Acties {
        // Shows how to grant a permission where Zegwerk cannot: "Privacy_Microphone",
        // "Privacy_ListenEvent" or "Privacy_Accessibility".
        std::function<void(const std::string& anker)> openPrivacy;
        std::function<void()> vraagMeldingen;
        // Starts a new instance and ends this one once it runs; this one stays when that fails.
        std::function<void()> herstart;
        // A Wayland session: its hold-key routes, and the paste row's words as the route is now (title
        // and explanation: the route that runs, or what to do when none can). Without it the X11 row.
        bool wayland = false;
        std::function<std::pair<std::string, std::string>()> plakRij;
    };

    ToestemmingenPagina(Regelaar& regelaar, Acties acties, QObject* ouder = nullptr);

    // Per row: nummer (1…3), titel, uitleg (with the state text while not granted), klaar, and knopNaam,
    // the name of its button for a screen reader.
    QVariantList rijen() const;
    QString houdtoetsTekst() const;
    // What the route means, or what to do when there is none; empty when nothing needs saying.
    QString houdtoetsUitleg() const;
    bool meldingenAan() const;

    // The page came on screen.
    Q_INVOKABLE void getoond();
    // The button of row 1, 2 or 3.
    Q_INVOKABLE void staToe(int nummer);
    Q_INVOKABLE void vraagMeldingen();
    Q_INVOKABLE void herstart();

  signals:
    void gewijzigd();

  private:
    Regelaar& regelaar_;
    Acties acties_;
};

} // namespace zegwerk::app
