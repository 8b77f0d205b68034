/*
 * Turns a login array into an open session or a refusal. login() resolves the alias to a database,
 * takes a try from the throttle there, checks the password and then the company, and only after
 * that has the session store open a session. Each check that fails leaves through refuse(), which
 * counts and logs it. The end of the try hangs on a local object's destructor, so returns and
 * exceptions after the reservation settle it too.
 */
#include "server/session/login_service.h"

#include "platform/datetime.h"
#include "platform/db/thread_connections.h"
#include "platform/error.h"
#include "protocol/program_login.h"
#include "server/auth/password_hash.h"
#include "server/http/server_metrics.h"
#include "server/session/company_access.h"

#include <QDebug>
#include <QFileInfo>
#include <QSysInfo>
#include <optional>

namespace veltra::server {

namespace {

using data::FieldType;

// A check against a made-up hash, so that an unknown user costs the same time as a known one.
const QString& dummyHash() {
    // Hashed once, when the first unknown user arrives, and shared by all threads after that; the
    // language lets only one thread initialise a local static while the others wait.
    static const QString h = auth::PasswordHash::hash(QStringLiteral("sin-usuario"));
    return h;
}

}  // namespace

// The session store and the throttle are held by reference and must outlive the service; the
// resolver and the settings become its own.
LoginService::LoginService(SessionStore& sessions, LoginThrottle& throttle, AliasResolver aliases,
                           LoginSettings settings)
    : sessions_(sessions),
      throttle_(throttle),
      aliases_(std::move(aliases)),
      settings_(std::move(settings)) {}

// A failed check is counted where its try ends (LoginThrottle::finish).
LoginService::Result LoginService::refuse(const QString& user, const QString& message, bool,
                                          const QString& clientAddress) {
    // The unnamed flag has no effect here. The user name goes into the log cut to 40 characters.
    metrics::countLoginRefusal();
    qWarning().noquote() << QStringLiteral("inicio de sesión rechazado para \"%1\" desde %2: %3")
                                .arg(user.left(40), clientAddress, message);
    Result r;
    r.code = 1;
    r.error = message;
    r.output = VariantArray();
    return r;
}

LoginService::Result LoginService::login(const Variant& loginArray, const QString& clientAddress) {
    // The length is checked before fromArray reads the elements; a longer array passes. No try has
    // been taken yet, so a malformed array adds nothing to the throttle's counts.
    if (!loginArray.isArray() || loginArray.arrayLength() < ProgramLoginRequest::kFormLength)
        return refuse(QString(), QStringLiteral("Los datos de inicio de sesión no son válidos"), false,
                      clientAddress);
    const ProgramLoginRequest in = ProgramLoginRequest::fromArray(loginArray.toArray());
    const QString alias = in.alias.trimmed();
    // Upper case to match the UPPER(RTRIM(...)) of the query below. The password is neither
    // trimmed nor changed in case.
    const QString user = in.user.trimmed().toUpper();
    const QString& password = in.password;
    const int company = in.company;
    const QString program = in.program.trimmed();

    // The alias comes first because the throttle's counts live in the database it picks; with an
    // unknown alias there is nowhere to count the try.
    const std::optional<DatabaseTarget> target = aliases_(alias);
    if (!target)
        return refuse(
            QString(),
            QStringLiteral("El alias de conexión \"%1\" no está configurado en el servidor").arg(alias),
            false, clientAddress);
    db::Connection& c = db::threadConnection(target->url);
    // The try is taken before its password is checked; a closed door answers at once: no password
    // is checked and no thread waits.
    LoginThrottle::Reservation taken;
    // Without a user no try is taken: the reservation keeps a zero wait and an empty list, and
    // finish() then has nothing to do.
    if (!user.isEmpty()) taken = throttle_.reserve(c, user, clientAddress);
    // A try that ends without a verdict (the database failed) counts as a failure.
    struct TryEnd {
        // These refer to locals of login() declared before this object, so they are still alive
        // when its destructor runs. Keep that order of declaration.
        const LoginThrottle& throttle;
        db::Connection& c;
        const LoginThrottle::Reservation& taken;
        std::optional<bool> failed;
        ~TryEnd() {
            // An exception that left the destructor would end the program, so a database error
            // stops here.
            try {
                throttle.finish(c, taken,
                                failed.value_or(true) ? LoginThrottle::Outcome::Failed
                                                      : LoginThrottle::Outcome::Succeeded);
            } catch (const Error&) {
                // the count of a check in flight goes stale and is dropped after a minute
            }
        }
    } end{throttle_, c, taken, std::nullopt};
    // Rounded up to whole seconds: 1 ms gives 1, 1001 ms gives 2. A refused reservation has an
    // empty list, so being turned away here is not counted as another failure.
    if (taken.wait.count() > 0)
        return refuse(user,
                      QStringLiteral("Demasiados intentos; intente de nuevo en %1 s")
                          .arg(qMax<qint64>(1, (taken.wait.count() + 999) / 1000)),
                      false, clientAddress);
    if (user.isEmpty() || program.isEmpty())
        return refuse(user, kBadCredentials, !user.isEmpty(), clientAddress);
    // The join needs a row in both tables: a user without one in SV_CLAVE counts as unknown. The
    // columns are read by position below.
    const data::Packet p = c.select(
        QStringLiteral("SELECT U.COD_USUA, U.IND_ACTI, K.HAS_CLAV, K.CAM_CLAV FROM GN_USUAR U, SV_CLAVE K "
                       "WHERE K.COD_USUA = U.COD_USUA AND UPPER(RTRIM(U.COD_USUA)) = :USUA"),
        {{QStringLiteral("USUA"), FieldType::String, user}});
    const bool known = !p.rows.isEmpty();
    const QString stored = known ? p.rows.first()[2].toString() : dummyHash();
    // Runs before known and active are looked at, so unknown and inactive users also go through a
    // full check.
    const bool passwordOk = auth::PasswordHash::verify(password, stored);
    const bool active = known && p.rows.first()[1].toString().trimmed() == QLatin1String("S");
    // The verdict is settled here. A refusal over the company further down still ends the try as a
    // success, since the password was right.
    end.failed = !known || !passwordOk || !active;
    if (*end.failed) return refuse(user, kBadCredentials, true, clientAddress);
    // The code as the table spells it, not as typed; the later statements and the session use this
    // one.
    const QString userCode = p.rows.first()[0].toString().trimmed();
    const bool mustChange = p.rows.first()[3].toString().trimmed() == QLatin1String("S");
    // The plain password is at hand and proven right only at this point, so a stored hash that
    // needs renewal is replaced during the login.
    if (auth::PasswordHash::needsRehash(stored)) {
        c.execute(QStringLiteral("UPDATE SV_CLAVE SET HAS_CLAV = :HASH WHERE COD_USUA = :USUA"),
                  {{QStringLiteral("HASH"), FieldType::String, auth::PasswordHash::hash(password)},
                   {QStringLiteral("USUA"), FieldType::String, userCode}});
    }

    const QList<CompanyAccess> companies = CompanyAccessList::of(c, userCode);
    // Points into companies, which must stay unchanged for as long as this is used.
    const CompanyAccess* chosen = nullptr;
    for (const CompanyAccess& a : companies)
        if (a.company == company) chosen = &a;
    // No company rows open no company.
    if (!chosen)
        return refuse(user,
                      companies.isEmpty()
                          ? QStringLiteral("El usuario no tiene permisos para la(s) empresa(s) del sistema")
                          : QStringLiteral("El usuario no tiene acceso a la empresa %1").arg(company),
                      false, clientAddress);

    // Filled and opened after the last check, so a refused login leaves no session row behind.
    Session s;
    s.user = userCode;
    s.company = company;
    s.userType = chosen ? chosen->userType : QStringLiteral("C");
    s.program = program;
    s.aliasKey = target->key;
    s.databaseUrl = target->url;
    s.clientAddress = clientAddress;
    s.protocol = in.protocol.trimmed();
    s.worker = in.worker;
    const SessionStore::Opened opened = sessions_.open(s);

    // Both lists are filled in one pass, so they keep the same order.
    QStringList codes, names;
    for (const CompanyAccess& a : companies) {
        codes << QString::number(a.company);
        names << a.name;
    }
    const db::DatabaseUrl url = c.url();
    // PostgreSQL is reported by database name and host:port; otherwise the file name of the
    // database path and this machine's name take their place.
    const bool pg = url.engine == db::Engine::PostgreSQL;
    const QString permissionText =
        chosen ? chosen->permissionText() : QString::number(company) + QStringLiteral("CNNNNNNNNN");

    Result r;
    r.code = 0;
    r.token = opened.token;
    r.session = opened.session;
    ProgramLoginAnswer out;
    out.driver = c.driverName();
    out.database = pg ? url.database : QFileInfo(url.path).fileName();
    out.server = pg ? QStringLiteral("%1:%2").arg(url.host).arg(url.port) : QSysInfo::machineHostName();
    // A due password change does not hold back the session; the client is only told of it.
    out.mustChangePassword = mustChange;
    out.hasCompanies = !companies.isEmpty();
    out.companyCodes = codes.join(QLatin1Char(','));
    out.companyNames = names.join(QLatin1Char(','));
    out.serverVersion = settings_.serverVersion;
    out.serverDate = settings_.serverDate;
    out.permissionText = permissionText;
    out.sessionNumber = opened.session.number;
    out.shortDateFormat = settings_.shortDateFormat;
    // Kept within 1 to 20: a setting of 0 gives 1, 4 stays 4, 50 gives 20.
    out.workers = qBound(1, settings_.workers, 20);
    out.trace = settings_.trace;
    r.output = out.toArray();
    return r;
}

}  // namespace veltra::server
