/*
 * Asks the kernel, over a netlink socket, which user owns the far end of a local TCP connection,
 * and turns the answer into the text a client is counted under. A lookup sends one question naming
 * both ends, then reads until the answer with the same sequence number comes. The socket and the
 * counter last as long as the object, so lookups must not overlap. Every failure ends as nullopt,
 * which the key shows as "?".
 */
#include "http/Peer.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantor::service {

PeerLookup::PeerLookup()
{
    fd_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    // Construction never fails: without a socket, fd_ stays negative and each lookup returns
    // nullopt.
    if (fd_ < 0) return;
    // The kernel answers at once; the bound only keeps a confused kernel from holding the loop.
    timeval wait{0, 200 * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
}

PeerLookup::~PeerLookup()
{
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::uint32_t> PeerLookup::ownerOf(const sockaddr_storage& local, const sockaddr_storage& peer)
{
    if (fd_ < 0 || local.ss_family != peer.ss_family) return std::nullopt;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    // A fresh number per question lets the loop below tell this answer from one that came after an
    // earlier lookup had timed out.
    ask.header.nlmsg_seq = ++sequence_;
    ask.request.sdiag_family = static_cast<std::uint8_t>(peer.ss_family);
    ask.request.sdiag_protocol = IPPROTO_TCP;
    // All TCP states, so a peer socket that has already begun to close can still match.
    ask.request.idiag_states = ~0u;
    // The peer's own socket: its source is our peer, its destination is us.
    inet_diag_sockid& id = ask.request.id;
    // The socket's cookie is not known here, so the kernel is told to match by addresses and ports
    // alone.
    id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (peer.ss_family == AF_INET) {
        const auto& p = reinterpret_cast<const sockaddr_in&>(peer);
        const auto& l = reinterpret_cast<const sockaddr_in&>(local);
        // Ports and addresses are copied as they stand: both structures hold them in network byte
        // order.
        id.idiag_sport = p.sin_port;
        id.idiag_dport = l.sin_port;
        std::memcpy(id.idiag_src, &p.sin_addr, sizeof p.sin_addr);
        std::memcpy(id.idiag_dst, &l.sin_addr, sizeof l.sin_addr);
    } else if (peer.ss_family == AF_INET6) {
        const auto& p = reinterpret_cast<const sockaddr_in6&>(peer);
        const auto& l = reinterpret_cast<const sockaddr_in6&>(local);
        id.idiag_sport = p.sin6_port;
        id.idiag_dport = l.sin6_port;
        std::memcpy(id.idiag_src, &p.sin6_addr, sizeof p.sin6_addr);
        std::memcpy(id.idiag_dst, &l.sin6_addr, sizeof l.sin6_addr);
    } else {
        return std::nullopt;
    }
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd_, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof ask))
        return std::nullopt;
    alignas(nlmsghdr) char reply[8192];
    for (;;) {
        const ssize_t got = ::recv(fd_, reply, sizeof reply, 0);
        if (got < 0 && errno == EINTR) continue;
        // A receive that times out ends here too, so the caller goes on without an owner.
        if (got <= 0) return std::nullopt;
        int n = static_cast<int>(got);
        for (auto* h = reinterpret_cast<nlmsghdr*>(reply); NLMSG_OK(h, n); h = NLMSG_NEXT(h, n)) {
            if (h->nlmsg_seq != sequence_) continue;  // a late answer to an earlier question
            // A refusal, such as no matching socket, comes as an NLMSG_ERROR message with our
            // sequence number and so gives nullopt.
            if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                return std::nullopt;
            return static_cast<const inet_diag_msg*>(NLMSG_DATA(h))->idiag_uid;
        }
    }
}

std::string clientKey(const std::optional<std::uint32_t>& uid, const sockaddr_storage& peer)
{
    char text[INET6_ADDRSTRLEN] = "?";
    if (peer.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, text, sizeof text);
    else if (peer.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr, text, sizeof text);
    return (uid ? std::to_string(*uid) : std::string("?")) + "@" + text;
}

}  // namespace vantor::service
