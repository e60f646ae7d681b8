#pragma once

#include "ClientSession.h"

#include <list>
#include <memory>
#include <mutex>
#include <thread>

// The listening port and the clients' threads. It can go away (every
// connection cut, nothing listening) and come back on the same port.
class Listener
{
public:
    explicit Listener(ServerContext& server) : server_(server) {}
    ~Listener();

    // Listens on 127.0.0.1 (port 0: the kernel chooses); false with the reason.
    bool listen(quint16 port, QString* error);
    quint16 port() const { return port_; }

    void away();
    bool back(QString* error);
    int clients();
    // Everything stopped: no listening, no client.
    void stop();

private:
    struct Client {
        std::shared_ptr<ClientSession> session;
        std::thread thread;
        std::shared_ptr<bool> done;
    };
    void acceptLoop(int fd);
    void reap(bool all);

    ServerContext& server_;
    int fd_ = -1;
    quint16 port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;
    std::list<Client> clients_;
    int nextNumber_ = 0;
};
