#include "server/http/http_server.h"

#include "platform/error.h"
#include "platform/rpc/wire_message.h"
#include "server/http/body_budget.h"
#include "server/http/freed_memory.h"
#include "server/http/head_watch.h"
#include "server/http/request_body.h"
#include "server/http/request_head.h"
#include "server/http/request_pool.h"
#include "server/http/server_metrics.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QFile>
#include <QHash>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

namespace veltra::server {

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kText = "text/plain; charset=utf-8";
constexpr qsizetype kLargeAnswer = 8 * 1024 * 1024;  // past this the heap is given back afterwards

// One request on a connection, from its head to the end of its answer.
struct Exchange {
    enum class Phase { Checking, Body, Serving, Answering };
    Phase phase = Phase::Body;
    bool resumed = false;  // MHD calls the handler once more after a resume, before any body
    bool handed = false;   // went to the pool: stop() waits for its answer
    QString authorization, clientAddress;
    std::optional<Admission> admission;  // set when the token was checked before the body
    std::unique_ptr<RequestBody> body;
    Clock::time_point started = Clock::now();
    // The rate is judged from the older of two marks, which move on every half window.
    Clock::time_point markAt = started, olderAt = started;
    std::size_t markSent = 0, olderSent = 0;
    // The answer, kept here until MHD has sent it.
    int status = 0;
    QByteArray answer;
    const char* contentType = kText;
    bool retry = false;    // a 503: Retry-After goes with it
    QByteArray routeType;  // a route's answer type, kept while MHD sends it
    // A route beside /rpc and its request.
    const HttpRoute* route = nullptr;
    HttpRequest request;
};

// MHD gives a null value for a key without "=", as in "?wsdl"; it is stored as an empty value so
// that hasQuery() still finds the key.
MHD_Result collectQuery(void* cls, MHD_ValueKind, const char* key, const char* value) {
    static_cast<QList<QPair<QByteArray, QByteArray>>*>(cls)->append(
        qMakePair(QByteArray(key ? key : ""), QByteArray(value ? value : "")));
    return MHD_YES;
}

// Gives the numeric form of the address, or an empty string when MHD has none or the family is
// neither IPv4 nor IPv6.
QString addressOf(MHD_Connection* conn) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(conn, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return QString();
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* a = info->client_addr;
    if (a->sa_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
    else if (a->sa_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

MHD_Result collectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
    static_cast<RequestHead::Headers*>(cls)->append(
        qMakePair(QByteArray(key ? key : ""), QByteArray(value ? value : "")));
    return MHD_YES;
}

// True when another socket already listens on the address (the bind fails with EADDRINUSE).
bool portInUse(const sockaddr_storage& addr) {
    const int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const socklen_t size = addr.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    const bool inUse = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), size) != 0 && errno == EADDRINUSE;
    ::close(fd);
    return inUse;
}

// A file that cannot be opened and an empty one both give an empty array; listen() reports either
// as a certificate error.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

}  // namespace

struct HttpServer::Loop {
    Loop(const HttpServer& s, const ServerOptions& o, const RpcDispatcher& d)
        : server(s),
          options(o),
          dispatcher(d),
          budget(o.bodyBytesInFlight, o.smallBodyReserve ? o.smallBodyReserve : o.bodyBytesInFlight / 16),
          sessionShare(o.sessionBodyBytesInFlight ? o.sessionBodyBytesInFlight
                                                  : qMax(o.bodyBytesInFlight / 4, o.maxBodyBytes)),
          pool(qMax(1, o.threads)) {}

    const HttpServer& server;
    const ServerOptions& options;
    const RpcDispatcher& dispatcher;
    BodyBudget budget;
    const std::size_t sessionShare;
    // The share of each session with a body in flight, by its Authorization; the event loop's only.
    QHash<QString, std::shared_ptr<BodyBudget>> sessions;
    RequestPool pool;
    MHD_Daemon* daemon = nullptr;
    std::unique_ptr<HeadWatch> heads;
    QByteArray cert, key;  // MHD reads them while it runs
    std::atomic<bool> stopping{false};
    // MHD runs on a thread of ours, so that the listener is quiesced and closed on the thread that
    // polls it: MHD 0.9.75's own epoll thread races MHD_quiesce_daemon and may abort the process.
    std::thread thread;
    int wake = -1;  // an eventfd in MHD's epoll set: a resumed connection or a word from stop()
    std::mutex mutex;
    std::condition_variable changed;
    bool closeAsked = false, closed = false, endAsked = false;  // under the mutex
    std::atomic<bool> asked{false};
    std::atomic<int> inFlight{0};  // handed to the pool and not answered yet

    ~Loop() {
        finish();
        if (daemon) MHD_stop_daemon(daemon);
        if (wake >= 0) ::close(wake);
    }

    void poke() const { (void)::eventfd_write(wake, 1); }

    void ask(bool& what) {
        {
            std::lock_guard lock(mutex);
            what = true;
        }
        asked = true;
        poke();
    }

    // The loop's thread ends; MHD itself stays until MHD_stop_daemon.
    void finish() {
        if (!thread.joinable()) return;
        ask(endAsked);
        thread.join();
    }

    // Stops accepting (new connections are refused) once the loop has no callback running.
    void closeListener() {
        ask(closeAsked);
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return closed; });
    }

    // True when every call handed to the pool has been answered, within the deadline.
    bool drain(Clock::time_point deadline) {
        std::unique_lock lock(mutex);
        return changed.wait_until(lock, deadline, [&] { return inFlight.load() == 0; });
    }

    void run() {
        // As on MHD's own thread: a client gone before its answer is no signal to the process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        for (;;) {
            // MHD waits on its own epoll set, where the wake-up sits too, as its own thread would.
            MHD_run_wait(daemon, -1);
            if (!asked.exchange(false)) continue;
            eventfd_t count = 0;
            (void)::eventfd_read(wake, &count);
            std::lock_guard lock(mutex);
            if (closeAsked && !closed) {
                // Here no callback runs and MHD's state is this thread's alone; after the quiesce
                // MHD never touches the listening socket again.
                const MHD_socket listening = MHD_quiesce_daemon(daemon);
                if (listening != MHD_INVALID_SOCKET) ::close(listening);
                closed = true;
                changed.notify_all();
            }
            if (endAsked) return;
        }
    }

    MHD_Result answer(MHD_Connection* conn, Exchange& x, int status, QByteArray body,
                      const char* type = kText, bool retry = false) {
        x.phase = Exchange::Phase::Answering;
        x.status = status;
        x.answer = std::move(body);
        x.contentType = type;
        return queue(conn, x, retry);
    }
    MHD_Result queue(MHD_Connection* conn, Exchange& x, bool retry = false) {
        MHD_Response* r =
            MHD_create_response_from_buffer(size_t(x.answer.size()), x.answer.data(), MHD_RESPMEM_PERSISTENT);
        if (!r) return MHD_NO;
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, x.contentType);
        if (retry) MHD_add_response_header(r, MHD_HTTP_HEADER_RETRY_AFTER, "5");
        metrics::countAnswer(x.status);
        const MHD_Result ok = MHD_queue_response(conn, unsigned(x.status), r);
        MHD_destroy_response(r);
        return ok;
    }

    // Parks the connection while a request thread works for it; false when the server stops.
    bool hand(MHD_Connection* conn, Exchange* x, std::function<void()> job) {
        if (stopping) return false;
        // A call may take minutes; the idle time counts the client's silence only.
        MHD_set_connection_option(conn, MHD_CONNECTION_OPTION_TIMEOUT, 0u);
        MHD_suspend_connection(conn);
        if (!x->handed) {
            x->handed = true;
            ++inFlight;
        }
        pool.enqueue([this, conn, x, job = std::move(job)] {
            job();
            x->resumed = true;
            MHD_resume_connection(conn);
            poke();  // MHD has no wake-up of its own when it does not poll on its own thread
        });
        return true;
    }

    // Fills in the request except for its body, which is added when the handler is about to run.
    // Routes skip the Checking phase, and a compressed body is refused, so the length compared
    // here is the real one.
    MHD_Result routeHead(MHD_Connection* conn, Exchange& x, const char* url, const char* method) {
        x.route = server.route(method, url);
        if (!x.route) return answer(conn, x, 404, "no existe");
        HttpRequest& r = x.request;
        r.method = method;
        r.path = url;
        r.https = server.https();
        r.clientAddress = addressOf(conn);
        MHD_get_connection_values(conn, MHD_HEADER_KIND, collectHeader, &r.headers);
        MHD_get_connection_values(conn, MHD_GET_ARGUMENT_KIND, collectQuery, &r.query);
        const RequestHead h = RequestHead::check(r.headers, false);
        if (h.refusal) return answer(conn, x, h.refusal, h.reason);
        if (h.compressed) return answer(conn, x, 415, "codificación del cuerpo no admitida");
        // A body sent without a length passes this test; the same limit, given to RequestBody,
        // applies while it is read.
        if (h.length && *h.length > x.route->maxBodyBytes)
            return answer(conn, x, 413, "la solicitud excede el tamaño permitido");
        x.body = std::make_unique<RequestBody>(budget, x.route->maxBodyBytes, false);
        return MHD_YES;
    }

    MHD_Result head(MHD_Connection* conn, Exchange& x, const char* url, const char* method) {
        if (!options.rpc || std::strcmp(url, "/rpc") != 0) return routeHead(conn, x, url, method);
        if (std::strcmp(method, MHD_HTTP_METHOD_GET) == 0) {
            x.phase = Exchange::Phase::Answering;
            return answer(conn, x, 200, rpc::encodeVersion(), "application/cbor");
        }
        if (std::strcmp(method, MHD_HTTP_METHOD_POST) != 0) return answer(conn, x, 405, "método no admitido");
        RequestHead::Headers headers;
        MHD_get_connection_values(conn, MHD_HEADER_KIND, collectHeader, &headers);
        const RequestHead h = RequestHead::check(headers);
        if (h.refusal) return answer(conn, x, h.refusal, h.reason);
        x.authorization = QString::fromLatin1(h.authorization);
        x.clientAddress = addressOf(conn);
        const bool token = x.authorization.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive);
        const std::size_t limit =
            token ? options.maxBodyBytes : qMin(options.publicBodyBytes, options.maxBodyBytes);
        if (h.length && *h.length > limit)
            return answer(conn, x, 413, "el cuerpo de la solicitud excede el límite");
        std::shared_ptr<BodyBudget> share;
        if (token) {
            std::shared_ptr<BodyBudget>& s = sessions[x.authorization];
            if (!s) s = std::make_shared<BodyBudget>(sessionShare);
            share = s;
        }
        if (h.length && !h.compressed) {
            // only a look ahead
            const std::size_t n = std::size_t(*h.length);
            bool fits = !share || share->take(n);
            if (fits && !budget.take(n, n <= options.publicBodyBytes)) {
                if (share) share->give(n);
                fits = false;
            }
            if (!fits) {
                forgetShare(x.authorization, share);
                return answer(conn, x, 503, "el servidor está ocupado; inténtelo de nuevo", kText, true);
            }
            budget.give(n);
            if (share) share->give(n);
        }
        x.body = std::make_unique<RequestBody>(budget, limit, h.compressed, std::move(share),
                                               options.publicBodyBytes);
        // A body larger than a login waits for its token to be checked: a stranger's is never read.
        const bool large = !h.length || h.compressed || *h.length > options.publicBodyBytes;
        if (token && large) {
            x.phase = Exchange::Phase::Checking;
            Exchange* px = &x;
            if (!hand(conn, px,
                      [this, px] { px->admission = dispatcher.admit(px->authorization, px->clientAddress); }))
                return answer(conn, x, 503, "el servidor se está deteniendo", kText, true);
        }
        return MHD_YES;
    }

    MHD_Result body(MHD_Connection* conn, Exchange& x, const char* data, size_t* size) {
        if (*size > 0) {
            const RequestBody::Status s = x.body->add(data, *size);
            *size = 0;
            // A refused body is read on to its end so that the client hears why; one that goes
            // far beyond the limit is cut off.
            if (s != RequestBody::Status::Ok && x.body->sent() / 4 > options.maxBodyBytes) return MHD_NO;
            const auto now = Clock::now();
            const auto half = std::chrono::milliseconds(qMax(1, options.rateWindowSeconds) * 500);
            if (now - x.markAt >= half) {
                x.olderAt = x.markAt;
                x.olderSent = x.markSent;
                x.markAt = now;
                x.markSent = x.body->sent();
            }
            const double total = std::chrono::duration<double>(now - x.started).count();
            const double seconds = std::chrono::duration<double>(now - x.olderAt).count();
            if (total > options.idleSeconds && seconds > 0 &&
                double(x.body->sent() - x.olderSent) / seconds < double(options.minBodyBytesPerSecond))
                return MHD_NO;  // trickling: the connection is closed
            return MHD_YES;
        }
        switch (x.body->finish()) {
            case RequestBody::Status::TooLarge:
                return answer(conn, x, 413, "el cuerpo de la solicitud excede el límite");
            case RequestBody::Status::OverBudget:
                return answer(conn, x, 503, "el servidor está ocupado; inténtelo de nuevo", kText, true);
            case RequestBody::Status::BadEncoding:
                return answer(conn, x, 400, "cuerpo comprimido no válido");
            case RequestBody::Status::Ok:
                break;
        }
        x.phase = Exchange::Phase::Serving;
        Exchange* px = &x;
        if (!hand(conn, px, [this, px] {
                if (px->route) {
                    px->request.body = px->body->bytes();
                    HttpAnswer a;
                    try {
                        a = px->route->handler(px->request);
                    } catch (const std::exception&) {
                        a = HttpAnswer{500, "error interno del servidor"};
                    }
                    px->status = a.status;
                    px->answer = a.body;
                    px->routeType = a.contentType;
                    px->contentType = px->routeType.constData();
                    return;
                }
                const QByteArray& b = px->body->bytes();
                const DispatchAnswer a = px->admission
                                             ? dispatcher.dispatch(b, std::move(*px->admission))
                                             : dispatcher.dispatch(b, px->authorization, px->clientAddress);
                px->status = a.status;
                px->answer = a.body;
                px->contentType = a.status == 200 ? "application/cbor" : kText;
                px->retry = a.status == 503;
            }))
            return answer(conn, x, 503, "el servidor se está deteniendo", kText, true);
        return MHD_YES;
    }

    static HeadWatch::Entry* entryOf(MHD_Connection* conn) {
        const MHD_ConnectionInfo* i = MHD_get_connection_info(conn, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return i ? static_cast<HeadWatch::Entry*>(i->socket_context) : nullptr;
    }

    static void onConnection(void* cls, MHD_Connection* conn, void** socketContext,
                             MHD_ConnectionNotificationCode code) {
        Loop& loop = *static_cast<Loop*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* i = MHD_get_connection_info(conn, MHD_CONNECTION_INFO_CONNECTION_FD);
            *socketContext = loop.heads->opened(i ? int(i->connect_fd) : -1);
        } else if (*socketContext) {
            loop.heads->closed(static_cast<HeadWatch::Entry*>(*socketContext));
            *socketContext = nullptr;
        }
    }

    static MHD_Result onRequest(void* cls, MHD_Connection* conn, const char* url, const char* method,
                                const char*, const char* data, size_t* size, void** state) {
        Loop& loop = *static_cast<Loop*>(cls);
        auto* x = static_cast<Exchange*>(*state);
        if (!x) {
            x = new Exchange;
            *state = x;
            if (HeadWatch::Entry* e = entryOf(conn)) loop.heads->headComplete(e);
            return loop.head(conn, *x, url, method);
        }
        if (x->resumed) {
            x->resumed = false;
            MHD_set_connection_option(conn, MHD_CONNECTION_OPTION_TIMEOUT,
                                      unsigned(qMax(1, loop.options.idleSeconds)));
            if (x->phase == Exchange::Phase::Serving) {
                x->phase = Exchange::Phase::Answering;
                return loop.queue(conn, *x, x->retry);
            }
            if (x->phase == Exchange::Phase::Checking) {
                x->phase = Exchange::Phase::Body;
                if (x->admission->unavailable)
                    return loop.answer(conn, *x, 503, kDatabaseUnavailable, kText, true);
                if (!x->admission->valid) return loop.answer(conn, *x, 401, "se requiere una sesión válida");
                if (*size == 0) return MHD_YES;  // the head once more
            }
        }
        if (x->phase == Exchange::Phase::Answering) {
            *size = 0;
            return MHD_YES;
        }
        return loop.body(conn, *x, data, size);
    }

    // A session's share goes with its last body.
    void forgetShare(const QString& authorization, std::shared_ptr<BodyBudget>& share) {
        if (!share) return;
        share.reset();
        const auto it = sessions.constFind(authorization);
        if (it != sessions.cend() && it.value().use_count() == 1) sessions.erase(it);
    }

    static void onCompleted(void* cls, MHD_Connection* conn, void** state, MHD_RequestTerminationCode) {
        Loop& loop = *static_cast<Loop*>(cls);
        if (HeadWatch::Entry* e = entryOf(conn)) loop.heads->answered(e);
        auto* x = static_cast<Exchange*>(*state);
        const bool large =
            x && (x->answer.size() > kLargeAnswer || (x->body && x->body->bytes().size() > kLargeAnswer));
        const QString authorization = x ? x->authorization : QString();
        const bool handed = x && x->handed;
        delete x;
        *state = nullptr;
        if (handed && --loop.inFlight == 0 && loop.stopping) {
            std::lock_guard lock(loop.mutex);
            loop.changed.notify_all();
        }
        if (!authorization.isEmpty()) {
            const auto it = loop.sessions.constFind(authorization);
            if (it != loop.sessions.cend() && it.value().use_count() == 1) loop.sessions.erase(it);
        }
        if (large) giveBackFreedMemory();
    }
};

HttpServer::HttpServer(const ServerOptions& options) : options_(options), dispatcher_(methods_) {
    dispatcher_.setDatabaseUrl(options_.databaseUrl);
}

// Destroying the Loop does not stop MHD, so the daemon has to be stopped while the routes and the
// dispatcher still exist.
HttpServer::~HttpServer() {
    stop();
}

QByteArray HttpRequest::header(const char* name) const {
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return QByteArray();
}

// Compares names with regard to case, unlike header(), and finds a key whose value is empty.
bool HttpRequest::hasQuery(const char* name) const {
    for (const auto& [k, v] : query)
        if (k == name) return true;
    return false;
}

// Exchanges keep pointers into this vector, and adding a route can move its elements; hence routes
// are added before listen().
HttpServer& HttpServer::addRoute(HttpRoute route) {
    routes_.push_back(std::move(route));
    return *this;
}

// Method and path must match exactly and the first match wins. A known path with another method
// also gives null, which the client sees as 404.
const HttpRoute* HttpServer::route(const char* method, const char* path) const {
    for (const HttpRoute& r : routes_)
        if (r.method == method && r.path == path) return &r;
    return nullptr;
}

HttpServer& HttpServer::setSessionValidator(SessionValidator v) {
    dispatcher_.setSessionValidator(std::move(v));
    return *this;
}

int HttpServer::listen(const QString& host, int port) {
    if (loop_) throw Error(QStringLiteral("El servidor ya está escuchando en el puerto %1").arg(port_));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const QByteArray h = host.toUtf8();
    if (::getaddrinfo(h.isEmpty() ? nullptr : h.constData(), "0", &hints, &found) != 0 || !found)
        throw Error(QStringLiteral("No se pudo escuchar en %1:%2").arg(host).arg(port));
    sockaddr_storage addr{};
    std::memcpy(&addr, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);
    const bool v6 = addr.ss_family == AF_INET6;
    if (v6)
        reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port = htons(quint16(port));
    else
        reinterpret_cast<sockaddr_in*>(&addr)->sin_port = htons(quint16(port));

    auto loop = std::make_unique<Loop>(*this, options_, dispatcher_);
    unsigned flags = MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (v6) flags |= MHD_USE_IPv6;
    if (https()) {
        loop->cert = readFile(options_.tlsCertFile);
        loop->key = readFile(options_.tlsKeyFile);
        flags |= MHD_USE_TLS;
    }
    const auto certError = [&] {
        return Error(QStringLiteral("No se pudo cargar el certificado \"%1\" o la clave \"%2\"")
                         .arg(options_.tlsCertFile, options_.tlsKeyFile));
    };
    if (https() && (loop->cert.isEmpty() || loop->key.isEmpty())) throw certError();
    const int table = qMax(1, options_.maxConnections);
    loop->heads = std::make_unique<HeadWatch>(table, std::chrono::seconds(qMax(1, options_.headSeconds)));
    // A silent logger: refused clients are not the server's errors.
    MHD_LogCallback quiet = [](void*, const char*, va_list) {};
    std::vector<MHD_OptionItem> opts{
        {MHD_OPTION_SOCK_ADDR, 0, &addr},
        {MHD_OPTION_LISTEN_BACKLOG_SIZE, SOMAXCONN, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, qMax(1, options_.idleSeconds), nullptr},
        // Room past the table for the connections that displace a waiting head (HeadWatch).
        {MHD_OPTION_CONNECTION_LIMIT, table + qMax(16, table / 16), nullptr},
        {MHD_OPTION_NOTIFY_CONNECTION, intptr_t(&Loop::onConnection), loop.get()},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, qMax(1, options_.maxConnectionsPerAddress), nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, intptr_t(&Loop::onCompleted), loop.get()},
        {MHD_OPTION_EXTERNAL_LOGGER, intptr_t(quiet), nullptr},
    };
    if (https()) {
        opts.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, loop->cert.data()});
        opts.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, loop->key.data()});
    }
    opts.push_back({MHD_OPTION_END, 0, nullptr});
    loop->daemon = MHD_start_daemon(flags | MHD_USE_ERROR_LOG, 0, nullptr, nullptr, &Loop::onRequest,
                                    loop.get(), MHD_OPTION_ARRAY, opts.data(), MHD_OPTION_END);
    if (!loop->daemon) {
        // MHD does not say why the bind failed: a probe tells a port in use from a bad certificate.
        if (portInUse(addr))
            throw Error(QStringLiteral("No se pudo escuchar en %1:%2: el puerto ya está en uso (¿otro "
                                       "servidor escucha en él?)")
                            .arg(host)
                            .arg(port));
        if (https()) throw certError();
        throw Error(QStringLiteral("No se pudo escuchar en %1:%2").arg(host).arg(port));
    }
    const MHD_DaemonInfo* bound = MHD_get_daemon_info(loop->daemon, MHD_DAEMON_INFO_BIND_PORT);
    // MHD 0.9.75 passes over an event whose pointer is null (MHD_epoll), so the wake-up may sit
    // in its set; edge-triggered, each write wakes the loop once and nothing need read it.
    const MHD_DaemonInfo* events = MHD_get_daemon_info(loop->daemon, MHD_DAEMON_INFO_EPOLL_FD);
    loop->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event wake{};
    wake.events = EPOLLIN | EPOLLET;
    wake.data.ptr = nullptr;
    if (!events || loop->wake < 0 || ::epoll_ctl(events->epoll_fd, EPOLL_CTL_ADD, loop->wake, &wake) != 0)
        throw Error(QStringLiteral("No se pudo escuchar en %1:%2").arg(host).arg(port));
    Loop* l = loop.get();
    loop->thread = std::thread([l] { l->run(); });
    port_ = bound ? int(bound->port) : port;
    loop_ = std::move(loop);
    return port_;
}

std::size_t HttpServer::bodyBytesInFlight() const {
    return loop_ ? loop_->budget.used() : 0;
}

int HttpServer::connections() const {
    return loop_ ? loop_->heads->connections() : 0;
}

void HttpServer::stop() {
    if (!loop_) return;
    Loop& loop = *loop_;
    loop.stopping = true;  // no new call is handed to the pool
    // Once the loop has closed the listener it has seen `stopping`: whatever it handed to the
    // pool is queued, and nothing more will be.
    loop.closeListener();
    loop.pool.shutdown();  // the calls in progress end and resume their connections
    // Their answers are sent; a client that does not read its answer is not waited for long.
    loop.drain(Clock::now() + std::chrono::seconds(5));
    loop.finish();
    // Every suspended connection has been resumed: MHD takes the last ones back as it stops.
    MHD_stop_daemon(loop.daemon);
    loop.daemon = nullptr;
    loop.heads->stop();
    loop_.reset();
    port_ = 0;
}

}  // namespace veltra::server
