/*
 * A loopback relay between test clients and a server port that records each byte each way. The
 * constructor listens on a port the kernel picks and starts acceptLoop() on its own thread. For
 * each client, acceptLoop() opens a new connection to serverPort_ and starts a pump() thread that
 * copies bytes both ways, appending them to fromClients_ or fromServer_ under mutex_. The read end
 * of stopPipe_ is watched by every loop: the destructor writes to it to wake all the threads, then
 * joins them and closes the sockets.
 */
#include "tests/support/TcpRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TcpRelay::TcpRelay(quint16 serverPort) : serverPort_(serverPort)
{
    // The stop pipe is made first because every loop polls its read end; if it cannot be made
    // nothing listens and port() stays 0.
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0)
        return;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address has port 0, so the kernel picks a free loopback port, and getsockname
    // then reads that port back into addr.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // On any failure here port_ stays 0 and no acceptor thread starts, so the destructor only
    // closes what was opened.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

TcpRelay::~TcpRelay()
{
    // The byte is never read, so the read end stays readable and wakes the acceptor and every pump
    // together, in this poll and in any later one.
    if (stopPipe_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopPipe_[1], &byte, 1);
    }
    // The acceptor is joined before the pumps are taken, so no new pump can be added to pumps_
    // after the swap.
    if (acceptor_.joinable())
        acceptor_.join();
    std::list<std::thread> pumps;
    {
        std::lock_guard lock(mutex_);
        pumps.swap(pumps_);
    }
    for (std::thread& t : pumps)
        t.join();
    for (int fd : {fd_, stopPipe_[0], stopPipe_[1]})
        if (fd >= 0)
            ::close(fd);
}

QByteArray TcpRelay::fromClients()
{
    std::lock_guard lock(mutex_);
    return fromClients_;
}

QByteArray TcpRelay::fromServer()
{
    std::lock_guard lock(mutex_);
    return fromServer_;
}

void TcpRelay::acceptLoop()
{
    for (;;) {
        // A failed poll, such as an interrupted call, is retried, and the stop pipe is checked
        // before any waiting connection, so a stopping relay accepts no more clients.
        pollfd watch[2] = {{fd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(watch, 2, -1) < 0)
            continue;
        if (watch[1].revents)
            return;
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Each accepted client gets its own new connection to serverPort_; when the server cannot
        // be reached, the client is closed at once and nothing is recorded.
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(serverPort_);
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            continue;
        }
        std::lock_guard lock(mutex_);
        pumps_.emplace_back([this, client, server] { pump(client, server); });
    }
}

void TcpRelay::pump(int client, int server)
{
    // Both ways until either side closes or the relay ends.
    char buffer[16384];
    bool open = true;
    while (open) {
        pollfd watch[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(watch, 3, -1) < 0)
            continue;
        if (watch[2].revents)
            break;
        for (int side = 0; side < 2 && open; ++side) {
            if (!watch[side].revents)
                continue;
            const int from = side == 0 ? client : server;
            const int to = side == 0 ? server : client;
            // Zero bytes (the peer closed) or an error ends this pair, and both sockets are then
            // closed so the other side sees the close as well.
            const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
            if (n <= 0) {
                open = false;
                break;
            }
            {
                // Each chunk is recorded before it is forwarded.
                std::lock_guard lock(mutex_);
                (side == 0 ? fromClients_ : fromServer_).append(buffer, n);
            }
            for (ssize_t sent = 0; sent < n;) {
                // send may take only part of the chunk, so the rest goes in a loop; MSG_NOSIGNAL
                // makes a write to a closed peer an error instead of raising SIGPIPE.
                const ssize_t w = ::send(to, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
                if (w <= 0) {
                    open = false;
                    break;
                }
                sent += w;
            }
        }
    }
    ::close(client);
    ::close(server);
}
