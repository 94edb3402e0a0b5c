/*
 * Sets the application's name, icon and desktop file name, sets Qt's locale and translator,
 * reports the desktop's dark look, and turns SIGTERM, SIGINT and SIGHUP into a quit of the Qt
 * event loop. The signal handler only writes one byte into one end of a file-scope socket pair. A
 * QSocketNotifier on the other end reads that byte on the main thread and calls
 * QCoreApplication::quit. The pair is shared by the handler, the notifier's lambda and the
 * destructor.
 */
#include "platform/Systeem.h"

#include "Basis/Lokalisatie.h"
#include "gezicht/Bureaublad.h"
#include "gezicht/Ikonen.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QTranslator>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zegwerk::app {

bool QtUiterlijk::systeemIsDonker() const {
    return Bureaublad::gedeeld().donker();
}

void zetAppIdentiteit() {
    // Before the first window: the window class is taken from it then.
    QGuiApplication::setApplicationName(QStringLiteral("zegwerk"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Zegwerk"));
    QGuiApplication::setWindowIcon(appIkoon());
    QGuiApplication::setDesktopFileName(QStringLiteral("zegwerk"));
}

QString zetQtTaal() {
    const Bundel& b = bundel();
    // Without a translation in use the language is "nl".
    const QString taal = b.vertaald() ? QString::fromStdString(b.taal()) : QStringLiteral("nl");
    // "nl" is pinned to Dutch as used in the Netherlands; any other code is parsed by QLocale.
    const QLocale locale(taal == QLatin1String("nl") ? QLocale(QLocale::Dutch, QLocale::Netherlands)
                                                     : QLocale(taal));
    QLocale::setDefault(locale);
    // Lives as long as the application; installed once.
    static QTranslator* vertaler = nullptr;
    // Without a QCoreApplication only the locale default is set. A failed load leaves `vertaler`
    // null, so a later call tries again.
    if (!vertaler && QCoreApplication::instance()) {
        auto* nieuw = new QTranslator(QCoreApplication::instance());
        if (nieuw->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(nieuw);
            vertaler = nieuw;
        } else {
            delete nieuw;
        }
    }
    return taal;
}

namespace {

int signaalPaar[2] = {-1, -1};

// Does nothing but write(2), which may run inside a signal handler.
void opSignaal(int) {
    char c = 1;
    // The write end is non-blocking. If the write fails because bytes are already pending, those
    // pending bytes still wake the notifier.
    [[maybe_unused]] auto n = ::write(signaalPaar[0], &c, 1);
}

} // namespace

AfsluitSignalen::AfsluitSignalen() {
    // If the pair cannot be made, nothing is installed and the signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signaalPaar) != 0) return;
    ::fcntl(signaalPaar[0], F_SETFL, O_NONBLOCK);
    melder_ = std::make_unique<QSocketNotifier>(signaalPaar[1], QSocketNotifier::Read);
    connect(melder_.get(), &QSocketNotifier::activated, this, []() {
        char c;
        // Drains the byte so the notifier does not report the same data again.
        [[maybe_unused]] auto n = ::read(signaalPaar[1], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = opSignaal;
    sigemptyset(&sa.sa_mask);
    // System calls interrupted by the signal resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &sa, nullptr);
}

AfsluitSignalen::~AfsluitSignalen() {
    // Default actions come back first, so a late signal cannot write to a descriptor that is about
    // to close.
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::signal(s, SIG_DFL);
    // The notifier goes before the descriptor it watches is closed.
    melder_.reset();
    for (int& fd : signaalPaar)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

} // namespace zegwerk::app
