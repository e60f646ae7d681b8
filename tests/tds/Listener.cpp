/*
 * Accepts TCP connections on the loopback address on a background thread and runs each one as a
 * ClientSession on a thread of its own. Each client's entry holds its session, its thread and a
 * done flag that the thread sets under the mutex when run returns. Finished entries are joined and
 * dropped on the next accept. away shuts the socket, hangs up every session and joins all threads,
 * and back listens again on the same port.
 */
#include "Listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

Listener::~Listener()
{
    stop();
}

bool Listener::listen(quint16 port, QString* error)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(fd, 16) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    fd_ = fd;
    // getsockname gives the port actually bound, so a port of 0 becomes the one the system chose,
    // and back reuses it.
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this, fd] { acceptLoop(fd); });
    return true;
}

void Listener::acceptLoop(int fd)
{
    for (;;) {
        const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Any other error, as when away shuts the socket down, ends the thread.
            return; // the listening socket was shut: the server went away
        }
        const int yes = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        std::lock_guard lock(mutex_);
        // Joins only threads whose done flag is set; the flag is written under this same mutex.
        reap(false);
        auto session = std::make_shared<ClientSession>(server_, client, ++nextNumber_);
        auto done = std::make_shared<bool>(false);
        clients_.push_back({session, std::thread(), done});
        // The thread is started after its entry is in the list. Its final lock waits until this
        // loop releases the mutex.
        clients_.back().thread = std::thread([this, session, done] {
            session->run();
            std::lock_guard lock(mutex_);
            *done = true;
        });
    }
}

void Listener::reap(bool all)
{
    for (auto it = clients_.begin(); it != clients_.end();) {
        if (all || *it->done) {
            if (it->thread.joinable())
                it->thread.join();
            it = clients_.erase(it);
        } else {
            ++it;
        }
    }
}

void Listener::away()
{
    // shutdown wakes the accept blocked on this socket so the join can return; close comes only
    // after the acceptor has stopped using it.
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
        if (acceptor_.joinable())
            acceptor_.join();
        ::close(fd_);
        fd_ = -1;
    }
    std::list<Client> leaving;
    {
        std::lock_guard lock(mutex_);
        for (Client& c : clients_)
            c.session->hangUp();
        // The swap leaves clients_ empty, so clients() counts none while the threads are joined.
        leaving.swap(clients_);
    }
    // Joined outside the lock: a thread takes it as it ends.
    for (Client& c : leaving)
        if (c.thread.joinable())
            c.thread.join();
}

bool Listener::back(QString* error)
{
    if (fd_ >= 0)
        return true;
    return listen(port_, error);
}

int Listener::clients()
{
    std::lock_guard lock(mutex_);
    int open = 0;
    for (const Client& c : clients_)
        open += *c.done ? 0 : 1;
    return open;
}

void Listener::stop()
{
    away();
}
