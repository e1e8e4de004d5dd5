#pragma once
// Who is at the other end of a connection on this machine. Every local user can reach a port on
// 127.0.0.1, so the service tells its clients apart by the user that owns the peer's socket
// (the kernel's socket diagnostics, as `ss -e` shows it) and by the peer's address: one client's
// crowd of connections, sign-ins or new photo sizes is then counted against that client only.
#include <cstdint>
#include <optional>
#include <string>

#include <sys/socket.h>

namespace vantor::service {

// Finds the owners of loopback TCP peers. Not thread-safe: one per accepting thread.
class PeerLookup {
public:
    PeerLookup();
    ~PeerLookup();
    PeerLookup(const PeerLookup&) = delete;
    PeerLookup& operator=(const PeerLookup&) = delete;

    // The user id owning the socket at `peer` that is connected to `local` (both IPv4 or both
    // IPv6, on this machine); nullopt when the kernel does not say (no such socket, no
    // diagnostics).
    std::optional<std::uint32_t> ownerOf(const sockaddr_storage& local, const sockaddr_storage& peer);

private:
    int fd_ = -1;
    std::uint32_t sequence_ = 0;
};

// The key a client is counted under: "<uid>@<address>", or "?@<address>" when the owner is unknown.
std::string clientKey(const std::optional<std::uint32_t>& uid, const sockaddr_storage& peer);

}  // namespace vantor::service
