// Which scene graph draws the panels. A GL driver that renders on the CPU (llvmpipe and its kin, on a
// machine without a usable GPU) makes the GL scene graph cost far more CPU and memory than Qt Quick's
// own software renderer, which draws the waveform's painted capsule instead of the shader.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zegwerk::app {

// Whether a GL_RENDERER string names a driver that rasterises on the CPU.
bool isSoftwareRenderer(std::string_view glRenderer);

// Asks a child process which GL renderer this display gives, so this process never loads the GL
// driver just to ask. Start it before the application object exists (the child makes its own), then
// hand it to kiesSceneGraph once the application object is made.
class RendererVraag {
  public:
    RendererVraag() = default;
    RendererVraag(const RendererVraag&) = delete;
    RendererVraag& operator=(const RendererVraag&) = delete;
    ~RendererVraag();

    // Starts the child, unless the user chose a scene graph through Qt's environment variables.
    void start(int argc, char** argv);
    // The renderer's name; empty when the child found no GL; none when it did not answer within
    // `grens` or was not asked.
    std::optional<std::string> antwoord(std::chrono::milliseconds grens);

  private:
    int kind_ = -1;
    int lees_ = -1;
};

// Switches Qt Quick to its software renderer when the GL renderer rasterises on the CPU. Before the
// first Qt Quick window; returns whether it switched.
bool kiesSceneGraph(RendererVraag& vraag);

} // namespace zegwerk::app
