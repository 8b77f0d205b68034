#include "server/methods/ejecutar_sql.h"

#include "platform/db/thread_connections.h"
#include "platform/error.h"
#include "server/session/run_owner.h"

namespace veltra::server {

namespace {

using data::FieldType;

struct Shape {
    QString table;
    QString runColumn;
    QString text;  // as the client writes it
};

// The statements of the shared data module, letter for letter.
const QList<Shape>& shapes() {
    static const QString logDelete = QStringLiteral(
        " DELETE FROM %1  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
        "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
        "UPPER(RTRIM(:PST_COD_PROG))) ");
    static const QList<Shape> s{
        {QStringLiteral("GN_DLOGE"), QStringLiteral("RMT_LOGP"), logDelete.arg(QStringLiteral("GN_DLOGE"))},
        {QStringLiteral("GN_LOGPR"), QStringLiteral("RMT_LOGP"), logDelete.arg(QStringLiteral("GN_LOGPR"))},
        {QStringLiteral("GN_RGPRO"), QStringLiteral("RMT_IPRO"),
         QStringLiteral(
             " DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) "
             "AND "
             "       (UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER "
             "(:PST_COD_PROG)) ")},
    };
    return s;
}

QString fingerprint(const QString& sql) {
    QString out;
    out.reserve(sql.size());
    for (QChar ch : sql)
        if (!ch.isSpace()) out += ch.toUpper();
    return out;
}

int fail(VariantArray& args, const QString& message) {
    while (args.size() < 3) args << Variant();
    args[2] = Variant(message);
    return 0;
}

}  // namespace

int EjecutarSql::run(SessionStore& sessions, const Session& caller, VariantArray& args) {
    if (args.isEmpty() || !args[0].isArray() || args[0].arrayLength() < 1 || !args[0][0].isString())
        return fail(args, QStringLiteral("EjecutarSQL espera la sentencia y sus valores"));
    const VariantArray in = args[0].toArray();
    const QString print = fingerprint(in[0].toString());
    const Shape* shape = nullptr;
    for (const Shape& s : shapes())
        if (fingerprint(s.text) == print) shape = &s;
    if (!shape) return fail(args, QStringLiteral("EjecutarSQL no admite esa sentencia"));
    if (in.size() != 5)
        return fail(args, QStringLiteral("EjecutarSQL espera cuatro valores para la sentencia"));

    int company = 0, run = 0;
    QString user, program;
    try {
        company = in[1].toInt();
        run = in[2].toInt();
        user = in[3].toString().trimmed();
        program = in[4].toString().trimmed();
    } catch (const Error&) {
        return fail(args, QStringLiteral("Los valores de la sentencia no son válidos"));
    }
    if (company != caller.company)
        return fail(args, QStringLiteral("La empresa %1 no es la de la sesión").arg(company));
    if (user.compare(caller.user, Qt::CaseInsensitive) != 0)
        return fail(args, QStringLiteral("El usuario %1 no es el de la sesión").arg(user));
    if (!RunOwner::sameUser(sessions, caller, run))
        return fail(args, QStringLiteral("La sesión %1 no es del usuario %2").arg(run).arg(caller.user));

    db::Connection& c = db::threadConnection(caller.databaseUrl);
    try {
        c.execute(
            QStringLiteral(
                "DELETE FROM %1 WHERE COD_EMPR = :EMPR AND %2 = :RUN AND UPPER(RTRIM(COD_USUA)) = :USUA "
                "AND UPPER(RTRIM(COD_PROG)) = :PROG")
                .arg(shape->table, shape->runColumn),
            {{QStringLiteral("EMPR"), FieldType::SmallInt, company},
             {QStringLiteral("RUN"), FieldType::Integer, run},
             {QStringLiteral("USUA"), FieldType::String, caller.user.toUpper()},
             {QStringLiteral("PROG"), FieldType::String, program.toUpper()}});
    } catch (const Error& e) {
        return fail(args, e.message());
    }
    while (args.size() < 3) args << Variant();
    args[2] = Variant(QString());
    return 1;
}

}  // namespace veltra::server
