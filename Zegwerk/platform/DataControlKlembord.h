// The clipboard in a Wayland session through the compositor's data-control protocol, which reads and
// sets the selection without keyboard focus (the X11 clipboard reaches Wayland-native programs only
// while an XWayland window has focus). Like the X11 one: a snapshot keeps every format byte for byte, the
// change count moves with every change of contents, and every time another program fetches the data of
// our contents counts as a read. Made and used on the main thread.
#pragma once

#include "Regelaar/KlembordPlakker.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

namespace zegwerk::app {

class WaylandVerbinding;

class DataControlKlembord final : public PlakKlembord {
  public:
    static constexpr std::chrono::milliseconds momentopnameTijd{500};

    // Null when the compositor offers no data control.
    static std::unique_ptr<DataControlKlembord> maak(std::shared_ptr<WaylandVerbinding> verbinding);
    ~DataControlKlembord() override;

    int64_t wijzigingsteller() const override { return teller_; }
    // Waits for the owner at most `momentopnameTijd`; formats that did not come in time are left out.
    KlembordInhoud momentopname() override;
    int64_t schrijf(const std::string& tekst) override;
    void herstel(const KlembordInhoud& opname) override;
    int64_t zetTekst(const std::string& tekst) override;
    int64_t leesbeurten() const override { return leesbeurten_; }
    void neemMomentopname(std::function<void(std::optional<KlembordInhoud>)> klaar) override;

    // For the protocol's listeners.
    void nieuwAanbod(zwlr_data_control_offer_v1* aanbod);
    void aanbodSoort(zwlr_data_control_offer_v1* aanbod, const char* soort);
    void selectie(zwlr_data_control_offer_v1* aanbod);
    void verstuur(zwlr_data_control_source_v1* bron, const char* soort, int fd);
    void vervangen(zwlr_data_control_source_v1* bron);
    void klaarMetApparaat();

  private:
    DataControlKlembord() = default;
    void zet(std::map<std::string, std::string> inhoud);
    // The pipes of a read of every format of the current selection, each already asked for.
    std::vector<std::pair<std::string, int>> vraagAlles();

    std::shared_ptr<WaylandVerbinding> verbinding_;
    zwlr_data_control_device_v1* apparaat_ = nullptr;
    // Offers announced, with their formats, until the selection names one of them.
    std::map<zwlr_data_control_offer_v1*, std::vector<std::string>> aanbiedingen_;
    zwlr_data_control_offer_v1* huidig_ = nullptr;
    std::vector<std::string> huidigeSoorten_;
    // Our own contents, each until the compositor says another replaced it; `eigen_` is the one that
    // is the selection now, if any.
    std::map<zwlr_data_control_source_v1*, std::shared_ptr<const std::map<std::string, std::string>>>
        bronnen_;
    zwlr_data_control_source_v1* eigen_ = nullptr;
    int64_t teller_ = 0;
    int64_t leesbeurten_ = 0;
    std::shared_ptr<DataControlKlembord*> zelf_ = std::make_shared<DataControlKlembord*>(this);
};

} // namespace zegwerk::app
