// The paste chord and the clipboard through the desktop portal's remote desktop session, for Wayland
// desktops (GNOME, KDE) where no program may send keys on its own. The session asks the user (some desktops
// only tell); a restore token the portal hands back is kept (a private file, 0600) so later starts do not
// ask again. Some portals hand out none: at every start GNOME 43 asks again and Plasma 5.27 tells again.
// Where the portal offers its clipboard, the session's clipboard serves the paster as well. Every portal
// call is asynchronous; the main thread never waits on one.
#pragma once

#include "Regelaar/KlembordPlakker.h"
#include "Regelaar/PlakAkkoord.h"
#include "platform/Sessie.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zegwerk::app {

class PortaalBediening : public QObject {
    Q_OBJECT
  public:
    enum class Stand {
        uit,           // not started, or closed by the desktop
        bezig,         // session on its way; the user may be looking at the desktop's dialog
        actief,        // keys can be sent
        geweigerd,     // the user said no; not asked again in this run
        onbeschikbaar, // no remote desktop portal, or no keyboard offered
    };

    struct Onderdelen {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Where the restore token is kept; empty keeps none (every start asks).
        std::filesystem::path tokenBestand;
        // Ask for the session's clipboard as well (where the portal has one).
        bool klembord = true;
    };

    // evdev key codes of the chord.
    static constexpr int toetsControl = 29;
    static constexpr int toetsShift = 42;
    static constexpr int toetsV = 47;
    // How long after the last synthesised key an event still counts as ours.
    static constexpr double nagloeiSeconden = 0.15;
    // A dialog may be open a long time; after this the start counts as failed.
    static constexpr int tijdslimietMs = 300'000;
    static constexpr int toetsTijdslimietMs = 1000;

    explicit PortaalBediening(Onderdelen onderdelen);
    ~PortaalBediening() override;

    // Starts the session (asking the user only without a valid restore token); `klaar` gets the outcome.
    void start(std::function<void(Stand)> klaar = {});
    void stop();
    // A new connection to the bus after the old one was lost: a session that ran (or was on its way) went
    // with the old one and is started again on `bus`, with the restore token where there is one.
    void zetBus(QDBusConnection bus);
    Stand stand() const { return stand_; }
    // Whether the next start is spared the question, as the last start of the session left it.
    PortaalGeheugen geheugen() const { return geheugen_; }
    // The session's clipboard is on (the portal offered it and the desktop enabled it).
    bool klembordAan() const { return stand_ == Stand::actief && klembordAan_; }

    // Sends the chord: Control (and Shift) and V down, then up again in reverse order. False when the
    // session is not running.
    bool stuurAkkoord(PlakAkkoord akkoord);
    // Whether keys we sent may still be arriving: the hold-key listeners that see the desktop's key
    // stream (and cannot tell our keys from the user's) skip what comes in this window.
    bool nabootsingLoopt() const;

    QDBusConnection bus() const { return bus_; }
    const QString& sessie() const { return sessie_; }

    std::function<void(const std::string&)> opLog;
    // Right before each key goes out: for the hold-key listeners that must not take it for the user's.
    std::function<void()> opEigenToets;

    // Whether the desktop's portal offers a remote desktop with a keyboard; asks and waits at most
    // `tijdslimietMs` (for the choice of routes at start).
    static bool beschikbaar(QDBusConnection bus, int tijdslimietMs = 500);
    // The same question as a message, for asking without waiting, and what its answer says.
    static QDBusMessage beschikbaarVraag();
    static bool beschikbaarAntwoord(const QDBusMessage& antwoord);

    // The file for the restore token: $XDG_STATE_HOME/zegwerk/portaal-herstel (or under
    // ~/.local/state); none without a home.
    static std::optional<std::filesystem::path> standaardTokenBestand();
    // Reads and writes the token; the file is made 0600 in a 0700 folder. A token is one line of
    // printable ASCII; anything else is ignored.
    static std::optional<std::string> leesToken(const std::filesystem::path& bestand);
    static bool bewaarToken(const std::filesystem::path& bestand, const std::string& token);

  signals:
    // The clipboard's owner changed: the types it offers, and whether this session is the owner.
    void eigenaarGewijzigd(const QStringList& soorten, bool wijZelf);
    // The desktop asks for our clipboard contents in one type (someone pastes).
    void overdrachtGevraagd(const QString& soort, uint serienummer);
    void gestopt();

  private slots:
    void gesloten();
    void eigenaarSignaal(const QDBusMessage& bericht);
    void overdrachtSignaal(const QDBusMessage& bericht);

  private:
    // The clipboard's signals on `bus_`, where the clipboard is asked for.
    void volgKlembord();
    bool isEigenSessie(const QDBusMessage& bericht) const;
    void vraagKlembord();
    void kiesApparaten();
    void startSessie();
    void zet(Stand nieuw);
    void log(const std::string& regel);
    void toets(int code, bool omlaag);
    void pomp();

    QDBusConnection bus_;
    std::filesystem::path tokenBestand_;
    bool klembordGevraagd_;
    Stand stand_ = Stand::uit;
    QString sessie_;
    bool klembordAan_ = false;
    bool zonderBusMislukt_ = false; // `onbeschikbaar` because the connection went
    bool metToken_ = false;
    PortaalGeheugen geheugen_ = PortaalGeheugen::onbekend;
    std::function<void(Stand)> klaar_;
    std::chrono::steady_clock::time_point laatsteToets_{};
    std::deque<std::pair<int, bool>> rij_; // keys waiting for the one on its way
    bool onderweg_ = false;
    unsigned generatie_ = 0;
};

// The clipboard of the portal's remote desktop session, as the paster's clipboard. Our contents stay
// with us and go out when the desktop asks for them (someone pastes), which is also how we know that
// the target fetched the text. A snapshot reads every type the current owner offers, off the main
// thread and within `momentopnameTijd`. While the session's clipboard is not on (the session still
// starting, refused, or a portal without a clipboard), everything goes to `terugval` when given.
class PortaalKlembord final : public QObject, public PlakKlembord {
    Q_OBJECT
  public:
    static constexpr const char* tijdelijkType = "org.nspasteboard.TransientType";
    static constexpr const char* wachtwoordHint = "x-kde-passwordManagerHint";
    static constexpr std::chrono::milliseconds momentopnameTijd{500};

    explicit PortaalKlembord(PortaalBediening& bediening, std::unique_ptr<PlakKlembord> terugval = nullptr);
    ~PortaalKlembord() override;

    int64_t wijzigingsteller() const override;
    // Bounded by `momentopnameTijd`; what did not arrive in time is missing from it.
    KlembordInhoud momentopname() override;
    int64_t schrijf(const std::string& tekst) override;
    void herstel(const KlembordInhoud& opname) override;
    int64_t zetTekst(const std::string& tekst) override;
    int64_t leesbeurten() const override;
    bool teltLeesbeurten() const override;
    // None when the owner's types are unknown (no owner change seen yet) or it did not answer in time.
    void neemMomentopname(std::function<void(std::optional<KlembordInhoud>)> klaar) override;

  private:
    void bied(std::map<std::string, std::string> items);
    void eigenaar(const QStringList& soorten, bool wijZelf);
    void overdracht(const QString& soort, uint serienummer);

    PlakKlembord* terugval() const { return bediening_.klembordAan() ? nullptr : terugval_.get(); }

    PortaalBediening& bediening_;
    std::unique_ptr<PlakKlembord> terugval_;
    int64_t teller_ = 0;
    int64_t leesbeurten_ = 0;
    bool wijEigenaar_ = false;
    std::map<std::string, std::string> onzeItems_;
    std::optional<QStringList> aangeboden_; // the types the other owner offers; none when not known
    std::shared_ptr<PortaalKlembord*> zelf_ = std::make_shared<PortaalKlembord*>(this);
};

// Pasting through the portal: the chord goes out through the remote desktop session; where the paste
// lands is told by another source (AT-SPI, the compositor), which this class only passes on.
class PortaalPlakToegang final : public PlakToegang {
  public:
    // `doel` may be null (no target known: the paster then leaves the text on the clipboard). `akkoord`
    // tells the chord the focused program wants; without it Control+V.
    PortaalPlakToegang(PortaalBediening& bediening, PlakToegang* doel,
                       std::function<PlakAkkoord()> akkoord = {})
        : bediening_(bediening), doel_(doel), akkoord_(std::move(akkoord)) {}

    bool vertrouwd() override { return bediening_.stand() == PortaalBediening::Stand::actief; }
    std::optional<DesktopPlakDoel> huidigPlakDoel() override {
        return doel_ ? doel_->huidigPlakDoel() : std::nullopt;
    }
    void leesVeld(int32_t procesId, std::function<void(std::optional<FocusVeld>)> klaar) override {
        if (doel_)
            doel_->leesVeld(procesId, std::move(klaar));
        else
            klaar(std::nullopt);
    }
    void stuurPlaktoets() override { bediening_.stuurAkkoord(akkoord_ ? akkoord_() : PlakAkkoord::controlV); }

  private:
    PortaalBediening& bediening_;
    PlakToegang* doel_;
    std::function<PlakAkkoord()> akkoord_;
};

} // namespace zegwerk::app
