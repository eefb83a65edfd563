/*
 * Accepts TCP connections on a loopback port the kernel picks and answers them as badly as the
 * chosen mode says, so a client's timeout and error paths can be tested. One accept thread runs
 * the loop; a Drip answer moves to a thread of its own, so a slow one does not hold up the next
 * accept. The destructor raises the stop flag that both kinds of thread watch, joins them, and
 * then closes the sockets still open. A separate helper gives a port number with no listener
 * behind it.
 */
#pragma once
// A bare TCP server on 127.0.0.1 for answers no HTTP server gives: silence, garbage, a body dripped a
// byte every 100 ms, or a connection closed after 100 of the 1000 body bytes it announced.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

class RawServer {
  public:
    enum class Mode { Silent, Garbage, Drip, CutMidBody };

    explicit RawServer(Mode mode) : m_mode(mode) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free port; getsockname below reads back which one it
        // chose.
        addr.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listen, 16);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Started last, once the socket listens and m_port is set, so the loop sees a finished
        // object.
        m_thread = std::thread([this] { Run(); });
    }
    ~RawServer() {
        m_stop = true;
        // The accept thread goes first: it alone appends to m_drippers and m_clients, so after
        // this join both can be walked without a lock.
        m_thread.join();
        for (auto& t : m_drippers)
            t.join();
        for (int fd : m_clients)
            ::close(fd);
        ::close(m_listen);
    }
    int port() const { return m_port; }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

  private:
    void Run() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            // The 20 ms limit bounds the time between two looks at m_stop; a bare accept could
            // block for good.
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            if (m_mode == Mode::Drip || m_mode == Mode::CutMidBody) {
                char buf[4096];
                pollfd c{fd, POLLIN, 0};
                // Waits up to 1 s for the request and takes it off the socket, since closing with
                // unread bytes can reset the connection and lose the answer.
                if (::poll(&c, 1, 1000) > 0) (void)!::read(fd, buf, sizeof buf);
                const char head[] =
                    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\n\r\n";
                (void)!::write(fd, head, sizeof head - 1);
                if (m_mode == Mode::CutMidBody) {
                    const std::string part(100, 'p');
                    (void)!::write(fd, part.data(), part.size());
                    ::close(fd);
                } else {
                    m_drippers.emplace_back([this, fd] {
                        for (int i = 0; i < 1000 && !m_stop; ++i) {
                            if (::write(fd, "d", 1) != 1) break;
                            // Ten naps of 10 ms make the 100 ms gap. A full drip lasts about 100
                            // s, so m_stop is checked between naps to keep the destructor quick.
                            for (int w = 0; w < 10 && !m_stop; ++w)
                                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        }
                        ::close(fd);
                    });
                }
            } else if (m_mode == Mode::Garbage) {
                char buf[4096];
                pollfd c{fd, POLLIN, 0};
                if (::poll(&c, 1, 1000) > 0) (void)!::read(fd, buf, sizeof buf);
                const char junk[] = "\x01\x02garbage that is no HTTP at all\r\n\r\n\xff\xfe";
                (void)!::write(fd, junk, sizeof junk - 1);
                ::close(fd);
            } else {
                // Stays open until the destructor, because closing it would show the client an end
                // of stream instead of silence.
                m_clients.push_back(fd); // accepted, never answered
            }
        }
    }

    Mode m_mode;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::vector<int> m_clients;
    std::vector<std::thread> m_drippers;
    std::thread m_thread;
};

/// A port on 127.0.0.1 where nothing listens (bound once, then released).
inline int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

} // namespace nettest
