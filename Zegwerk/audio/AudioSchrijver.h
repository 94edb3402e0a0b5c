// Recording files written while recording: AAC in an m4a container, or 16-bit PCM WAV; both 16 kHz mono.
#pragma once

#include <memory>
#include <string>

namespace zegwerk {

class AudioSchrijver {
  public:
    virtual ~AudioSchrijver() = default;
    // Adds 16 kHz mono samples. Throws AudioSysteemFout; after a failure the file is not usable.
    virtual void schrijf(const float* samples, int aantal) = 0;
    // Hands what is held back to the encoder now, so it works on it while the last sound comes in.
    // Throws AudioSysteemFout.
    virtual void spoel() {}
    // Writes what is still pending and completes the file; closes it in every case. Throws AudioSysteemFout.
    virtual void sluit() = 0;
};

// Both take over the open descriptor `fd` (closed by sluit() or on destruction) and throw AudioSysteemFout.
// AAC-LC at 32 kbit/s; the encoder runs as samples arrive, so closing only drains its last frames.
std::unique_ptr<AudioSchrijver> maakM4aSchrijver(int fd);
std::unique_ptr<AudioSchrijver> maakWavSchrijver(int fd);

// The m4a file written by a child process running the encoder program, so the codec libraries (and the
// hundred libraries they pull in) are loaded only while a recording is written and leave with it.
// Samples go to the child over a socket; closing waits (bounded) for the child to say the file is
// complete. Throws AudioSysteemFout when the program cannot be started.
std::unique_ptr<AudioSchrijver> maakM4aSchrijverInKind(int fd, const std::string& programma);
// The encoder program: "zegwerk-aac" beside this program, or in ../libexec/zegwerk; empty when neither.
std::string aacProgramma();
// The encoder program's whole work: float samples from standard input into an m4a file on standard
// output; one status byte (0: complete) to standard input's peer at the end. The process's exit code.
int aacKindHoofd();

} // namespace zegwerk
