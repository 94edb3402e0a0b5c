// Software updates: our own small component that reads a release feed and only reports. It never
// downloads or runs anything; a newer version offers to open its download page in the browser.
// `Updatebediening` is the application's one handle on the component, for the menu and the general page.
#pragma once

// moc reads only the classes below; the core's C++20 headers are beyond its parser.
#ifndef Q_MOC_RUN
#include "Opslag/GedeeldeOpslag.h"
#include "Regelaar/Achtergrond.h"
#include "Regelaar/Poorten.h"
#endif

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zegwerk {
class HTTPTransport;
} // namespace zegwerk

namespace zegwerk::app {

// "1.4 (212)"; "?" for a part that is missing.
std::string versieTekst(const std::optional<std::string>& versie, const std::optional<std::string>& build);

// Compares dotted version numbers part by part, a missing part counting as 0 ("1.4" == "1.4.0").
// None when either is not a dotted run of numbers.
std::optional<int> vergelijkVersies(std::string_view a, std::string_view b);

// The release feed: {"versie": "1.5", "build": "230", "pagina": "https://…"}.
struct UpdateFeed {
    std::string versie;
    std::optional<std::string> build;
    std::string pagina;
};
// None for a document that is not such a feed, or whose page is not an https address.
std::optional<UpdateFeed> leesUpdateFeed(std::string_view tekst);

// Whether the feed names a later release than the running one: by version, then by a numeric build.
bool isNieuwer(const UpdateFeed& feed, std::string_view versie, const std::optional<std::string>& build);

// The feed's address: the "updates" key of the configuration when valid, else "updates/linux.json"
// under the relay's address. The same rule as the relay: https, or http only to a loopback host.
std::optional<std::string> updateFeedAdres(const std::optional<std::string>& ingesteld,
                                           const std::string& server);

class FeedUpdater : public Updates {
  public:
    struct Onderdelen {
        Planner& planner;
        GedeeldeOpslag opslag; // the switch and the moment of the last automatic check
        std::shared_ptr<HTTPTransport> transport;
        std::optional<std::string> feedAdres; // none: no check is possible
        Dialogen& dialogen;
        std::function<void(const std::string& titel, const std::string& tekst)> meld;
        // Hears that the switch could not be kept, like every other setting.
        Notificaties* notificaties;
        std::function<void(const std::string& adres)> openPagina;
        std::string versie;
        std::optional<std::string> build;
        // The most the feed request may take, answer included, also when the feed drips or never ends;
        // a feed is under a kilobyte.
        double tijdslimiet = 15;
    };

    static constexpr double dag = 24 * 3600;
    // Automatic checks wait this long after launch, then look every hour whether a day has passed.
    static constexpr double eersteWacht = 30;
    static constexpr double interval = 3600;

    explicit FeedUpdater(Onderdelen onderdelen);
    ~FeedUpdater() override;

    bool automatischZoeken() const override;
    void zetAutomatischZoeken(bool aan) override;
    bool kanZoeken() const override;
    void controleerNu() override;

  private:
    void misschienAutomatisch();
    void zoek(bool handmatig);
    void verwerk(Uitkomst<std::string> uitkomst);
    void meldMislukt(const std::string& tekst);

    Onderdelen o_;
    bool automatisch_;
    bool bezig_ = false;
    // The running check reports its outcome: the user asked for it, or asked while it ran.
    bool handmatig_ = false;
    std::unique_ptr<Wekker> eerste_, herhaling_;
    Achtergrond achtergrond_;
};

// The application's handle on the update component: mirrors its automatic-check flag both ways.
class Updatebediening : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool automatischZoeken READ automatischZoeken WRITE zetAutomatischZoeken NOTIFY
                   automatischZoekenGewijzigd)
    Q_PROPERTY(bool kanZoeken READ kanZoeken)
    Q_PROPERTY(QString versieTekst READ versieTekstQ CONSTANT)

  public:
    Updatebediening(Updates& onderdeel, std::string versieTekst);

    bool automatischZoeken() const { return automatischZoeken_; }
    void zetAutomatischZoeken(bool aan);
    bool kanZoeken() const { return onderdeel_.kanZoeken(); }
    Q_INVOKABLE void zoekNaarUpdates() { onderdeel_.controleerNu(); }
    const std::string& versieTekst() const { return versieTekst_; }

  signals:
    void automatischZoekenGewijzigd();

  private:
    QString versieTekstQ() const { return QString::fromStdString(versieTekst_); }

    Updates& onderdeel_;
    bool automatischZoeken_;
    std::string versieTekst_;
};

} // namespace zegwerk::app
