/*
 * Finds the OpenGL renderer in a forked child that reports its name through a pipe. start begins
 * the probe early. antwoord later collects the name with a deadline and reaps the child.
 * kiesSceneGraph switches Qt Quick to the software backend when the renderer is a software
 * rasteriser or no name came back.
 */
#include "gezicht/Weergave.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zegwerk::app {

// The renderer name is lowered and searched for any known software renderer. For example,
// "LLVMPIPE" matches llvmpipe.
bool isSoftwareRenderer(std::string_view glRenderer) {
    std::string klein(glRenderer);
    std::transform(klein.begin(), klein.end(), klein.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* naam : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (klein.find(naam) != std::string::npos) return true;
    return false;
}

namespace {

[[noreturn]] void vraagInKind(int argc, char** argv, int schrijf) {
    // A child of its own: its GL driver and display connection go when it ends.
    QGuiApplication app(argc, argv);
    QOpenGLContext context;
    QOffscreenSurface oppervlak;
    oppervlak.create();
    if (context.create() && context.makeCurrent(&oppervlak)) {
        const auto* naam = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
        if (naam) {
            std::string tekst(naam);
            // The answer is capped at 200 bytes.
            tekst = tekst.substr(0, 200);
            (void)!write(schrijf, tekst.data(), tekst.size());
        }
    }
    // _exit ends the child without running the exit handlers or destructors it inherited from the
    // parent. Closing the write end then gives the parent end-of-file.
    _exit(0);
}

} // namespace

RendererVraag::~RendererVraag() {
    if (lees_ >= 0) close(lees_);
    if (kind_ > 0) {
        kill(kind_, SIGKILL);
        waitpid(kind_, nullptr, 0);
    }
}

void RendererVraag::start(int argc, char** argv) {
    // When a backend is already chosen through the environment, no probe is started. antwoord then
    // returns no value, and kiesSceneGraph leaves the choice alone.
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return;
    int buis[2];
    if (pipe2(buis, O_CLOEXEC) != 0) return;
    const pid_t kind = fork();
    if (kind == 0) {
        close(buis[0]);
        vraagInKind(argc, argv, buis[1]);
    }
    // The parent must close its copy of the write end. Otherwise read never sees end-of-file while
    // the parent is still running.
    close(buis[1]);
    if (kind < 0) {
        close(buis[0]);
        return;
    }
    kind_ = kind;
    lees_ = buis[0];
}

std::optional<std::string> RendererVraag::antwoord(std::chrono::milliseconds grens) {
    if (lees_ < 0) return std::nullopt;
    std::string tekst;
    const auto eind = std::chrono::steady_clock::now() + grens;
    bool klaar = false;
    while (!klaar) {
        const auto over =
            std::chrono::duration_cast<std::chrono::milliseconds>(eind - std::chrono::steady_clock::now());
        if (over.count() <= 0) break;
        pollfd p{lees_, POLLIN, 0};
        // A timeout or a poll error ends the wait without an answer.
        if (poll(&p, 1, int(over.count())) <= 0) break;
        char buf[256];
        const ssize_t n = read(lees_, buf, sizeof buf);
        if (n > 0)
            tekst.append(buf, size_t(n));
        else
            klaar = true; // the child closed its end: done
    }
    close(lees_);
    lees_ = -1;
    // A child that hangs in a driver is not waited for.
    if (!klaar) kill(kind_, SIGKILL);
    // The child is reaped in every case, whether it finished or was killed.
    waitpid(kind_, nullptr, 0);
    kind_ = -1;
    if (!klaar) return std::nullopt;
    return tekst;
}

bool kiesSceneGraph(RendererVraag& vraag) {
    const auto renderer = vraag.antwoord(std::chrono::milliseconds(3000));
    // An empty answer: the child found no GL at all, or its driver crashed.
    if (!renderer || !(renderer->empty() || isSoftwareRenderer(*renderer))) return false;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}

} // namespace zegwerk::app
