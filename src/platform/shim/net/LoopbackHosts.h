#pragma once

#include <string>

namespace tesvara::shim {

// The test form of host name resolution. While any host is mapped, a mapped
// host is reached on a loopback port (its requests still name the host),
// loopback addresses are reached as they are, and every other host is
// refused, so that nothing beyond this machine is ever contacted. With no
// host mapped, names resolve as usual. A program started by a test finds
// its first mappings in the environment: TESVARA_LOOPBACK_HOSTS holds
// "host=port" entries separated by commas. Any thread.
class LoopbackHosts {
public:
    // Requests to the host (any port, compared ignoring case) go to
    // 127.0.0.1 on the port.
    static void map(const std::string& host, int port);
    // Ends the test form.
    static void clear();

    // For the network thread: false when the URL may not be fetched;
    // otherwise `connectTo` is the connection rule for the URL's host in
    // libcurl's "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT" form, or empty
    // when the host is reached as it is.
    static bool route(const std::string& url, std::string& connectTo);
};

} // namespace tesvara::shim
