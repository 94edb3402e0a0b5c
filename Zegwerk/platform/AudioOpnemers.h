// The recorder's sweep of leftover recordings behind the controller's port.
#pragma once

#include "AudioOpnemer.h"
#include "Regelaar/Poorten.h"

namespace zegwerk::app {

class AudioOpnemers : public Opnemers {
public:
    int ruimOudeOpnamesOp() override { return AudioOpnemer::ruimOudeOpnamesOp(); }
};

} // namespace zegwerk::app
