/*
 * Asks Windows for its adapters in one call, then walks the linked list it returns: adapters that
 * are up, and under each its unicast addresses. The raw bytes of IPv4 and IPv6 addresses go to
 * keepOwnAddress, which decides what enters the result and in what form. A machine without any
 * addresses gives an empty list, while another error from the call becomes a Failure.
 */
#include "Network.h"
#include "NetworkAddresses.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// After the sockets' headers, or the adapters' flags are left out.
#include <iphlpapi.h>

#include <vector>

namespace scorvane::system {

// Network.h declares this extern, which gives the const external linkage; a namespace-scope const
// is otherwise private to its file.
const bool kReuseListeningAddress = false;

Result<std::vector<std::string>> ownAddresses() {
    constexpr ULONG kFlags =
        GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // The list's size is known only by asking; it may grow between two asks.
    std::vector<unsigned char> buffer(16 * 1024);
    // Starting as an overflow lets the loop below make its first ask.
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        auto size = static_cast<ULONG>(buffer.size());
        result =
            GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr,
                                 reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
        // On overflow the call has put the size it needs in size. If the fourth ask overflows too,
        // the loop ends with that code in result and it is returned as a failure.
        if (result == ERROR_BUFFER_OVERFLOW) {
            buffer.resize(size);
        }
    }
    std::vector<std::string> addresses;
    if (result == ERROR_NO_DATA) {
        return addresses;
    }
    if (result != ERROR_SUCCESS) {
        return failureOf(std::error_code(static_cast<int>(result), std::system_category()));
    }
    // The entries and their addresses point into buffer, so it must not be resized or freed during
    // the walk.
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
         adapter != nullptr; adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp) {
            continue;
        }
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (address == nullptr) {
                continue;
            }
            if (address->sa_family == AF_INET) {
                const auto& bytes = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
                keepOwnAddress(addresses, reinterpret_cast<const unsigned char*>(&bytes), 4);
            } else if (address->sa_family == AF_INET6) {
                const auto& bytes = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
                keepOwnAddress(addresses, reinterpret_cast<const unsigned char*>(&bytes), 16);
            }
        }
    }
    return addresses;
}

} // namespace scorvane::system
