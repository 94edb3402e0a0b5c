// Starting at login, the XDG way: a desktop entry in the autostart folder that runs this executable.
// A desktop never asks for approval of it, so the login item is either on or off.
#pragma once

#include "Regelaar/Poorten.h"

#include <QString>

#include <optional>
#include <string>

namespace zegwerk::app {

// The XDG autostart entry.
class AutostartInlogitem : public Inlogitem {
  public:
    // `programma` empty: this executable.
    explicit AutostartInlogitem(QString bestand = standaardBestand(), QString programma = {});

    // $XDG_CONFIG_HOME/autostart/zegwerk.desktop (~/.config when the variable is not set).
    static QString standaardBestand();

    // On when the entry is there and not switched off (Hidden, X-GNOME-Autostart-enabled=false).
    InlogStand stand() const override;
    std::optional<std::string> melding() const override;
    std::optional<std::string> zetStartBijInloggen(bool gewenst) override;

  private:
    QString bestand_;
    QString programma_;
};

// The Exec value that runs `programma` with no arguments, quoted and escaped as desktop entries need.
QString desktopExec(const QString& programma);

} // namespace zegwerk::app
