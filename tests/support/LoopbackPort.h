#pragma once

// A TCP socket bound to a port of 127.0.0.1 the system picks, for the
// test's own servers and ports.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tesvara::test {

// The socket (close-on-exec, with the extra socket flags given), or -1;
// `port` gets its port.
inline int boundLoopbackSocket(int flags, int& port)
{
    const int bound = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bound < 0)
        return -1;
    if (::bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(bound);
        return -1;
    }
    port = ntohs(address.sin_port);
    return bound;
}

} // namespace tesvara::test
