#pragma once

#include <QtGlobal>

// A TCP port on the loopback interface that listens on a port the kernel
// chose: the kernel completes every handshake, and nothing is read or
// answered unless a test does so through fd(). Closed, nothing listens there
// any more. port() is 0 when the port could not be opened.
class LoopbackListener
{
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    quint16 port() const { return port_; }
    int fd() const { return fd_; }
    void close();

private:
    int fd_ = -1;
    quint16 port_ = 0;
};
