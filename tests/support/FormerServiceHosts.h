#pragma once

// The host names the product's services had built in before each became a
// setting with no value of its own. Tests point them at a closed port or at
// a listener of their own: a request that still went to one would be seen
// there, and never leave this machine.
//
//   tesvara::test::FormerHostsAt former(listener.port());   // in this process
//   environment["TESVARA_LOOPBACK_HOSTS"] = formerServiceHostsMappedTo(port);  // in a child

#include "platform/shim/net/LoopbackHosts.h"

#include <string>
#include <vector>

namespace tesvara::test {

inline const std::vector<std::string>& formerServiceHosts()
{
    static const std::vector<std::string> hosts = {
        "update.halvoran.com",    // usage, welcome and launch-ping reports
        "events.halvoran.com",    // activity stream and its configuration
        "www.halvoran.com",       // product site, category menu, channels, client site
        "messaging.halvoran.com", // messaging service
        "register.halvoran.com",  // registration site
        "images.halvoran.com",    // service icons
    };
    return hosts;
}

// For the object's life, this process reaches them all on the loopback port;
// then on the closed port 1 again, as every test program starts.
class FormerHostsAt {
public:
    explicit FormerHostsAt(int port) { mapTo(port); }
    ~FormerHostsAt() { mapTo(1); }
    FormerHostsAt(const FormerHostsAt&) = delete;
    FormerHostsAt& operator=(const FormerHostsAt&) = delete;

private:
    static void mapTo(int port)
    {
        for (const std::string& host : formerServiceHosts())
            shim::LoopbackHosts::map(host, port);
    }
};

// The environment value that maps them all to the port
// (TESVARA_LOOPBACK_HOSTS), for a program a test starts.
inline std::string formerServiceHostsMappedTo(int port)
{
    std::string value;
    for (const std::string& host : formerServiceHosts())
        value += (value.empty() ? "" : ",") + host + "=" + std::to_string(port);
    return value;
}

} // namespace tesvara::test
