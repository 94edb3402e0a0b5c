#include "fakes/Nep.h"

#include <algorithm>

namespace zegwerk::app::nep {

class VirtueleKlok::NepWekker : public Wekker {
public:
    explicit NepWekker(std::weak_ptr<Item> item) : item_(std::move(item)) {}
    ~NepWekker() override { stop(); }
    void stop() override {
        if (auto i = item_.lock()) i->actief = false;
    }
    bool actief() const override {
        auto i = item_.lock();
        return i && i->actief;
    }

private:
    std::weak_ptr<Item> item_;
};

std::unique_ptr<Wekker> VirtueleKlok::plan(double seconden, bool herhalend, std::function<void()> taak) {
    auto item = std::make_shared<Item>();
    item->volgende = tijd_ + seconden;
    item->interval = seconden;
    item->herhalend = herhalend;
    item->volgorde = teller_++;
    item->taak = std::move(taak);
    items_.push_back(item);
    return std::make_unique<NepWekker>(item);
}

std::unique_ptr<Wekker> VirtueleKlok::herhaal(double seconden, std::function<void()> taak) {
    return plan(seconden, true, std::move(taak));
}

std::unique_ptr<Wekker> VirtueleKlok::eenmalig(double seconden, std::function<void()> taak) {
    return plan(seconden, false, std::move(taak));
}

void VirtueleKlok::opHoofdlus(std::function<void()> taak) {
    std::lock_guard lock(wachtrijSlot_);
    wachtrij_.push_back(std::move(taak));
}

void VirtueleKlok::voerWachtendeUit() {
    for (;;) {
        std::function<void()> taak;
        {
            std::lock_guard lock(wachtrijSlot_);
            if (wachtrij_.empty()) return;
            taak = std::move(wachtrij_.front());
            wachtrij_.pop_front();
        }
        taak();
    }
}

void VirtueleKlok::verstrijk(double seconden) {
    const double einde = tijd_ + seconden;
    voerWachtendeUit();
    for (;;) {
        std::erase_if(items_, [](const auto& i) { return !i->actief; });
        auto volgende = std::min_element(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
            return a->volgende != b->volgende ? a->volgende < b->volgende : a->volgorde < b->volgorde;
        });
        if (volgende == items_.end() || (*volgende)->volgende > einde + 1e-9) break;
        auto item = *volgende;
        tijd_ = std::max(tijd_, item->volgende);
        if (item->herhalend)
            item->volgende += item->interval;
        else
            item->actief = false;
        auto taak = item->taak; // the task may drop its own timer
        taak();
        voerWachtendeUit();
    }
    tijd_ = einde;
    voerWachtendeUit();
}

std::size_t VirtueleKlok::actieveWekkers() const {
    return static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), [](const auto& i) { return i->actief; }));
}

void NepMonitor::pasAan(bool invoermonitoring, bool toegankelijkheid) {
    noteer("pasAan");
    mechanisme_ = invoermonitoring ? Mechanisme::tap : toegankelijkheid ? Mechanisme::nsEvent : Mechanisme::geen;
}

bool NepMonitor::registreerWissel(const std::optional<Toetscombinatie>& combinatie) {
    noteer("registreerWissel");
    if (!combinatie || !combinatie->isGeldig()) return true;
    return !wisselBezet;
}

} // namespace zegwerk::app::nep
