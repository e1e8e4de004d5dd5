/*
 * Runs a small loopback server whose single thread polls a wake pipe, the listener and the open
 * connections together. A request is collected until its headers end, then its target is looked up
 * to choose between a reset, a partial reply left hanging and a plain 404. Connections belong to
 * that thread alone, so they need no lock. start() creates the descriptors before the thread, and
 * stop() wakes and joins the thread before closing them.
 */
#include "faults/RawFaults.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace vantor::service {

namespace {
// Stalled connections count towards this limit too, as they stay open.
constexpr std::size_t kMaxConnections = 64;
// Checked after each read while the headers are still incomplete, so a request can pass it by up
// to one read buffer before being dropped.
constexpr std::size_t kMaxRequestBytes = 16384;

void resetAndClose(int fd)
{
    // A zero linger time makes close() send RST instead of FIN.
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

void writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // could end the process.
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}
}  // namespace

// Both members are set before the thread exists and not changed afterwards, so run() reads them
// without a lock. stallReply is called on the serving thread and holds up the other connections
// while it works.
RawFaults::RawFaults(std::map<std::string, Behaviour> byId, StallReply stallReply)
    : byId_(std::move(byId)), stallReply_(std::move(stallReply))
{
}

RawFaults::~RawFaults()
{
    // The thread uses this object's members, and destroying a std::thread that is still joinable
    // would terminate the process.
    stop();
}

std::uint16_t RawFaults::start()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("cannot open a socket for the photo faults");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname below writes the chosen one back into
    // addr, for the return value.
    addr.sin_port = 0;
    socklen_t length = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(listener_);
        // Marked as closed so that a later stop() does not close the same number again, which
        // might by then belong to something else.
        listener_ = -1;
        throw std::runtime_error("cannot listen for the photo faults");
    }
    thread_ = std::thread([this] { run(); });
    return ntohs(addr.sin_port);
}

void RawFaults::stop()
{
    // False if start() was not called or failed, or after an earlier stop(), so repeated calls do
    // nothing more.
    if (thread_.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const auto n = ::write(wake_[1], &byte, 1);
        thread_.join();
    }
    for (int* fd : {&listener_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

std::optional<RawFaults::Behaviour> RawFaults::behaviourFor(const std::string& target) const
{
    // target: /photos/<id>/photo.jpg?...
    const std::string prefix = "/photos/";
    if (target.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    // For "/photos/abc/photo.jpg?sz=64" the prefix takes 8 characters and the next slash is at 11,
    // so the id is the 3 characters "abc". What follows that slash is not checked.
    const std::size_t end = target.find('/', prefix.size());
    if (end == std::string::npos) return std::nullopt;
    const auto it = byId_.find(target.substr(prefix.size(), end - prefix.size()));
    if (it == byId_.end()) return std::nullopt;
    return it->second;
}

void RawFaults::run()
{
    struct Connection {
        int fd;
        std::string request;
        bool stalled = false;
    };
    std::vector<Connection> connections;
    for (;;) {
        // Rebuilt on each pass: entry 0 is the wake pipe, 1 the listener, and connection i sits at
        // i + 2.
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const auto& c : connections) fds.push_back({c.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        // The byte from stop() is not read, as the loop ends here.
        if (fds[0].revents != 0) break;
        // Connections that stay open are moved into this list; those closed below are simply left
        // out of it.
        std::vector<Connection> next;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            Connection& c = connections[i];
            if (fds[i + 2].revents == 0) {
                next.push_back(std::move(c));
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n <= 0 || c.stalled) {  // the client gave up (or sent more while stalled): done
                ::close(c.fd);
                continue;
            }
            c.request.append(buffer, static_cast<std::size_t>(n));
            const std::size_t headerEnd = c.request.find("\r\n\r\n");
            // Headers may arrive over several reads, so an incomplete request is kept for the next
            // pass.
            if (headerEnd == std::string::npos) {
                if (c.request.size() > kMaxRequestBytes)
                    ::close(c.fd);
                else
                    next.push_back(std::move(c));
                continue;
            }
            // "GET <target> HTTP/1.1"
            const std::size_t sp1 = c.request.find(' ');
            const std::size_t sp2 = c.request.find(' ', sp1 + 1);
            const std::string target = sp1 == std::string::npos || sp2 == std::string::npos
                                           ? std::string()
                                           : c.request.substr(sp1 + 1, sp2 - sp1 - 1);
            const auto behaviour = behaviourFor(target);
            // An empty optional equals neither value, so an unknown id or unusable target falls
            // through to the 404.
            if (behaviour == Behaviour::Stall) {
                writeAll(c.fd, stallReply_(target));
                // The socket stays open with its reply unfinished, until the client closes or
                // sends more, or the server stops.
                c.stalled = true;
                next.push_back(std::move(c));
            } else if (behaviour == Behaviour::Reset) {
                resetAndClose(c.fd);
            } else {
                writeAll(c.fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                ::close(c.fd);
            }
        }
        connections = std::move(next);
        // Accepting comes after the loop above, because a newcomer has no entry in this pass's fds
        // and would break the i + 2 pairing.
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                if (connections.size() >= kMaxConnections) {
                    ::close(fd);
                } else {
                    const int one = 1;
                    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    connections.push_back({fd, {}, false});
                }
            }
        }
    }
    // Reached once the wake pipe fires; the listener and the pipe are left for stop() to close
    // after the join.
    for (const auto& c : connections) ::close(c.fd);
}

}  // namespace vantor::service
