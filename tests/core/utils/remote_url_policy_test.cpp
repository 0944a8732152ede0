#include "core/utils/remote_url_policy.h"

#include <gtest/gtest.h>

using namespace tpos;

TEST(RemoteUrlPolicy, OnlyPublicHttpsAddresses) {
    struct Case {
        const char* url;
        bool allowed;
        const char* why;
    };
    const Case cases[] = {
        {"https://cdn.tarvelo.com/p/1.jpg", true, "a public https address"},
        {"http://cdn.tarvelo.com/p/1.jpg", false, "plain http"},
        {"HTTPS://cdn.tarvelo.com/p/1.jpg", true, "scheme in any letter case"},
        {"https://localhost/p.jpg", false, "localhost"},
        {"https://printer.local/p.jpg", false, ".local"},
        {"https://a.localhost/p.jpg", false, ".localhost"},
        {"https://10.1.2.3/p.jpg", false, "10/8"},
        {"https://127.0.0.1/p.jpg", false, "loopback"},
        {"https://169.254.1.1/p.jpg", false, "link-local"},
        {"https://172.20.0.5/p.jpg", false, "172.16/12"},
        {"https://192.168.1.10/p.jpg", false, "192.168/16"},
        {"https://239.1.1.1/p.jpg", false, "multicast"},
        {"https://[::1]/p.jpg", false, "IPv6 loopback"},
        {"https://[fd00::1]/p.jpg", false, "IPv6 unique local"},
        {"https://user:pw@cdn.tarvelo.com/p.jpg", false, "user information"},
        {"https://172.32.0.1/p.jpg", true, "just outside 172.16/12"},
        {"https://192.169.0.1/p.jpg", true, "just outside 192.168/16"},
        {"https://100.64.0.1/p.jpg", true, "shared address space is not in the list"},
        {"https://1.2.3.256/p.jpg", true, "256 makes it a name, not an IPv4 address; resolving decides"},
        {"https://fdshop.example/p.jpg", false, "a name starting with fd is refused by the IPv6 text rule"},
    };
    const RemoteUrlPolicy policy;
    for (const auto& c : cases)
        EXPECT_EQ(policy.allowsUrl(QUrl(QString::fromUtf8(c.url))), c.allowed) << c.why;
}

TEST(RemoteUrlPolicy, ResolvedAddressesMustBePublic) {
    struct Case {
        const char* address;
        bool local;
    };
    const Case cases[] = {
        {"8.8.8.8", false},
        {"10.0.0.5", true},
        {"127.0.0.1", true},
        {"::ffff:192.168.1.4", true},
        {"::ffff:8.8.4.4", false},
        {"fe80::1", true},
        {"::1", true},
        {"0.0.0.0", true},
        {"2001:4860:4860::8888", false},
        {"224.0.0.1", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RemoteUrlPolicy::isLocalAddress(QHostAddress(QString::fromUtf8(c.address))), c.local)
            << c.address;
    }
}
