#include "server/session/session_store.h"

#include "platform/datetime.h"
#include "platform/db/thread_connections.h"
#include "platform/error.h"
#include "server/auth/session_token.h"

namespace veltra::server {

namespace {

using data::FieldType;
using data::ParamValue;

constexpr double kOneMinute = 1.0 / (24 * 60);

Variant stamp(double t) {
    return Variant::date(t);
}

db::Params params(std::initializer_list<ParamValue> list) {
    return db::Params(list);
}

QString text(const Variant& v) {
    return v.isEmptyOrNull() ? QString() : v.toString().trimmed();
}

Session sessionOf(const data::Packet& p, int row, const QString& url) {
    const VariantArray& r = p.rows[row];
    auto col = [&](const char* name) { return r[p.fieldIndex(QString::fromLatin1(name))]; };
    Session s;
    s.number = col("RMT_SESI").toInt();
    s.user = text(col("COD_USUA"));
    s.company = col("COD_EMPR").toInt();
    s.userType = text(col("TIP_USUA"));
    s.program = text(col("COD_PROG"));
    s.aliasKey = text(col("NOM_ALIA"));
    s.clientAddress = text(col("DIR_IPCL"));
    s.protocol = text(col("NOM_PROT"));
    s.worker = text(col("IND_HILO")) == QLatin1String("S");
    s.databaseUrl = url;
    return s;
}

const QString kColumns = QStringLiteral(
    "RMT_SESI, COD_USUA, COD_EMPR, TIP_USUA, COD_PROG, NOM_ALIA, DIR_IPCL, NOM_PROT, IND_HILO, FEC_ULTI, "
    "FEC_EXPI");

}  // namespace

SessionStore::SessionStore(UrlOfKey urlOfKey, int idleMinutes)
    : urlOfKey_(std::move(urlOfKey)), idleMinutes_(qMax(1, idleMinutes)) {}

SessionStore::Opened SessionStore::open(Session s) {
    db::Connection& c = db::threadConnection(s.databaseUrl);
    const QString token = s.aliasKey + QLatin1Char('~') + auth::newSessionToken();
    const double now = dt::now();
    const data::Packet p = c.select(
        QStringLiteral(
            "INSERT INTO SV_SESIO (TOK_HASH, COD_USUA, COD_EMPR, TIP_USUA, COD_PROG, NOM_ALIA, DIR_IPCL, "
            "NOM_PROT, IND_HILO, FEC_INIC, FEC_ULTI, FEC_EXPI, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES "
            "(:HASH, :USUA, :EMPR, :TIPO, :PROG, :ALIA, :DIRE, :PROT, :HILO, :AHORA, :AHORA, :EXPI, :USUA, "
            ":AHORA, 'A') RETURNING RMT_SESI"),
        params({{"HASH", FieldType::String, auth::sessionTokenDigest(token)},
                {"USUA", FieldType::String, s.user},
                {"EMPR", FieldType::SmallInt, s.company},
                {"TIPO", FieldType::String, s.userType},
                {"PROG", FieldType::String, s.program.left(8)},
                {"ALIA", FieldType::String, s.aliasKey.left(40)},
                {"DIRE", FieldType::String, s.clientAddress.left(45)},
                {"PROT", FieldType::String, s.protocol.left(20)},
                {"HILO", FieldType::String, s.worker ? QStringLiteral("S") : QStringLiteral("N")},
                {"AHORA", FieldType::DateTime, stamp(now)},
                {"EXPI", FieldType::DateTime, stamp(now + idleMinutes_ * kOneMinute)}}));
    if (p.rows.isEmpty()) throw Error(QStringLiteral("No se pudo registrar la sesión"));
    s.number = p.rows.first().first().toInt();
    s.program = s.program.left(8);
    return {s, token};
}

std::optional<Session> SessionStore::validate(const QString& token) {
    const int tilde = token.indexOf(QLatin1Char('~'));
    if (tilde < 0 || token.size() > 200) return std::nullopt;
    const std::optional<QString> url = urlOfKey_(token.left(tilde));
    if (!url) return std::nullopt;
    const double now = dt::now();
    const QString digest = auth::sessionTokenDigest(token);
    if (std::optional<Session> known = cache_.find(digest, now); known && known->databaseUrl == *url)
        return known;
    db::Connection& c = db::threadConnection(*url);
    const data::Packet p =
        c.select(QStringLiteral("SELECT %1 FROM SV_SESIO WHERE TOK_HASH = :HASH").arg(kColumns),
                 params({{"HASH", FieldType::String, digest}}));
    if (p.rows.isEmpty()) return std::nullopt;
    const VariantArray& row = p.rows.first();
    const double expires = row[p.fieldIndex(QStringLiteral("FEC_EXPI"))].toDateTime();
    if (expires <= now) return std::nullopt;
    Session s = sessionOf(p, 0, *url);
    cache_.keep(digest, s, expires);
    // Written at most once a minute, and within a quarter of the idle time: a session used more
    // often than its idle time never expires between two writes.
    const double refreshEvery = qMin(kOneMinute, idleMinutes_ * kOneMinute / 4);
    if (now - row[p.fieldIndex(QStringLiteral("FEC_ULTI"))].toDateTime() >= refreshEvery) {
        c.execute(
            QStringLiteral("UPDATE SV_SESIO SET FEC_ULTI = :AHORA, FEC_EXPI = :EXPI WHERE RMT_SESI = :NUM"),
            params({{"AHORA", FieldType::DateTime, stamp(now)},
                    {"EXPI", FieldType::DateTime, stamp(now + idleMinutes_ * kOneMinute)},
                    {"NUM", FieldType::Integer, s.number}}));
    }
    return s;
}

std::optional<Session> SessionStore::byNumber(const QString& databaseUrl, int number) {
    db::Connection& c = db::threadConnection(databaseUrl);
    const data::Packet p =
        c.select(QStringLiteral("SELECT %1 FROM SV_SESIO WHERE RMT_SESI = :NUM").arg(kColumns),
                 params({{"NUM", FieldType::Integer, number}}));
    if (p.rows.isEmpty()) return std::nullopt;
    return sessionOf(p, 0, databaseUrl);
}

void SessionStore::close(const Session& s) {
    db::threadConnection(s.databaseUrl)
        .execute(QStringLiteral("DELETE FROM SV_SESIO WHERE RMT_SESI = :NUM OR RMT_PADR = :NUM"),
                 params({{"NUM", FieldType::Integer, s.number}}));
    cache_.forget(s.databaseUrl, s.number);
    cache_.forgetWorkers(s.databaseUrl);  // the run's workers went with it
}

void SessionStore::attachToRun(const Session& worker, int run) {
    if (!worker.worker || run == worker.number) return;
    db::threadConnection(worker.databaseUrl)
        .execute(
            QStringLiteral("UPDATE SV_SESIO SET RMT_PADR = :RUN WHERE RMT_SESI = :NUM AND RMT_PADR IS NULL"),
            params({{"RUN", FieldType::Integer, run}, {"NUM", FieldType::Integer, worker.number}}));
}

void SessionStore::setCompany(const Session& s, int company, const QString& userType) {
    db::threadConnection(s.databaseUrl)
        .execute(QStringLiteral("UPDATE SV_SESIO SET COD_EMPR = :EMPR, TIP_USUA = :TIPO, ACT_HORA = :AHORA, "
                                "ACT_ESTA = 'M' WHERE RMT_SESI = :NUM"),
                 params({{"EMPR", FieldType::SmallInt, company},
                         {"TIPO", FieldType::String, userType},
                         {"AHORA", FieldType::DateTime, stamp(dt::now())},
                         {"NUM", FieldType::Integer, s.number}}));
    cache_.forget(s.databaseUrl, s.number);
}

long long SessionStore::activeCount(const QString& databaseUrl) {
    return db::threadConnection(databaseUrl)
        .scalar(QStringLiteral("SELECT COUNT(*) FROM SV_SESIO WHERE FEC_EXPI > :AHORA"),
                params({{"AHORA", FieldType::DateTime, stamp(dt::now())}}))
        .toInt();
}

int SessionStore::purgeExpired(const QString& databaseUrl) {
    return int(db::threadConnection(databaseUrl)
                   .execute(QStringLiteral("DELETE FROM SV_SESIO WHERE FEC_EXPI <= :AHORA"),
                            params({{"AHORA", FieldType::DateTime, stamp(dt::now())}})));
}

}  // namespace veltra::server
