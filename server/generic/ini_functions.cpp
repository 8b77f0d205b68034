#include "platform/datetime.h"
#include "server/generic/builtin_functions.h"
#include "server/session/company_access.h"

namespace veltra::server {

namespace {

using data::FieldType;

QString key(const VariantArray& input, int i) {
    if (i >= input.size() || input[i].isEmptyOrNull()) return QString();
    return input[i].toString().trimmed();
}

// A settings file is a few sections of short lines.
constexpr int kMaxIniText = 256 * 1024;

// Settings are written by users who may modify in the session's company, and a file told apart by
// a company code belongs to one of the user's companies.
QString writeRefusal(db::Connection& c, const Session& s, const QString& differentiator) {
    const std::optional<CompanyAccess> access = CompanyAccessList::find(c, s.user, s.company);
    const QString type = access ? access->userType : s.userType;
    const bool mayModify = type == QLatin1String("D") || (type != QLatin1String("A") && access &&
                                                          access->permissions.left(1) == QLatin1String("S"));
    if (!mayModify) return QStringLiteral("El usuario no tiene permiso para modificar los archivos INI");
    bool numeric = false;
    const int company = differentiator.toInt(&numeric);
    if (numeric && !CompanyAccessList::codes(c, s.user).contains(company) && company != s.company)
        return QStringLiteral("El usuario no tiene acceso a la empresa %1").arg(company);
    return QString();
}

// A file told apart by a company code is read by users of that company only.
QString readRefusal(db::Connection& c, const Session& s, const QString& differentiator) {
    bool numeric = false;
    const int company = differentiator.toInt(&numeric);
    if (numeric && !CompanyAccessList::codes(c, s.user).contains(company))
        return QStringLiteral("El usuario no tiene acceso a la empresa %1").arg(company);
    return QString();
}

}  // namespace

void registerIniFunctions(GenericRegistry& registry) {
    // [program code, differentiator] -> [settings text]; a file never saved reads as empty.
    registry.add(QStringLiteral("getIniFile"), [](GenericContext& ctx, const VariantArray& input) {
        const QString program = key(input, 0), diff = key(input, 1);
        if (program.isEmpty())
            return GenericResult::failed(QStringLiteral("Código de archivo INI no asignado"));
        if (const QString refusal = readRefusal(ctx.connection(), ctx.session, diff); !refusal.isEmpty())
            return GenericResult::failed(refusal);
        const Variant text = ctx.connection().scalar(
            QStringLiteral("SELECT TXT_ARIN FROM SV_ARINI WHERE COD_PROG = :PROG AND DIF_ARIN = :DIFE"),
            {{QStringLiteral("PROG"), FieldType::String, program.toUpper()},
             {QStringLiteral("DIFE"), FieldType::String, diff}});
        return GenericResult::ok({Variant(text.isEmptyOrNull() ? QString() : text.toString())});
    });

    // [program code, differentiator, settings text]
    registry.add(QStringLiteral("setIniFile"), [](GenericContext& ctx, const VariantArray& input) {
        const QString program = key(input, 0), diff = key(input, 1);
        if (program.isEmpty())
            return GenericResult::failed(
                QStringLiteral("No se puede guardar el archivo INI. Codigo de archivo no asignado"));
        if (program.size() > 40 || diff.size() > 40)
            return GenericResult::failed(
                QStringLiteral("El código o el diferenciador del archivo INI es demasiado largo"));
        const QString text = input.size() > 2 && !input[2].isEmptyOrNull() ? input[2].toString() : QString();
        if (text.size() > kMaxIniText)
            return GenericResult::failed(
                QStringLiteral("El archivo INI excede %1 caracteres").arg(kMaxIniText));
        db::Connection& c = ctx.connection();
        if (const QString refusal = writeRefusal(c, ctx.session, diff); !refusal.isEmpty())
            return GenericResult::failed(refusal);
        const db::Params params{{QStringLiteral("PROG"), FieldType::String, program.toUpper()},
                                {QStringLiteral("DIFE"), FieldType::String, diff},
                                {QStringLiteral("TEXTO"), FieldType::Memo, text},
                                {QStringLiteral("USUA"), FieldType::String, ctx.session.user},
                                {QStringLiteral("AHORA"), FieldType::DateTime, Variant::date(dt::now())}};
        db::Transaction t(c);
        if (c.execute(
                QStringLiteral("UPDATE SV_ARINI SET TXT_ARIN = :TEXTO, ACT_USUA = :USUA, ACT_HORA = :AHORA, "
                               "ACT_ESTA = 'M' WHERE COD_PROG = :PROG AND DIF_ARIN = :DIFE"),
                params) == 0) {
            c.execute(QStringLiteral(
                          "INSERT INTO SV_ARINI (COD_PROG, DIF_ARIN, TXT_ARIN, ACT_USUA, ACT_HORA, ACT_ESTA) "
                          "VALUES (:PROG, :DIFE, :TEXTO, :USUA, :AHORA, 'A')"),
                      params);
        }
        t.commit();
        return GenericResult::ok();
    });
}

}  // namespace veltra::server
