// The system log's entries in journald's native protocol, read back from a socket of the test's own.
#include "platform/Journaal.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zegwerk::app;

// Binds its own datagram socket at a path under a temporary folder, so the entry Journaal sends to
// that path can be read back whole.
TEST(Journaal, RegelMetSubsysteemEnCategorie) {
    QTemporaryDir tmp;
    std::string pad = (tmp.path() + "/journal").toStdString();
    int ontvanger = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(ontvanger, 0);
    sockaddr_un adres{};
    adres.sun_family = AF_UNIX;
    // The address is zero-filled and at most size minus one bytes are copied, so the path stays
    // terminated.
    std::strncpy(adres.sun_path, pad.c_str(), sizeof(adres.sun_path) - 1);
    ASSERT_EQ(::bind(ontvanger, reinterpret_cast<sockaddr*>(&adres), sizeof(adres)), 0);

    Journaal log(pad);
    EXPECT_TRUE(log.infoAan());
    log.info("Toestemmingen: microfoon ja");
    char buf[4096];
    // Blocks until the one datagram arrives.
    ssize_t n = ::recv(ontvanger, buf, sizeof(buf), 0);
    ::close(ontvanger);
    ASSERT_GT(n, 0);
    std::string bericht(buf, static_cast<std::size_t>(n));
    // Each field is sent as KEY=value and a newline.
    EXPECT_EQ(bericht, "MESSAGE=Toestemmingen: microfoon ja\nPRIORITY=6\n"
                       "SYSLOG_IDENTIFIER=design.korbelin.zegwerk.mac\n"
                       "ZEGWERK_SUBSYSTEM=design.korbelin.zegwerk.mac\nZEGWERK_CATEGORY=dictaat\n");
}

TEST(Journaal, EenRegelMetEenRegeleindeGaatBinair) {
    std::string b = Journaal::bericht("a\nb");
    // A value holding a newline goes in binary form: the field name, a newline, an eight-byte
    // length, the raw bytes, then a newline.
    std::string verwacht = std::string("MESSAGE\n") + std::string("\x03\0\0\0\0\0\0\0", 8) + "a\nb\n";
    // Only the MESSAGE field at the start is compared; the fields after it are left unchecked.
    EXPECT_EQ(b.substr(0, verwacht.size()), verwacht);
}
