// The desktop clipboard (the CLIPBOARD selection) through QClipboard. A snapshot keeps every format the
// owner offers, byte for byte as it hands them out. The change count moves with every change of
// contents, ours and other programs'. Must be made and used on the GUI thread.
#pragma once

#include "Regelaar/KlembordPlakker.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace zegwerk::app {

class Systeemklembord final : public QObject, public PlakKlembord, private QAbstractNativeEventFilter {
  public:
    // Marks contents that are about to be replaced again, so clipboard managers leave them out.
    static constexpr const char* tijdelijkType = "org.nspasteboard.TransientType";
    // KDE's form of the same, honoured by Klipper and most other managers on Linux.
    static constexpr const char* wachtwoordHint = "x-kde-passwordManagerHint";

    Systeemklembord();
    ~Systeemklembord() override;

    int64_t wijzigingsteller() const override { return teller_; }
    KlembordInhoud momentopname() override;
    int64_t schrijf(const std::string& tekst) override;
    void herstel(const KlembordInhoud& opname) override;
    int64_t zetTekst(const std::string& tekst) override;
    int64_t leesbeurten() const override { return leesbeurten_; }
    bool teltLeesbeurten() const override { return klembordAtoom_ != 0; }
    // Off the main thread, within `momentopnameTijd` for the whole; contents of this process itself are
    // taken at once.
    void neemMomentopname(std::function<void(std::optional<KlembordInhoud>)> klaar) override;
    bool heeftSelectie() const override { return primairAtoom_ != 0; }
    void neemSelectieOp(std::function<void(std::optional<KlembordInhoud>)> klaar) override;
    int64_t zetSelectie(const std::string& tekst) override;
    int64_t selectieteller() const override { return selectieTeller_; }
    void herstelSelectie(const KlembordInhoud& opname) override;

    static constexpr std::chrono::milliseconds momentopnameTijd{500};

  private:
    bool nativeEventFilter(const QByteArray& soort, void* bericht, qintptr* resultaat) override;

    int64_t teller_ = 0;
    int64_t selectieTeller_ = 0;
    int64_t leesbeurten_ = 0;
    // X11 atoms; zero without an X11 connection.
    uint32_t klembordAtoom_ = 0;
    uint32_t primairAtoom_ = 0;
    std::set<uint32_t> geenGegevens_; // requests that fetch no contents: format lists, time stamps, markers
    std::string scherm_;              // the X display's name, for a connection of the snapshot's own
    // Answers from the worker arrive after the main loop's current work; they check this first.
    std::shared_ptr<Systeemklembord*> zelf_ = std::make_shared<Systeemklembord*>(this);
};

} // namespace zegwerk::app
