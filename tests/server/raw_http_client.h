// Plain sockets to a loopback listener, for what no well-behaved client sends: heads cut short,
// bytes trickled, bodies that never come, conflicting headers. A socket may be bound to another
// loopback address (127.0.0.x) to stand for another client machine.
// One object per socket; used on the test's thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QByteArray>
#include <chrono>
#include <string>

namespace veltra::test {

class RawSocket {
  public:
    // Connects from `from` (a loopback address) to 127.0.0.1:port; valid() tells whether it did.
    RawSocket(int port, const char* from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(port));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;
    RawSocket(RawSocket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }

    bool valid() const { return fd_ >= 0; }
    bool send(const QByteArray& bytes) {
        return fd_ >= 0 && ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // What arrives within the time (up to the peer's close); empty when nothing does.
    QByteArray read(std::chrono::milliseconds within) {
        QByteArray out;
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (fd_ >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0) break;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            out.append(buf, n);
            if (out.contains("\r\n\r\n") && !wholeAnswers_) break;
        }
        return out;
    }
    // The status of the answer that arrives within the time; 0 when none does.
    int status(std::chrono::milliseconds within = std::chrono::seconds(10)) {
        const QByteArray a = read(within);
        if (!a.startsWith("HTTP/1.1 ")) return 0;
        return a.mid(9, 3).toInt();
    }
    // Whether the peer closed the connection within the time.
    bool closedWithin(std::chrono::milliseconds within) {
        wholeAnswers_ = true;
        read(within);
        return closed_;
    }

  private:
    int fd_ = -1;
    bool closed_ = false;
    bool wholeAnswers_ = false;
};

// A test that holds many sockets needs more descriptors than the usual soft limit.
inline void raiseDescriptorLimit() {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &r);
    }
}

inline QByteArray rpcHead(qint64 length, const QByteArray& extra = QByteArray()) {
    return "POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/cbor\r\nContent-Length: " +
           QByteArray::number(length) + "\r\n" + extra + "\r\n";
}

}  // namespace veltra::test
