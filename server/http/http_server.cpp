#include "server/http/http_server.h"

#include "platform/db/thread_connections.h"
#include "platform/error.h"
#include "platform/rpc/httplib_config.h"
#include "platform/rpc/wire_message.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <QDir>
#include <atomic>

namespace veltra::server {

namespace {

// httplib's pool, with each request thread closing its database connections as it ends.
class RequestPool : public httplib::TaskQueue {
  public:
    explicit RequestPool(int n) {
        for (int i = 0; i < n; ++i) threads_.emplace_back([this] { work(); });
    }
    ~RequestPool() override = default;

    void enqueue(std::function<void()> fn) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(fn));
        }
        cond_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            shutdown_ = true;
        }
        cond_.notify_all();
        for (auto& t : threads_) t.join();
    }

  private:
    void work() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                cond_.wait(lock, [&] { return !jobs_.empty() || shutdown_; });
                if (shutdown_ && jobs_.empty()) break;
                fn = std::move(jobs_.front());
                jobs_.pop_front();
            }
            fn();
        }
        db::closeThreadConnections();
    }

    std::vector<std::thread> threads_;
    std::list<std::function<void()>> jobs_;
    std::condition_variable cond_;
    std::mutex mutex_;
    bool shutdown_ = false;
};

// httplib listens with a backlog of 5: a burst of workers connecting at once would lose SYNs and
// wait a second for the retry. Linux lets a listening socket's backlog be raised by listening
// again, and the socket is found by the port it is bound to.
void widenBacklog(int port) {
    QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        if (!ok) continue;
        int listening = 0;
        socklen_t len = sizeof listening;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) continue;
        sockaddr_storage addr{};
        socklen_t alen = sizeof addr;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen) != 0) continue;
        int bound = 0;
        if (addr.ss_family == AF_INET) bound = ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
        if (addr.ss_family == AF_INET6) bound = ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
        if (bound == port) ::listen(fd, SOMAXCONN);
    }
}

}  // namespace

HttpServer::HttpServer(const ServerOptions& options) : options_(options), dispatcher_(methods_) {
    dispatcher_.setDatabaseUrl(options_.databaseUrl);
}

HttpServer::~HttpServer() {
    stop();
}

HttpServer& HttpServer::addRoutes(RouteInstaller installer) {
    routes_.push_back(std::move(installer));
    return *this;
}

HttpServer& HttpServer::setSessionValidator(SessionValidator v) {
    dispatcher_.setSessionValidator(std::move(v));
    return *this;
}

int HttpServer::listen(const QString& host, int port) {
    if (http_) throw Error(QStringLiteral("El servidor ya está escuchando en el puerto %1").arg(port_));
    if (https()) {
        auto ssl = std::make_unique<httplib::SSLServer>(options_.tlsCertFile.toLocal8Bit().constData(),
                                                        options_.tlsKeyFile.toLocal8Bit().constData());
        if (!ssl->is_valid())
            throw Error(QStringLiteral("No se pudo cargar el certificado \"%1\" o la clave \"%2\"")
                            .arg(options_.tlsCertFile, options_.tlsKeyFile));
        http_ = std::move(ssl);
    } else {
        http_ = std::make_unique<httplib::Server>();
    }
    const int threads = qMax(1, options_.threads);
    http_->new_task_queue = [threads] { return new RequestPool(threads); };
    http_->set_payload_max_length(options_.maxBodyBytes);
    http_->set_keep_alive_max_count(1000000);
    http_->set_keep_alive_timeout(options_.keepAliveSeconds);
    http_->set_read_timeout(options_.readTimeoutSeconds);
    http_->set_write_timeout(options_.writeTimeoutSeconds);
    http_->set_tcp_nodelay(true);

    // The body is read here rather than by httplib, which bounds only a declared Content-Length:
    // chunked and compressed bodies are counted as they arrive, expanded.
    http_->Post("/rpc", [this](const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& read) {
        std::string body;
        bool tooLarge = false;
        std::size_t seen = 0;
        const bool complete = read([&](const char* data, size_t length) {
            seen += length;
            if (!tooLarge && body.size() + length <= options_.maxBodyBytes) {
                body.append(data, length);
                return true;
            }
            if (!tooLarge) std::string().swap(body);
            tooLarge = true;
            // A body a little over the limit is read to its end, so that the client hears the 413;
            // one far over it is cut off.
            return seen / 4 <= options_.maxBodyBytes;
        });
        if (tooLarge || res.status == 413) {
            res.status = 413;
            if (!complete) res.set_header("Connection", "close");  // the rest of the body was never read
            res.set_content("el cuerpo de la solicitud excede el límite", "text/plain; charset=utf-8");
            return;
        }
        if (!complete) {
            res.status = 400;
            res.set_header("Connection", "close");
            res.set_content("cuerpo de la solicitud incompleto", "text/plain; charset=utf-8");
            return;
        }
        const DispatchAnswer a =
            dispatcher_.dispatch(QByteArray::fromRawData(body.data(), qsizetype(body.size())),
                                 QString::fromStdString(req.get_header_value("Authorization")),
                                 QString::fromStdString(req.remote_addr));
        res.status = a.status;
        res.set_content(a.body.constData(), size_t(a.body.size()),
                        a.status == 200 ? "application/cbor" : "text/plain; charset=utf-8");
    });
    http_->Get("/rpc", [](const httplib::Request&, httplib::Response& res) {
        const QByteArray v = rpc::encodeVersion();
        res.set_content(v.constData(), size_t(v.size()), "application/cbor");
    });
    for (const RouteInstaller& install : routes_) install(*http_, https());
    http_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content("error interno del servidor", "text/plain; charset=utf-8");
    });

    const std::string h = host.toStdString();
    const int bound = port == 0 ? http_->bind_to_any_port(h) : (http_->bind_to_port(h, port) ? port : -1);
    if (bound <= 0) {
        http_.reset();
        throw Error(QStringLiteral("No se pudo escuchar en %1:%2").arg(host).arg(port));
    }
    port_ = bound;
    widenBacklog(bound);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([this, ended] {
        http_->listen_after_bind();
        *ended = true;
    });
    // httplib ignores stop() until its loop runs: wait for it, so that stop() always takes effect.
    while (!http_->is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
}

void HttpServer::stop() {
    if (!http_) return;
    http_->stop();
    if (thread_.joinable()) thread_.join();
    http_.reset();
    port_ = 0;
}

}  // namespace veltra::server
