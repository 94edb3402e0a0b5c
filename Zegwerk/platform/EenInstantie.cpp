#include "platform/EenInstantie.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QVariant>

#include <sys/socket.h>
#include <unistd.h>

namespace zegwerk::app {

namespace {

constexpr char verzoek[] = "heropen\n";
constexpr char bevestiging[] = "ok\n";

// The peer of a local connection runs as this user.
bool vanDezeGebruiker(const QLocalSocket& socket) {
    ucred cred{};
    socklen_t lengte = sizeof(cred);
    int fd = static_cast<int>(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &lengte) == 0 &&
           cred.uid == ::getuid();
}

} // namespace

EenInstantie::EenInstantie(QString map) : map_(std::move(map)) {
    connect(&server_, &QLocalServer::newConnection, this, &EenInstantie::nieuweVerbinding);
}

EenInstantie::Uitkomst EenInstantie::probeer() {
    // Two starts at the same moment: the lock makes one of them find the other listening.
    QLockFile slot(map_ + "/instantie.lock");
    if (!slot.tryLock(5000)) return Uitkomst::geenAntwoord;

    QLocalSocket ander;
    ander.connectToServer(socketPad());
    if (ander.waitForConnected(1000)) {
        ander.write(verzoek);
        ander.waitForBytesWritten(1000);
        // The first instance answers from its event loop, which a slow start (views, fonts) can delay for
        // seconds; this start has nothing else to do meanwhile.
        QByteArray antwoord;
        QDeadlineTimer grens(15000);
        while (!antwoord.contains('\n') && !grens.hasExpired() &&
               ander.waitForReadyRead(int(grens.remainingTime())))
            antwoord += ander.readAll();
        return antwoord == bevestiging ? Uitkomst::heropend : Uitkomst::geenAntwoord;
    }

    // Nobody answers: whatever socket file is there was left by a run that ended.
    QLocalServer::removeServer(socketPad());
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socketPad())) return Uitkomst::zonderBewaking;
    return Uitkomst::eerste;
}

void EenInstantie::nieuweVerbinding() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!vanDezeGebruiker(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
            QByteArray gelezen = socket->property("gelezen").toByteArray() + socket->readAll();
            if (gelezen.size() > 64) {
                socket->abort();
                return;
            }
            socket->setProperty("gelezen", gelezen);
            if (!gelezen.contains('\n')) return;
            if (gelezen == verzoek) {
                emit heropenGevraagd();
                socket->write(bevestiging);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace zegwerk::app
