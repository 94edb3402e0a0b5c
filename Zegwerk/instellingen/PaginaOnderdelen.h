// The Linux side of the settings pages: the picker of installed applications, the explanation
// of a permission, the notification check, the relaunch and the feedback transport, and the one place
// that makes each page's view-model with them.
#pragma once

// moc reads only the classes below; the core's C++20 headers are beyond its parser.
#ifndef Q_MOC_RUN
#include "Regelaar/AppKeuze.h"
#include "Regelaar/Poorten.h"
#include "Regelaar/Regelaar.h"
#include "Verwerking/HTTPTransport.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#endif

#include <QDialog>
#include <QObject>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace zegwerk::app {

class Herstart;

// The "App toevoegen" dialog: the installed applications with their icons, a search field over them.
class AppKiezer : public QDialog {
  public:
    explicit AppKiezer(std::vector<GeinstalleerdeApp> apps, QWidget* ouder = nullptr);
    // The application on the chosen row; none when the list is empty.
    std::optional<BureaubladApp> gekozen() const;
    QLineEdit* zoekVeld() const { return zoekVeld_; }
    QListWidget* weergave() const { return weergave_; }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void filter(const QString& zoek);

    AppKeuzeLijst lijst_;
    std::vector<std::size_t> zichtbaar_;
    QLineEdit* zoekVeld_ = nullptr;
    QListWidget* weergave_ = nullptr;
    QLabel* leeg_ = nullptr;
    QPushButton* voegToe_ = nullptr;
};

// Lets the user pick one of the applications in the folders; none when cancelled.
std::optional<BureaubladApp> kiesApp(const std::vector<std::filesystem::path>& mappen,
                                     QWidget* ouder = nullptr);

struct PaginaOnderdelen {
    Notificaties* meldingen = nullptr;
    // Where the relaunch's handshake lives; empty: no relaunch possible.
    QString runtimeMap;
    std::string build; // "1.4 (27)"
    // How the feedback page's report leaves the process; empty: over the network (curl).
    std::function<std::shared_ptr<HTTPTransport>()> feedbackTransport = {};
    // A Wayland session's paste route in words for the permissions page, as it is when the page asks
    // (title, explanation); empty in an X11 session.
    bool wayland = false;
    std::function<std::pair<std::string, std::string>()> plakRij = {};
};

// What the application hands every page, set once at start-up (empty until then).
void zetPaginaOnderdelen(PaginaOnderdelen onderdelen);
const PaginaOnderdelen& paginaOnderdelen();

// Makes the view-model of a page (owned by `ouder`); none for pages that have none here.
QObject* maakPaginaModel(Regelaar::InstellingenTab tab, Regelaar& regelaar,
                         const PaginaOnderdelen& onderdelen, QObject* ouder);

// The pages' QML asks this for its view-model, which lives exactly as long as the page's item: a page
// left behind leaves nothing listening to the controller.
class PaginaFabriek : public QObject {
    Q_OBJECT

  public:
    PaginaFabriek(Regelaar& regelaar, PaginaOnderdelen onderdelen, QObject* ouder = nullptr)
        : QObject(ouder), regelaar_(regelaar), onderdelen_(std::move(onderdelen)) {}
    // `soort`: "stijlen", "woordenlijst", "toestemmingen", "logboek" or "feedback".
    Q_INVOKABLE QObject* maak(const QString& soort, QObject* pagina);

  private:
    Regelaar& regelaar_;
    PaginaOnderdelen onderdelen_;
};

} // namespace zegwerk::app
