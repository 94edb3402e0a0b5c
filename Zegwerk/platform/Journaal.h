// The system log: journald's native socket with the subsystem and category as fields, or syslog where
// no journal runs.
#pragma once

#include "Regelaar/Poorten.h"

#include <string>

namespace zegwerk::app {

class Journaal : public SysteemLog {
  public:
    static constexpr const char* subsystem = "design.korbelin.zegwerk.mac";
    static constexpr const char* categorie = "dictaat";

    explicit Journaal(std::string socketPad = "/run/systemd/journal/socket");
    ~Journaal() override;
    Journaal(const Journaal&) = delete;
    Journaal& operator=(const Journaal&) = delete;

    bool infoAan() const override;
    void info(std::string_view regel) override;

    // One journal entry in the native protocol.
    static std::string bericht(std::string_view regel);

  private:
    bool naarJournaal(std::string_view regel);

    std::string socketPad_;
    int fd_ = -1;
};

} // namespace zegwerk::app
