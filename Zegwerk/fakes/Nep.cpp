/*
 * Implements the fakes: a virtual clock, a hot-key monitor and a scripted recorder. The clock runs
 * its timers and main-loop hand-overs only when a test moves time forward. The monitor picks its
 * mechanism from the permissions it is given. The recorder logs each call into shared,
 * test-scripted state. Each timer is an Item held strongly by the clock and weakly by the handle
 * returned to the caller, so dropping the handle deactivates the item and the next verstrijk
 * erases it.
 */
#include "fakes/Nep.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace zegwerk::app::nep {

class VirtueleKlok::NepWekker : public Wekker {
  public:
    explicit NepWekker(std::weak_ptr<Item> item) : item_(std::move(item)) {}
    // Destroying the handle stops the timer, so a caller must keep the handle for as long as the
    // timer should run.
    ~NepWekker() override { stop(); }
    void stop() override {
        if (auto i = item_.lock()) i->actief = false;
    }
    bool actief() const override {
        // The lock fails once the clock has erased the item, and the timer then reads as inactive.
        auto i = item_.lock();
        return i && i->actief;
    }

  private:
    std::weak_ptr<Item> item_;
};

std::unique_ptr<Wekker> VirtueleKlok::plan(double seconden, bool herhalend, std::function<void()> taak) {
    auto item = std::make_shared<Item>();
    // Due times are relative to the current virtual time. volgorde comes from a running counter,
    // so timers that fall due together fire in the order they were planned.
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
            // One task is taken under the lock and run outside it, so a task may post further
            // hand-overs without deadlocking. Those are picked up before the function returns.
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
        // Stopped timers are erased before the next one is chosen, so a timer stopped by an
        // earlier task in the same step never fires.
        std::erase_if(items_, [](const auto& i) { return !i->actief; });
        auto volgende = std::min_element(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
            return a->volgende != b->volgende ? a->volgende < b->volgende : a->volgorde < b->volgorde;
        });
        // The 1e-9 margin absorbs rounding from repeated addition. For example, ten steps of 0.1
        // may sum to just above 1.0 and must still fire within verstrijk(1).
        if (volgende == items_.end() || (*volgende)->volgende > einde + 1e-9) break;
        auto item = *volgende;
        // The clock never moves backward, even if a due time lies before the current time.
        tijd_ = std::max(tijd_, item->volgende);
        // A repeating timer advances one interval per firing. A 0.5 s timer inside verstrijk(2)
        // fires at 0.5, 1.0, 1.5 and 2.0.
        if (item->herhalend)
            item->volgende += item->interval;
        else
            item->actief = false;
        auto taak = item->taak; // the task may drop its own timer
        // Hand-overs posted by the task run before the next timer is chosen.
        taak();
        voerWachtendeUit();
    }
    // The clock ends exactly at the requested time, even when the last timer fired earlier.
    tijd_ = einde;
    voerWachtendeUit();
}

std::size_t VirtueleKlok::actieveWekkers() const {
    return static_cast<std::size_t>(
        std::count_if(items_.begin(), items_.end(), [](const auto& i) { return i->actief; }));
}

void NepMonitor::pasAan(bool invoermonitoring, bool toegankelijkheid) {
    noteer("pasAan");
    invoermonitoring_ = invoermonitoring;
    toegankelijkheid_ = toegankelijkheid;
    // Mechanisms are chosen in priority order: input monitoring (evdev) first, then the desktop's
    // shortcuts (portal), then accessibility (X11), otherwise none.
    mechanisme_ = invoermonitoring        ? Mechanisme::evdev
                  : bureaubladSneltoetsen ? Mechanisme::portaal
                  : toegankelijkheid      ? Mechanisme::x11
                                          : Mechanisme::geen;
}

void NepMonitor::trekSneltoetsenIn() {
    bureaubladSneltoetsen = false;
    const Mechanisme vorige = mechanisme_;
    pasAan(invoermonitoring_, toegankelijkheid_);
    // The callback fires only when withdrawing the shortcuts actually changes the mechanism.
    if (mechanisme_ != vorige && opMechanismeGewijzigd) opMechanismeGewijzigd();
}

bool NepMonitor::registreerWissel(const std::optional<Toetscombinatie>& combinatie) {
    noteer("registreerWissel");
    // An absent or invalid combination counts as registered. When wisselBezet is set, every valid
    // combination is refused.
    if (!combinatie || !combinatie->isGeldig()) return true;
    return !wisselBezet;
}

} // namespace zegwerk::app::nep

namespace zegwerk::app::nep {

void NepOpnemer::start(bool ruisonderdrukking) {
    s_->aanroepen.push_back("start");
    s_->starts.push_back(ruisonderdrukking);
    // startFouten counts down one failure per start. A failing start throws before `loopt` is set,
    // so `loopt` keeps its previous value.
    if (s_->startFouten > 0) {
        --s_->startFouten;
        throw std::runtime_error("start mislukt");
    }
    s_->ruisActief = ruisonderdrukking && s_->ruisKan;
    s_->loopt = true;
}

void NepOpnemer::begin(std::optional<AudioFormaat> formaat) {
    s_->aanroepen.push_back("begin");
    if (s_->beginFaalt) throw std::runtime_error("bestand mislukt");
    if (s_->onvolledigeInstallatie) throw OnvolledigeInstallatie("zegwerk-aac ontbreekt");
    s_->formaat = formaat;
    // A file is made only when both a format and a directory are given. It holds bestandGrootte
    // zero bytes.
    if (!formaat || s_->map.empty()) return;
    auto pad = s_->map / ("zegwerk-opname-" + Uuid::nieuw().tekst() + "." +
                          std::string(audioFormaat::bestandsextensie(*formaat)));
    std::ofstream(pad, std::ios::binary) << std::string(s_->bestandGrootte, '\0');
    s_->bestand = pad;
}

Opnemer::Afronding NepOpnemer::rondAf() {
    s_->aanroepen.push_back("rondAf");
    AudioMeting meting(16000);
    // Duration in samples at 16000 Hz, so duur 1.5 gives 24000.
    meting.aantalSamples = static_cast<int64_t>(s_->duur * 16000);
    Afronding a{Opname{s_->bestand, s_->formaat, meting, s_->schrijfFout}, nullptr};
    // When schrijfFout is set, the write error travels both in the recording and as an exception
    // for the caller.
    if (s_->schrijfFout) a.fout = std::make_exception_ptr(std::runtime_error("schijf vol"));
    return a;
}

void NepOpnemer::annuleer() {
    s_->aanroepen.push_back("annuleer");
    s_->loopt = false;
}

FormaatBesluit NepOpnemer::herstartNaWijziging() {
    s_->aanroepen.push_back("herstart");
    // An empty `herstart` makes the restart fail, and `loopt` stays as it was.
    if (!s_->herstart) throw std::runtime_error("geen invoer");
    s_->loopt = true;
    return *s_->herstart;
}

Regelaar::Onderdelen nepOnderdelen(Planner& planner, ToestemmingenBron& toestemmingen, Opnemers& opnemers,
                                   Uiterlijk& uiterlijk, std::shared_ptr<StandaardOpslag> standaard) {
    return Regelaar::Onderdelen{
        .planner = planner,
        .toestemmingenBron = toestemmingen,
        .opnemers = opnemers,
        .uiterlijk = uiterlijk,
        .standaard = std::move(standaard),
        .maakKluis = [] { return std::make_shared<GeheugenSleutelkluis>(); },
        .indicator = std::make_unique<NepIndicator>(),
        .balk = std::make_unique<NepBalk>(),
        .venster = std::make_unique<NepVenster>(),
        .logger = std::make_unique<NepLog>(),
        .maakMonitor = [](HoudToets t) { return std::make_unique<NepMonitor>(t); },
        .sync = nullptr,
    };
}

} // namespace zegwerk::app::nep
