#include "loopback_guard/loopback_guard.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

std::atomic<tpos_loopback_guard_reporter> guardReporter{nullptr};

bool loopbackV4(in_addr address) {
    const std::uint32_t host = ntohl(address.s_addr);
    return (host >> 24) == 127 || host == INADDR_ANY; // 0.0.0.0 reaches this machine too
}

// Other families (local sockets, netlink, AF_UNSPEC to reset a datagram socket) never leave.
bool staysLocal(const sockaddr* address) {
    if (address == nullptr) return true;
    if (address->sa_family == AF_INET)
        return loopbackV4(reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    if (address->sa_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_UNSPECIFIED(&v6)) return true;
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            in_addr v4;
            std::memcpy(&v4, &v6.s6_addr[12], sizeof v4);
            return loopbackV4(v4);
        }
        return false;
    }
    return true;
}

std::string describe(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        port = ntohs(v4->sin_port);
    } else if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) // dual-stack sockets: show the IPv4 address
            inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        port = ntohs(v6->sin6_port);
    }
    return std::string(text) + " port " + std::to_string(port);
}

// Names that resolve without asking anyone: localhost and literal addresses (whose connections the
// address check covers).
bool resolvesLocally(const char* node) {
    if (node == nullptr) return true;
    const std::string name(node);
    if (strcasecmp(node, "localhost") == 0 || strcasecmp(node, "localhost.") == 0) return true;
    if (name.size() > 10 && strcasecmp(node + name.size() - 10, ".localhost") == 0) return true;
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, node, buffer) == 1 || inet_pton(AF_INET6, node, buffer) == 1;
}

void refuse(const std::string& what) {
    std::fprintf(stderr, "loopback guard: refused %s (tests and local runs stay on 127.0.0.0/8)\n",
                 what.c_str());
    if (const tpos_loopback_guard_reporter reporter = guardReporter.load()) reporter(what.c_str());
}

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

tpos_loopback_guard_reporter tpos_loopback_guard_set_reporter(tpos_loopback_guard_reporter reporter) {
    return guardReporter.exchange(reporter);
}

int connect(int fd, const sockaddr* address, socklen_t length) {
    static const auto real = next<int (*)(int, const sockaddr*, socklen_t)>("connect");
    if (!staysLocal(address)) {
        refuse("a connection to " + describe(address));
        errno = ENETUNREACH;
        return -1;
    }
    return real(fd, address, length);
}

ssize_t sendto(int fd, const void* data, size_t size, int flags, const sockaddr* address, socklen_t length) {
    static const auto real =
        next<ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t)>("sendto");
    if (!staysLocal(address)) {
        refuse("a datagram to " + describe(address));
        errno = ENETUNREACH;
        return -1;
    }
    return real(fd, data, size, flags, address, length);
}

ssize_t sendmsg(int fd, const msghdr* message, int flags) {
    static const auto real = next<ssize_t (*)(int, const msghdr*, int)>("sendmsg");
    if (message != nullptr && !staysLocal(static_cast<const sockaddr*>(message->msg_name))) {
        refuse("a datagram to " + describe(static_cast<const sockaddr*>(message->msg_name)));
        errno = ENETUNREACH;
        return -1;
    }
    return real(fd, message, flags);
}

int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
    static const auto real =
        next<int (*)(const char*, const char*, const addrinfo*, addrinfo**)>("getaddrinfo");
    if (!resolvesLocally(node)) {
        refuse(std::string("a name lookup of ") + node);
        return EAI_NONAME;
    }
    return real(node, service, hints, result);
}
}
