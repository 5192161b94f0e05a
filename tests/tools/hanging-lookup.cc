// hanging-lookup: a library a test preloads into a program it starts, in
// place of the system's name lookup: a name under ".hang.test" never
// resolves (its lookup waits for ever, as one a name server never answers
// does), "localhost" and numeric addresses resolve as usual, and any other
// name is unknown at once, so that the program never reaches beyond this
// machine. Each lookup of a hanging name is noted, a line with the name, in
// the file TESVARA_LOOKUPS_FILE names, as it begins.

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool endsWith(const char* text, const char* end)
{
    const size_t length = std::strlen(text), endLength = std::strlen(end);
    return length >= endLength && strcasecmp(text + length - endLength, end) == 0;
}

bool isNumeric(const char* name)
{
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, name, address) == 1 || inet_pton(AF_INET6, name, address) == 1;
}

void note(const char* name)
{
    const char* file = std::getenv("TESVARA_LOOKUPS_FILE");
    if (!file)
        return;
    const int out = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (out < 0)
        return;
    const std::string line = std::string(name) + "\n";
    (void)::write(out, line.data(), line.size());
    ::close(out);
}

} // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result)
{
    typedef int (*Lookup)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const Lookup system = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    if (!node || isNumeric(node) || strcasecmp(node, "localhost") == 0)
        return system ? system(node, service, hints, result) : EAI_FAIL;
    if (!endsWith(node, ".hang.test"))
        return EAI_NONAME;
    note(node);
    for (;;)
        ::pause();
}
