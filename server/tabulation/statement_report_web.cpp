/*
 * Answers a request for one employee's pay statement: checks the input array, reads the contract
 * within the session's company, has StatementLoader total its movements, and writes a PDF whose
 * path is the answer. Contract, movements and header come through a read-only connection opened
 * with the denied columns, while the SalarioDia setting is read over the request's own connection.
 * Input refused by the checks made here ends in a failed result; errors raised while parsing dates
 * or types, loading or writing pass on to the caller.
 */
#include "server/tabulation/statement_report_web.h"

#include "platform/db/thread_connections.h"
#include "platform/error.h"
#include "server/tabulation/statement_document.h"
#include "server/tabulation/statement_loader.h"
#include "server/tabulation/tabulation_run.h"

#include <QDir>
#include <QLocale>

namespace veltra::server::tabulation {

using data::FieldType;

namespace {

// A missing, empty or null element reads as an empty text, so callers need no bounds check of
// their own.
QString textAt(const VariantArray& a, int i) {
    return i < a.size() && !a[i].isEmptyOrNull() ? a[i].toString().trimmed() : QString();
}

}  // namespace

GenericResult StatementReportWeb::run(GenericContext& ctx, const VariantArray& input, const QString& folder,
                                      const QString& readerUrl, const db::ColumnList& deniedColumns,
                                      const QString& locale) {
    // Elements 0 and 4 are indexed directly below, so a shorter array has to stop here.
    if (input.size() < 6)
        return GenericResult::failed(QStringLiteral(
            "GenerarReporteWeb espera empleado, contrato, fechas, prototipo y tipos de nómina"));
    TabulationRequest request;
    double codEmpl = 0;
    try {
        codEmpl = input[0].toDouble();
        // A blank prototype becomes -1, which excludes no concept, instead of failing the number
        // conversion.
        request.codProt = input[4].isEmptyOrNull() ? -1 : input[4].toInt();
    } catch (const Error&) {
        return GenericResult::failed(QStringLiteral("El empleado y el prototipo deben ser números"));
    }
    const QString nroCont = textAt(input, 1);
    request.fecInic = TabulationRequest::parseDate(textAt(input, 2));
    request.fecFina = TabulationRequest::parseDate(textAt(input, 3));
    // Equal dates pass and give a period of one day.
    if (request.fecInic > request.fecFina)
        return GenericResult::failed(
            QStringLiteral("Se encontró una inconsistencia en el rango de fecha:\rLa Fecha Inicial no puede "
                           "ser mayor a la Fecha Final"));
    request.tipNomi = TabulationRequest::parseTipNomi(textAt(input, 5));
    // The input carries no source, so it is fixed: 1 makes sourceTable() choose NM_ACUMU.
    request.origen = 1;

    db::Connection& reader = db::threadConnection(readerUrl.isEmpty() ? ctx.databaseUrl() : readerUrl,
                                                  db::Access::ReadOnly, deniedColumns);
    const int company = ctx.session.company;
    // The LEFT JOIN keeps a contract whose COD_CARG has no row in BI_CARGO; its NOM_CARG is then
    // null and read as empty.
    const data::Packet p = reader.select(
        QStringLiteral(
            "SELECT A.COD_EMPR, A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL, A.NRO_CONT, A.COD_CCOS, A.COD_CARG, "
            "CG.NOM_CARG, B.REL_EMPL, A.SUE_BASI FROM NM_CONTR A "
            "JOIN BI_EMPLE B ON (A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL) "
            "LEFT JOIN BI_CARGO CG ON (A.COD_EMPR = CG.COD_EMPR AND A.COD_CARG = CG.COD_CARG) "
            "WHERE A.COD_EMPR = :EMPR AND A.COD_EMPL = :EMPL AND A.NRO_CONT = :CONT"),
        {{QStringLiteral("EMPR"), FieldType::SmallInt, company},
         {QStringLiteral("EMPL"), FieldType::Float, codEmpl},
         {QStringLiteral("CONT"), FieldType::FixedChar, nroCont}});
    // Format 'f' with no decimals writes the code in full: 1234567890 would otherwise show as
    // 1.23457e+09.
    if (p.rows.isEmpty())
        return GenericResult::failed(
            QStringLiteral("No existe el contrato %1 del empleado %2 en la empresa %3")
                .arg(nroCont, QString::number(codEmpl, 'f', 0))
                .arg(company));
    // The indices below follow the SELECT list (2 is NOM_EMPL, 9 is SUE_BASI), so a column
    // inserted there shifts them.
    const VariantArray& r = p.rows[0];
    const auto text = [&](int i) { return r[i].isEmptyOrNull() ? QString() : r[i].toString().trimmed(); };
    ContractRow k;
    k.codEmpr = company;
    k.codEmpl = codEmpl;
    k.nomEmpl = text(2);
    k.apeEmpl = text(3);
    k.nroCont = text(4);
    k.codCcos = r[5].isEmptyOrNull() ? 0 : r[5].toInt();
    k.codCarg = text(6);
    k.nomCarg = text(7);
    k.relEmpl = text(8);
    k.sueBasi = r[9].isEmptyOrNull() ? 0 : toCents(r[9].toDouble());

    // One contract goes in and one statement comes back, even without movements, which is what
    // makes first() valid below.
    const QList<PayStatement> statements = StatementLoader::load(reader, request, {k});
    StatementHeader header = StatementHeader::load(reader, company, request);
    header.setLocale(QLocale(locale));
    header.setTexts(OutputTexts::load(reader, company, ctx.session.program));
    header.salarioDia = TabulationRun::salarioDia(ctx.connection(), ctx.session.program, company);
    const QString dir = QDir(folder).filePath(QString::number(company));
    if (!QDir().mkpath(dir))
        return GenericResult::failed(
            QStringLiteral("No se pudo crear la carpeta de autoservicio del servidor"));
    const QString file =
        QDir(dir).filePath(StatementDocument::fileName(k, request.fecInic, request.fecFina, request.origen));
    StatementDocument::writePdf(header, statements.first(), file);
    return GenericResult::ok({Variant(file)});
}

}  // namespace veltra::server::tabulation
