// An engine that hands buffers to the tap only when the benchmark says so.
#pragma once

#include "AudioEngine.h"

#include <functional>
#include <optional>
#include <utility>

namespace zegwerk {

class BankEngine final : public AudioEngine {
  public:
    std::optional<InvoerFormaat> hardwareFormaat() override { return formaat; }
    std::optional<InvoerFormaat> uitvoerFormaat() override { return formaat; }
    bool stemverwerking() const override { return false; }
    void zetStemverwerking(bool) override {}
    // The bus number and format arguments are ignored; a new block replaces any earlier one.
    void installeerTap(int, InvoerFormaat, TapBlok blok) override { tap = std::move(blok); }
    // An empty `tap` is the signal a feeder checks to stop delivering buffers.
    void verwijderTap() override { tap = nullptr; }
    void bereidVoor() override {}
    void start() override { loopt = true; }
    void stop() override { loopt = false; }
    bool isRunning() const override { return loopt; }
    void reset() override {}
    void zetOpConfiguratieWijziging(std::function<void()>) override {}
    bool invoerIsBluetooth() override { return false; }

    // 48 kHz, two channels.
    InvoerFormaat formaat{48000, 2};
    TapBlok tap;
    bool loopt = false;
};

} // namespace zegwerk
