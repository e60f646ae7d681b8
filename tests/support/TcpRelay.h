#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <list>
#include <mutex>
#include <thread>

// A relay on loopback between a client and a server port that keeps every
// byte as it was sent, each way: what anyone on the plant network between
// the station and its server could read. port() is 0 when it could not listen.
class TcpRelay
{
public:
    explicit TcpRelay(quint16 serverPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    quint16 port() const { return port_; }
    // Everything the clients sent, and everything the server answered, so far.
    QByteArray fromClients();
    QByteArray fromServer();

private:
    void acceptLoop();
    void pump(int client, int server);

    quint16 serverPort_;
    int fd_ = -1;
    quint16 port_ = 0;
    int stopPipe_[2] = {-1, -1};
    std::thread acceptor_;
    std::mutex mutex_;
    std::list<std::thread> pumps_;
    QByteArray fromClients_, fromServer_;
};
