#include "loopback_guard/loopback_guard.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

std::vector<std::string> refused;

// Collects the guard's refusals instead of failing the test, for as long as it lives.
struct CapturedRefusals {
    CapturedRefusals() {
        refused.clear();
        previous = tpos_loopback_guard_set_reporter([](const char* what) { refused.emplace_back(what); });
    }
    ~CapturedRefusals() { tpos_loopback_guard_set_reporter(previous); }
    tpos_loopback_guard_reporter previous = nullptr;
};

int connectTo(const char* address, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    inet_pton(AF_INET, address, &target.sin_addr);
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    const int error = result == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

} // namespace

TEST(LoopbackGuard, RefusesLookupsAndTrafficBeyondLoopback) {
    CapturedRefusals capture;
    addrinfo* found = nullptr;
    EXPECT_EQ(getaddrinfo("api.tarvelo.com", "443", nullptr, &found), EAI_NONAME);
    // 192.0.2.1 is a documentation address: refused here before any packet could leave.
    EXPECT_EQ(connectTo("192.0.2.1", 9100), ENETUNREACH);
    QUdpSocket udp;
    EXPECT_EQ(udp.writeDatagram("x", QHostAddress::Broadcast, 9), -1);
    ASSERT_EQ(refused.size(), 3u);
    EXPECT_EQ(refused[0], "a name lookup of api.tarvelo.com");
    EXPECT_EQ(refused[1], "a connection to 192.0.2.1 port 9100");
    EXPECT_EQ(refused[2], "a datagram to 255.255.255.255 port 9");
}

TEST(LoopbackGuard, LetsLoopbackAndLocalNamesThrough) {
    CapturedRefusals capture;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    EXPECT_EQ(connectTo("127.0.0.1", server.serverPort()), 0);
    for (const char* name : {"localhost", "127.0.0.1", "::1"}) {
        addrinfo* found = nullptr;
        EXPECT_EQ(getaddrinfo(name, "80", nullptr, &found), 0) << name;
        if (found) freeaddrinfo(found);
    }
    EXPECT_TRUE(refused.empty());
}
