/*
 * Lists this machine's addresses by walking the interfaces from getifaddrs() and handing the raw
 * bytes of the IPv4 and IPv6 ones to keepOwnAddress() with the list being built.
 */
#include "Network.h"
#include "NetworkAddresses.h"
#include "SystemError.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>

namespace scorvane::system {

const bool kReuseListeningAddress = true;

Result<std::vector<std::string>> ownAddresses() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return errnoFailure(errno);
    }
    std::vector<std::string> addresses;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface may have no address, so the pointer is tested before its family is read;
        // one that is not up is skipped.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto& address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
            keepOwnAddress(addresses, reinterpret_cast<const unsigned char*>(&address), 4);
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto& address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr;
            keepOwnAddress(addresses, reinterpret_cast<const unsigned char*>(&address), 16);
        }
    }
    // The list is the caller's to free; the strings hold their own text.
    freeifaddrs(list);
    return addresses;
}

} // namespace scorvane::system
