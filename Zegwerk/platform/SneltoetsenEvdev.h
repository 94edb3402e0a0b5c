// Route `evdev`: the keyboards under /dev/input, read as input_event records. Reading is listen-only: the
// devices are never grabbed, so every other program still gets every key.
#pragma once

#include "platform/Sneltoetsen.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>
#include <vector>

namespace zegwerk::app {

class EvdevLuisteraar : public QObject, public Toetsluisteraar {
  public:
    // Every keyboard in `map` that this user may read, and keyboards that appear there later.
    explicit EvdevLuisteraar(QString map = QStringLiteral("/dev/input"));
    // Exactly these descriptors (devices, or pipes carrying the same records); they are closed with it.
    explicit EvdevLuisteraar(std::vector<int> descriptors);
    ~EvdevLuisteraar() override;

    bool start(Ontvanger ontvanger) override;
    void stop() override;
    bool aan() const override { return gestart_ && !apparaten_.empty(); }
    void zetAan() override;
    ToetsVlaggen huidigeVlaggen() const override;

    std::size_t aantalApparaten() const { return apparaten_.size(); }

  private:
    struct Apparaat;
    void zoekApparaten();
    void voegToe(int fd, QString pad);
    void lees(Apparaat& a);
    void verwijder(Apparaat* a);
    bool bestaat(const Apparaat* a) const;
    ToetsVlaggen alleVlaggen() const;

    QString map_;
    std::vector<int> vasteDescriptors_;
    bool gestart_ = false;
    Ontvanger ontvanger_;
    std::vector<std::unique_ptr<Apparaat>> apparaten_;
    std::unique_ptr<QFileSystemWatcher> bewaker_;
};

// Whether `map` holds at least one keyboard that this user may read.
bool evdevToetsenbordLeesbaar(const QString& map = QStringLiteral("/dev/input"));

} // namespace zegwerk::app
