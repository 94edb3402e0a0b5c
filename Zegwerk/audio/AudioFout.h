// Failures of the microphone recorder and of the audio layers beneath it.
#pragma once

#include "Basis/Fout.h"
#include <exception>
#include <stdexcept>
#include <string>

namespace zegwerk {

// The recorder's own failures; what() is the localised description.
class OpnameFout : public std::runtime_error {
  public:
    enum class Geval { geenInvoer, omzetten };

    explicit OpnameFout(Geval geval);
    Geval geval() const { return geval_; }

  private:
    Geval geval_;
};

// A failure reported by the sound server, the codec library or the file system; what() says what failed.
class AudioSysteemFout : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A program the recorder needs is missing from the installation or cannot be run: trying again does
// not help, installing again does.
class OntbrekendHulpprogramma : public AudioSysteemFout {
  public:
    using AudioSysteemFout::AudioSysteemFout;
};

} // namespace zegwerk
