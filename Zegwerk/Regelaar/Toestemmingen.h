// The three permissions the desktop needs, read as one value.
#pragma once

#include <string>

namespace zegwerk::app {

struct Toestemmingen {
    enum class Stand { onbekend, toegestaan, geweigerd };

    Stand microfoon = Stand::onbekend;
    Stand invoermonitoring = Stand::onbekend;
    bool toegankelijkheid = false;

    // Any of the three not granted.
    bool ontbreekt() const {
        return microfoon != Stand::toegestaan || invoermonitoring != Stand::toegestaan || !toegankelijkheid;
    }
    // The log text of the three states.
    std::string samenvatting() const;

    friend bool operator==(const Toestemmingen&, const Toestemmingen&) = default;
};

} // namespace zegwerk::app
