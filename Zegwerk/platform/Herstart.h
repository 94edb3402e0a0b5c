// Relaunch: a new instance of this executable starts, says it runs, and only then does this one quit.
// When the new one cannot be started or dies before it says so, this instance keeps running.
//
// The two meet on a one-off local socket in the private runtime folder. The old instance keeps its end
// open until its process is gone, so the new one takes over (single instance, hot key, devices) only
// after the old one has let go of everything.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace zegwerk::app {

inline constexpr char herstartVlag[] = "--herstart";

class Herstart : public QObject {
  public:
    // `programma` empty: this executable. `map`: a folder of this user's own (made with mode 0700).
    explicit Herstart(QString programma, QString map, int wachtMs = 15000);
    ~Herstart() override;

    // Starts the new instance. Once it has said it runs, `stoppen` runs (on the main thread, after the
    // current work); when it cannot be started, ends early or stays silent for too long, `mislukt` runs
    // instead. One relaunch at a time: a second call while one is under way does nothing.
    void start(std::function<void()> stoppen, std::function<void()> mislukt);
    bool bezig() const { return server_ != nullptr; }

  private:
    void klaar(bool gelukt);

    QString programma_;
    QString map_;
    int wachtMs_;
    std::unique_ptr<QLocalServer> server_;
    QTimer controle_;
    qint64 pid_ = 0;
    int verstreken_ = 0;
    std::function<void()> stoppen_;
    std::function<void()> mislukt_;
};

enum class HerstartStap {
    geen,     // no relaunch asked: start as usual
    doorgaan, // the old instance was told and has ended (or did not within the wait): start as usual
    stoppen,  // the old instance gave up on this one: end quietly
};

// In a new instance, before anything else takes hold: when the arguments carry the relaunch flag,
// confirms to the old instance and waits, at most `wachtMs`, until it has ended.
HerstartStap herstartAfronden(const QStringList& argumenten, int wachtMs = 30000);

} // namespace zegwerk::app
