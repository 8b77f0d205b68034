#include "server/app/app_server.h"

#include "platform/db/company_scope.h"
#include "platform/db/connection.h"
#include "platform/db/thread_connections.h"
#include "platform/error.h"
#include "server/app/reader_access.h"
#include "server/app/reader_bounds.h"
#include "server/catalog/catalog.h"
#include "server/files/run_folder_store.h"
#include "server/files/server_paths.h"
#include "server/generic/builtin_functions.h"
#include "server/generic/ping_destination.h"
#include "server/http/event_log.h"
#include "server/http/server_metrics.h"
#include "server/methods/server_methods.h"
#include "server/schema/schema_loader.h"
#include "server/schema/statistics.h"
#include "server/session/company_access.h"
#include "server/soap/soap_routes.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QLocale>
#include <QSysInfo>

namespace veltra::server {

namespace {

// The day this server was built, as the about box shows it.
QString buildDate() {
    // __DATE__ pads a one-digit day with a space ("Jan  5 2025"), which simplified() reduces to
    // one so that the pattern matches, giving "05/01/2025". The C locale is needed because the
    // month names are English.
    const QDate d =
        QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString::fromLatin1(__DATE__);
}

}  // namespace

AppServer::AppServer(AppConfig config) : config_(std::move(config)), throttle_(config_.throttle) {
    if (config_.databaseUrl.isEmpty()) config_.databaseUrl = defaultDatabaseUrl();
    aliases_.setDefault(config_.databaseUrl);
    for (const auto& [name, url] : config_.aliases) aliases_.add(name, url);
    if (config_.filesDir.isEmpty())
        config_.filesDir = QDir(serverDataDir()).filePath(QStringLiteral("files"));
    folders_ = std::make_unique<RunFolderStore>(config_.filesDir);
    folders_->setRetentionHours(config_.retentionHours);

    sessions_ = std::make_unique<SessionStore>(
        [this](const QString& key) -> std::optional<QString> {
            const DatabaseAliases::Entry* e = aliases_.byKey(key);
            if (!e) return std::nullopt;
            return e->url;
        },
        config_.idleMinutes);
    LoginSettings settings;
    settings.serverVersion = kVersion;
    settings.serverDate = buildDate();
    settings.workers = config_.workers;
    settings.trace = config_.trace;
    login_ = std::make_unique<LoginService>(
        *sessions_, throttle_, [this](const QString& alias) { return aliases_.forLogin(alias); }, settings);

    db::setPoolLimits(config_.pool);
    PingDestination::allow(config_.pingAllowed);
    ServerOptions options;
    options.threads = config_.requestThreads;
    options.tlsCertFile = config_.tlsCertFile;
    options.tlsKeyFile = config_.tlsKeyFile;
    options.databaseUrl = config_.databaseUrl;
    http_ = std::make_unique<HttpServer>(options);
    installSoapRoutes(*http_, config_.databaseUrl,
                      SoapAddress{[this] { return publicAddress(); }, config_.trustForwardedHost});
    // The monitor's pages: no session, nothing but the state and counts.
    const QString healthUrl = config_.databaseUrl;
    HttpRoute health{
        "GET", "/health", 0, [healthUrl](const HttpRequest&) {
            try {
                db::threadConnection(healthUrl).scalar(QStringLiteral("SELECT 1"));
                return HttpAnswer{200, "{\"status\":\"ok\",\"database\":\"ok\"}\n", "application/json"};
            } catch (const std::exception&) {
                return HttpAnswer{503, "{\"status\":\"error\",\"database\":\"unreachable\"}\n",
                                  "application/json"};
            }
        }};
    HttpRoute metricsRoute{
        "GET", "/metrics", 0, [this](const HttpRequest&) {
            return HttpAnswer{200, metricsPage(), "text/plain; version=0.0.4; charset=utf-8"};
        }};
    http_->addRoute(health);
    if (config_.metricsPort < 0) {
        http_->addRoute(metricsRoute);
    } else {
        ServerOptions monitor;
        monitor.threads = 2;
        monitor.rpc = false;
        monitor.databaseUrl = config_.databaseUrl;
        metricsHttp_ = std::make_unique<HttpServer>(monitor);
        metricsHttp_->addRoute(health).addRoute(metricsRoute);
    }

    Catalog::registerProviders(providers_);
    registerControlFunctions(generic_, *sessions_, kVersion);
    registerIniFunctions(generic_);
    registerFileFunctions(generic_);
    registerConsecutiveFunctions(generic_);
    if (config_.testFunctions) registerTestProcessFunction(generic_);
}

AppServer::~AppServer() {
    stop();
}

void AppServer::prepareDatabases() {
    db::ColumnList denied;
    QStringList companyTables;
    for (const DatabaseAliases::Entry& e : aliases_.entries()) {
        const db::DatabaseUrl url = db::DatabaseUrl::parse(e.url);
        {
            db::Connection c(url);
            try {
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM SV_SESIO WHERE 1 = 0"));
            } catch (const Error&) {
                throw Error(QStringLiteral("La base de datos %1 no tiene el esquema del servidor: ejecute "
                                           "\"veltra-appserver init\" primero")
                                .arg(url.display()));
            }
            schema::SchemaLoader::requireCurrent(c);
            const QStringList analysed = schema::Statistics::analyzeUnanalysed(c);
            if (!analysed.isEmpty())
                qInfo().noquote() << QStringLiteral(
                                         "Tablas con filas y sin estadísticas en %1, analizadas: %2")
                                         .arg(url.display(), analysed.join(QStringLiteral(", ")));
            sessions_->purgeExpired(e.url);
        }
        // All aliases share one schema: the first names the company tables.
        if (companyTables.isEmpty()) companyTables = ReaderAccess::companyTables(e.url);
        if (url.engine == db::Engine::PostgreSQL) {
            ReaderAccess::setBounds(config_.readerBounds);
            aliases_.setReaderUrl(e.key, ReaderAccess::preparePostgresReader(e.url, config_.readerRole,
                                                                             config_.readerPassword));
        } else {
            // All SQLite aliases share one schema, so one list serves them.
            if (denied.isEmpty()) denied = ReaderAccess::sqliteDeniedColumns(e.url);
        }
    }
    providers_.setDeniedColumns(denied);
    db::setCompanyTables(companyTables);
}

int AppServer::start() {
    if (port_ > 0) return port_;
    prepareDatabases();
    db::ReadLimits limits;
    limits.maxRows = config_.maxRows;
    limits.timeoutMs = config_.statementSeconds * 1000;
    limits.maxBytes = config_.maxAnswerBytes;
    limits.maxGrowthBytes = config_.maxStatementMemoryBytes;
    providers_.setLimits(limits);
    providers_.setCallPreparer([this](const CallContext& ctx, ProviderCall& call) {
        const Session& s = ServerMethods::sessionOf(ctx);
        call.user = s.user;
        call.databaseUrl = s.databaseUrl;
        if (const DatabaseAliases::Entry* e = aliases_.byKey(s.aliasKey)) call.readerUrl = e->readerUrl;
        call.companies = ctx.companies.value_or(QList<int>{});
        call.userType = s.userType;
        if (const auto a = CompanyAccessList::find(db::threadConnection(s.databaseUrl), s.user, s.company))
            call.permissions = a->permissions;
    });
    providers_.registerMethods(http_->methods());
    ServerMethods::registerAll(http_->methods(),
                               ServerMethodsSetup{*sessions_, *login_, generic_, folders_.get()});
    http_->setSessionValidator([this](CallContext& ctx) {
        const std::optional<Session> s = sessions_->validate(ctx.token);
        if (!s) return false;
        ctx.databaseUrl = s->databaseUrl;
        ctx.session = *s;
        setLogSession(s->number);
        // A user without companies sees no company's rows.
        ctx.companies = CompanyAccessList::codes(db::threadConnection(s->databaseUrl), s->user);
        return true;
    });
    if (metricsHttp_) metricsPort_ = metricsHttp_->listen(config_.metricsHost, config_.metricsPort);
    try {
        port_ = http_->listen(config_.listenHost, config_.listenPort);
    } catch (...) {
        if (metricsHttp_) metricsHttp_->stop();
        metricsPort_ = 0;
        throw;
    }
    return port_;
}

void AppServer::stop() {
    if (http_) http_->stop();
    if (metricsHttp_) metricsHttp_->stop();
    port_ = 0;
    metricsPort_ = 0;
}

QString AppServer::metricsAddress() const {
    if (!metricsHttp_ || metricsPort_ <= 0) return QString();
    QString host = config_.metricsHost;
    if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("http://%1:%2").arg(host).arg(metricsPort_);
}

QByteArray AppServer::metricsPage() {
    metrics::Sample s;
    QStringList urls;
    for (const DatabaseAliases::Entry& e : aliases_.entries())
        if (!urls.contains(e.url)) urls << e.url;
    for (const QString& url : urls) {
        try {
            s.activeSessions += sessions_->activeCount(url);
        } catch (const Error&) {
            // an unreachable database shows in /health; its sessions count as none here
        }
    }
    // this page's own connections do not count as the calls' use
    db::releaseThreadConnections();
    const db::PoolUse use = db::poolUse();
    s.poolInUse = use.inUse;
    s.poolWaiting = use.waiting;
    s.bytesInFlight = http_->bodyBytesInFlight();
    return metrics::render(s);
}

QString AppServer::publicAddress() const {
    if (!config_.publicUrl.isEmpty()) {
        QString u = config_.publicUrl.trimmed();
        while (u.endsWith(QLatin1Char('/'))) u.chop(1);
        return u;
    }
    const QString host = config_.listenHost;
    // listening on every address: the clients know the machine by its name
    if (host.isEmpty() || host == QLatin1String("0.0.0.0") || host == QLatin1String("::"))
        return QStringLiteral("%1://%2:%3")
            .arg(http_->https() ? QStringLiteral("https") : QStringLiteral("http"),
                 QSysInfo::machineHostName())
            .arg(port_);
    return address();
}

QString AppServer::address() const {
    QString host = config_.listenHost;
    if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("%1://%2:%3")
        .arg(http_->https() ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(port_);
}

}  // namespace veltra::server
