#include "server/generic/run_state.h"

#include "platform/datetime.h"

namespace veltra::server {

using data::FieldType;

namespace {

Variant now() {
    return Variant::date(dt::now());
}

}  // namespace

void RunState::registerRun(db::Connection& c, const Session& owner, int run) {
    // Twenty workers start at once: the check and the insert go together under a lock of the run.
    db::Transaction t(c);
    if (c.engine() == db::Engine::PostgreSQL)
        c.select(QStringLiteral("SELECT pg_advisory_xact_lock(4711, :RUN)"),
                 {{QStringLiteral("RUN"), FieldType::Integer, run}});
    const Variant n =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM GN_RGPRO WHERE COD_EMPR = :EMPR AND RMT_IPRO = :RUN"),
                 {{QStringLiteral("EMPR"), FieldType::SmallInt, owner.company},
                  {QStringLiteral("RUN"), FieldType::Integer, run}});
    if (n.toInt() == 0) {
        c.execute(
            QStringLiteral(
                "INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, COD_PROG, "
                "RES_RGPR, DES_RGPR, FEC_RGPR, NUM_RGPR, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (:RUN, :EMPR, "
                "0, '', 0, :USUA, :PROG, NULL, NULL, :AHORA, 0, :USUA, :AHORA, 'A')"),
            {{QStringLiteral("RUN"), FieldType::Integer, run},
             {QStringLiteral("EMPR"), FieldType::SmallInt, owner.company},
             {QStringLiteral("USUA"), FieldType::String, owner.user},
             {QStringLiteral("PROG"), FieldType::String, owner.program.left(8)},
             {QStringLiteral("AHORA"), FieldType::DateTime, now()}});
    }
    t.commit();
}

void RunState::advance(db::Connection& c, int run, int company, int processed, double itemCode,
                       const QString& itemName, const QString& description) {
    c.execute(
        QStringLiteral("UPDATE GN_RGPRO SET NRO_REGI = NRO_REGI + :CANT, COD_EMPL = :EMPL, NOM_EMPL = :NOMB, "
                       "DES_RGPR = CASE WHEN :DESC = '' THEN DES_RGPR ELSE :DESC END, FEC_RGPR = :AHORA, "
                       "ACT_HORA = :AHORA, ACT_ESTA = 'M' WHERE COD_EMPR = :EMPR AND RMT_IPRO = :RUN"),
        {{QStringLiteral("CANT"), FieldType::Integer, processed},
         {QStringLiteral("EMPL"), FieldType::Float, itemCode},
         {QStringLiteral("NOMB"), FieldType::String, itemName.left(128)},
         {QStringLiteral("DESC"), FieldType::String, description.left(255)},
         {QStringLiteral("AHORA"), FieldType::DateTime, now()},
         {QStringLiteral("EMPR"), FieldType::SmallInt, company},
         {QStringLiteral("RUN"), FieldType::Integer, run}});
}

void RunState::setTotal(db::Connection& c, int run, int company, double total) {
    c.execute(
        QStringLiteral("UPDATE GN_RGPRO SET NUM_RGPR = :TOTAL WHERE COD_EMPR = :EMPR AND RMT_IPRO = :RUN"),
        {{QStringLiteral("TOTAL"), FieldType::Float, total},
         {QStringLiteral("EMPR"), FieldType::SmallInt, company},
         {QStringLiteral("RUN"), FieldType::Integer, run}});
}

bool RunState::cancelled(db::Connection& c, int run) {
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM SV_CANCE WHERE RMT_IPRO = :RUN"),
                    {{QStringLiteral("RUN"), FieldType::Integer, run}})
               .toInt() > 0;
}

void RunState::requestCancel(db::Connection& c, int run, const QString& user) {
    db::Transaction t(c);
    if (!cancelled(c, run)) {
        c.execute(QStringLiteral(
                      "INSERT INTO SV_CANCE (RMT_IPRO, COD_USUA, FEC_SOLI, ACT_USUA, ACT_HORA, ACT_ESTA) "
                      "VALUES (:RUN, :USUA, :AHORA, :USUA, :AHORA, 'A')"),
                  {{QStringLiteral("RUN"), FieldType::Integer, run},
                   {QStringLiteral("USUA"), FieldType::String, user},
                   {QStringLiteral("AHORA"), FieldType::DateTime, now()}});
    }
    t.commit();
}

void RunState::clearCancel(db::Connection& c, int run) {
    c.execute(QStringLiteral("DELETE FROM SV_CANCE WHERE RMT_IPRO = :RUN"),
              {{QStringLiteral("RUN"), FieldType::Integer, run}});
}

}  // namespace veltra::server
