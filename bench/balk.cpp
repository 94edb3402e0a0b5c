// The floating bar's cost on a display (scripts/met-diensten): CPU time of the whole process per
// second of wall time, and frames drawn, at rest and while a dictation listens. At rest the bar
// should draw nothing at all; listening should stay a small share of one core on the software
// renderer (QT_QUICK_BACKEND=software unless the environment names another).
#include "fakes/Nep.h"
#include "gezicht/Gezicht.h"
#include "platform/QtPlanner.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <ctime>

using namespace zegwerk;
using namespace zegwerk::app;

namespace {

double cpuSeconden() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void draai(int ms) {
    QEventLoop lus;
    QTimer::singleShot(ms, &lus, &QEventLoop::quit);
    lus.exec();
}

// A recorder whose level wanders like speech, so the waveform has something to follow.
class SprekendeOpnemer : public nep::NepOpnemer {
  public:
    using nep::NepOpnemer::NepOpnemer;
    double niveau() override {
        const double t =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        return -40 + 25 * std::sin(7 * t) * std::sin(1.3 * t);
    }
};

class SprekendeOpnemers : public nep::NepOpnemers {
  public:
    std::unique_ptr<Opnemer> maak() override {
        staten.push_back(std::make_shared<nep::NepOpnemerStaat>());
        return std::make_unique<SprekendeOpnemer>(staten.back());
    }
};

struct Opzet {
    nep::VirtueleKlok klok;
    nep::NepToestemmingen toestemmingen;
    SprekendeOpnemers opnemers;
    nep::NepUiterlijk uiterlijk;
    QtPlanner qt;
    std::unique_ptr<Regelaar> regelaar;
    QtBalkOmgeving* omgeving = nullptr;
    std::unique_ptr<Balkbeheerder> beheer;
    int beelden = 0;

    Opzet() {
        toestemmingen.nu = nep::NepToestemmingen::alles();
        auto standaard = std::make_shared<GeheugenStandaardOpslag>();
        GedeeldeOpslag(standaard).schrijfCloudToestemming(
            CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, klok.nu()));
        regelaar = std::make_unique<Regelaar>(
            nep::nepOnderdelen(klok, toestemmingen, opnemers, uiterlijk, standaard));
        auto o = std::make_unique<QtBalkOmgeving>(qt);
        omgeving = o.get();
        beheer = std::make_unique<Balkbeheerder>(qt, std::move(o));
        regelaar->opstarten();
        beheer->start(*regelaar);
        QObject::connect(omgeving->venster(), &QQuickWindow::afterFrameEnd, [this] { ++beelden; });
    }
    ~Opzet() { beheer->stop(); }
};

void meet(benchmark::State& state, bool luisteren) {
    Opzet o;
    if (luisteren) o.regelaar->startDictaat(Regelaar::Bron::menu);
    if (luisteren != (o.regelaar->toestand() == Regelaar::Toestand::neemtOp)) {
        state.SkipWithError("de opname begon niet");
        return;
    }
    draai(1500); // opening, first frames, the shader
    double cpu = 0, wand = 0;
    int beelden = 0;
    for (auto _ : state) {
        o.beelden = 0;
        const double c0 = cpuSeconden();
        const auto t0 = std::chrono::steady_clock::now();
        draai(2000);
        cpu += cpuSeconden() - c0;
        wand += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        beelden += o.beelden;
        state.SetIterationTime(2.0);
    }
    GolfModel& golf = o.omgeving->model()->golf();
    state.counters["terugval"] = golf.terugval();
    state.counters["cpu_per_s"] = cpu / wand;
    state.counters["beelden_per_s"] = beelden / wand;
}

void BM_BalkInRust(benchmark::State& state) {
    meet(state, false);
}
void BM_BalkLuistert(benchmark::State& state) {
    meet(state, true);
}
BENCHMARK(BM_BalkInRust)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BalkLuistert)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
