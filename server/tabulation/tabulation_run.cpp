#include "server/tabulation/tabulation_run.h"

#include "diagnostics/tmv_dev_log.h"
#include "library/dtm_gn_libre.h"
#include "platform/db/thread_connections.h"
#include "platform/error.h"
#include "platform/ini_file.h"
#include "platform/parallel.h"
#include "protocol/packed_params.h"
#include "protocol/parameter_tags.h"
#include "protocol/remote_names.h"
#include "protocol/run_retry.h"
#include "protocol/selection_params.h"
#include "server/files/run_folder_store.h"
#include "server/generic/progress_pacer.h"
#include "server/generic/run_precedence.h"
#include "server/generic/run_state.h"
#include "server/generic/worker_params.h"
#include "server/tabulation/cancel_watch.h"
#include "server/tabulation/contract_selection.h"
#include "server/tabulation/error_line.h"
#include "server/tabulation/run_record.h"
#include "server/tabulation/run_summary.h"
#include "server/tabulation/shared_selection.h"
#include "server/tabulation/statement_book.h"
#include "server/tabulation/statement_document.h"
#include "server/tabulation/statement_loader.h"
#include "server/tabulation/statement_mailer.h"
#include "server/tabulation/tabulation_folder.h"
#include "server/tabulation/tabulation_sheet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace veltra::server::tabulation {

using data::FieldType;

namespace {

// Cancellation is looked up between contracts, at most this often.
constexpr qint64 kCancelCheckMs = 200;
// Contracts whose movements are read in one statement.
constexpr qsizetype kSlice = 2000;

// The code is held as a double; fixed notation without decimals keeps 1234567890 from being
// written as 1.23457e+09.
QString idText(double codEmpl) {
    return QString::number(codEmpl, 'f', 0);
}

QString foreignMessage(const ContractRow& c, int company) {
    return QStringLiteral(
               "El contrato %1 del empleado %2 no es un contrato de la empresa %3 de la sesión: no "
               "se procesa")
        .arg(c.nroCont, idText(c.codEmpl))
        .arg(company);
}

// Any kind other than Rows is worded as a timeout, so the caller must deal with Interrupted first.
// A limit of 90500 ms is shown as 90.5 seconds.
QString limitMessage(const db::LimitError& e, const SelectionScope& scope) {
    if (e.kind() == db::LimitError::Kind::Rows)
        return QStringLiteral(
                   "La consulta de empleados devolvió más filas que los contratos de la empresa %1: "
                   "el proceso se detuvo sin procesar ninguno")
            .arg(scope.company);
    return QStringLiteral(
               "La consulta de empleados superó el tiempo límite de %1 segundos: el proceso se "
               "detuvo sin procesar ninguno")
        .arg(double(scope.timeoutMs) / 1000.0);
}

QString selectionText(const VariantArray& input) {
    const std::optional<Variant> p = protocol::SpecialParams::named(input, protocol::kSelectionParamsName);
    return p && !p->isEmptyOrNull() ? p->toString() : QString();
}

// Test servers only: the worker waits, under way, while the file is there (two minutes at most);
// the file's twin ".retenido" says it is waiting.
void holdWhile(const QString& file) {
    if (!QFile::exists(file)) return;
    QFile mark(file + QStringLiteral(".retenido"));
    if (mark.open(QIODevice::WriteOnly)) mark.close();
    QElapsedTimer waited;
    waited.start();
    while (QFile::exists(file) && waited.elapsed() < 120000) QThread::msleep(20);
}

// The worker ends with the reason as its error and as an error row of the run.
GenericResult boundedFailure(GenericContext& ctx, diagnostics::TmvDevLog& log, bool debug, int thread,
                             const QString& message, int runId = 0) {
    log.AddError(message, QString(), QString(), protocol::function::GenerarReporte);
    try {
        db::Connection& c = ctx.connection();
        library::TDtmGnLibre libre;
        libre.InicLogCache(ctx.session.program, qint16(ctx.session.company), ctx.runNumber, &c,
                           ctx.session.user, dt::now(), QString(), thread);
        if (libre.gStCodProg.trimmed().isEmpty()) libre.gStCodProg = ctx.session.program.left(8);
        libre.GrabarLog(Variant(0), message);
        libre.AplicarLogCache();
    } catch (const Error&) {
        // the answer below still carries the error
    }
    QList<QPair<QString, Variant>> named;
    if (runId > 0) named << qMakePair(protocol::retry::kRunId, Variant(runId));
    VariantArray out = protocol::SpecialParams::pack(named);
    protocol::SpecialParams::append(out, ParamTag::RegProc, QStringLiteral("0"));
    if (debug) protocol::SpecialParams::append(out, ParamTag::TextoLog, log.Text());
    protocol::SpecialParams::append(out, ParamTag::XmlErrors, log.GetXMLErrors());
    return GenericResult{1, message, out};
}

}  // namespace

// Answers true only when the stored settings text has SalarioDia equal to "S" under GENERAL. No
// row, an empty text or a missing entry all give false. The program code is trimmed and
// upper-cased before the lookup, and the company number is compared as text.
bool TabulationRun::salarioDia(db::Connection& c, const QString& program, int company) {
    const Variant text =
        c.scalar(QStringLiteral("SELECT TXT_ARIN FROM SV_ARINI WHERE COD_PROG = :PROG AND DIF_ARIN = :DIFE"),
                 {{QStringLiteral("PROG"), FieldType::String, program.trimmed().toUpper()},
                  {QStringLiteral("DIFE"), FieldType::String, QString::number(company)}});
    if (text.isEmptyOrNull()) return false;
    IniFile ini;
    ini.setText(text.toString());
    return ini.ReadString(QStringLiteral("GENERAL"), QStringLiteral("SalarioDia"), QStringLiteral("N"))
               .trimmed() == QLatin1String("S");
}

GenericResult TabulationRun::run(GenericContext& ctx, const VariantArray& input,
                                 const TabulationEnvironment& env) {
    const WorkerParams worker = WorkerParams::read(input);
    const bool debug = worker.debug;
    const int thread = worker.thread.value_or(1);
    const int first = worker.first.value_or(0);
    const int last = worker.last.value_or(0);
    const int buffer = std::max(1, worker.progressBuffer.value_or(10));
    const std::optional<Variant> json = protocol::SpecialParams::named(input, QStringLiteral("json"));
    const QString& sql = worker.sql;

    diagnostics::TmvDevLog log(diagnostics::teServidor);
    log.setDebugMode(debug);
    log.setCodPrograma(ctx.session.program);
    log.Add(QStringLiteral("GenerarReporte hilo #%1 [%2,%3]").arg(thread).arg(first).arg(last));

    if (!json || json->isEmptyOrNull())
        return GenericResult::failed(QStringLiteral("El proceso no recibió el parámetro \"json\""));
    const TabulationRequest request = TabulationRequest::parse(json->toString());
    SelectionScope scope;
    scope.company = ctx.session.company;
    scope.timeoutMs = env.statementTimeoutMs;
    if (const std::optional<Variant> p =
            protocol::SpecialParams::named(input, protocol::kSelectionParamsName);
        p && !p->isEmptyOrNull())
        scope.selectionParams = protocol::decodeSelectionParams(p->toString());

    // the worker's time: from reading its range to its last statement
    QElapsedTimer clock;
    clock.start();
    db::Connection& c = ctx.connection();
    db::Connection& reader = db::threadConnection(env.readerUrl.isEmpty() ? ctx.databaseUrl() : env.readerUrl,
                                                  db::Access::ReadOnly, env.deniedColumns);
    ContractSelection selection;
    try {
        CancelWatch watch(reader, ctx.databaseUrl(), ctx.runNumber);
        // one statement for all the run's workers
        selection = SharedSelection::select(ctx.folders ? ctx.folders->root() : QString(), ctx.runNumber,
                                            reader, sql, request, first, last, scope);
    } catch (const db::LimitError& e) {
        if (e.kind() == db::LimitError::Kind::Interrupted) {
            log.Add(QStringLiteral("Proceso cancelado durante la consulta de empleados"));
            VariantArray out = protocol::SpecialParams::pack({});
            protocol::SpecialParams::append(out, ParamTag::RegProc, QStringLiteral("0"));
            if (debug) protocol::SpecialParams::append(out, ParamTag::TextoLog, log.Text());
            protocol::SpecialParams::append(out, ParamTag::Cancelado, QString());
            return GenericResult::ok(out);
        }
        return boundedFailure(ctx, log, debug, thread, limitMessage(e, scope));
    }
    // The movements are read by the server's own statements, outside the clients' scope: a
    // contract of any other company goes with the foreign ones, whatever the selection kept.
    {
        const auto others =
            std::stable_partition(selection.rows.begin(), selection.rows.end(),
                                  [&](const ContractRow& r) { return r.codEmpr == ctx.session.company; });
        for (auto it = others; it != selection.rows.end(); ++it) selection.foreign << *it;
        selection.rows.erase(others, selection.rows.end());
    }
    const qint64 selectionMs = clock.elapsed();
    log.Add(QStringLiteral("Contratos del rango"), Variant(int(selection.rows.size())));
    RunState::setTotal(c, ctx.runNumber, ctx.session.company, selection.total);

    const bool perDay = salarioDia(c, ctx.session.program, ctx.session.company);
    const QString folder = env.folder.isEmpty() ? TabulationFolder::forRun(c, *ctx.folders, ctx.session.user,
                                                                           ctx.runNumber, ctx.session.program)
                                                : env.folder;
    log.Add(QStringLiteral("Carpeta"), Variant(folder));
    // the run remembers this range and its state, for a retry of what fails
    QElapsedTimer recording;
    recording.start();
    const int runId =
        env.retryOf > 0
            ? env.retryOf
            : RunRecord::open(c, ctx.session.company, ctx.session.user, ctx.session.program, ctx.runNumber,
                              folder, json->toString(), sql, selectionText(input), buffer, selection.total);
    // held before the range is marked under way: a range under way without it has no worker
    const RunRecord::Claim claim(c, runId, first);
    RunRecord::startRange(c, runId, ctx.session.company, thread, first, last);
    const qint64 recordingMs = recording.elapsed();
    // A range that fails keeps what its data was, for its retry to compare: taken when it fails
    // (a range that ends well never needs it, and reading every movement of the range again
    // would cost a run as much as reading them for the statements).
    const auto failRange = [&](const QString& message) {
        try {
            RunRecord::keepFingerprint(
                c, runId, first, RunRecord::fingerprint(c, request, ctx.session.company, selection.rows));
        } catch (const Error&) {
            // without it the retry cannot tell a change; the failure is still recorded
        }
        RunRecord::endRange(c, runId, first, RunRecord::kFailed, message);
    };
    if (env.retryOf == 0 && env.testFailPosition > 0 && first <= env.testFailPosition &&
        env.testFailPosition <= last) {
        const QString message = QStringLiteral("Falla de prueba en el rango [%1,%2]").arg(first).arg(last);
        failRange(message);
        return boundedFailure(ctx, log, debug, thread, message, runId);
    }
    if (env.retryOf == 0 && !env.testHoldFile.isEmpty() && first <= env.testHoldPosition &&
        env.testHoldPosition <= last)
        holdWhile(env.testHoldFile);
    // a range that fails on the way is recorded so, with its reason
    const auto body = [&]() -> GenericResult {
        // the worker's statements go on a shelf of its own, listed and fetched as the folder's files
        const QString documents = RunFolderStore::shelf(
            folder, QStringLiteral("%1_%2").arg(first, 9, 10, QLatin1Char('0')).arg(last));

        library::TDtmGnLibre libre;
        libre.InicLogCache(ctx.session.program, qint16(ctx.session.company), ctx.runNumber, &c,
                           ctx.session.user, dt::now(), QString(), thread);
        // The program master's lookup can come back empty (PostgreSQL names its columns in lower
        // case); the session's program code is the one the lookup would have confirmed.
        if (libre.gStCodProg.trimmed().isEmpty()) libre.gStCodProg = ctx.session.program.left(8);
        int errors = 0;
        bool writeFailed = false;
        for (const ContractRow& f : selection.foreign) {
            ++errors;
            const QString text = foreignMessage(f, ctx.session.company);
            log.AddError(text, idText(f.codEmpl) + QLatin1Char('/') + f.nroCont, QString(),
                         protocol::function::GenerarReporte);
            libre.GrabarLog(Variant(f.codEmpl), text);
        }

        std::unique_ptr<StatementMailer> mailer;
        if (request.envMail) {
            mailer =
                std::make_unique<StatementMailer>(c, ctx.session.company, ctx.session.user, env.serverKey);
            mailer->loadAddresses(c, ctx.session.company);
        }
        // a statement whose mail the SMTP server once accepted is never mailed again in this run
        const QSet<QString> sent = mailer ? RunRecord::sentMails(c, runId) : QSet<QString>();

        QHash<int, StatementHeader> headers;
        const QLocale locale(env.locale);
        TabulationSheet sheet(perDay);
        sheet.setRun({ctx.session.company, request.fecInic, request.fecFina, request.origen, request.codProt,
                      request.tipNomiNames()});
        QSet<qint64> employees;
        QStringList files;
        StatementBook book;  // the pages of the run's file of all statements
        QList<QByteArray> pages;
        int processed = 0, pending = 0, mailed = 0;
        qint64 movements = 0;
        Cents devengos = 0, deducciones = 0;
        bool cancelled = false;
        QElapsedTimer sinceCheck;
        qint64 pdfNs = 0;
        ProgressPacer pacer(buffer);
        const PayStatement* latest = nullptr;  // the latest contract done, for the progress row
        const auto flush = [&] {
            if (pending == 0 || !latest) return;
            ctx.advance(pending, latest->contract.codEmpl, latest->contract.fullName());
            pending = 0;
        };
        qint64 loadMs = 0;
        // a much smaller run beside this one goes first
        RunPrecedence::Worker precedence(
            ctx.databaseUrl() + QLatin1Char('#') + QString::number(ctx.runNumber), selection.total);
        const auto giveWay = [&] {
            if (!precedence.due()) return;
            flush();
            precedence.giveWay([&] { return ctx.cancelled(); });
        };

        // The movements are read a slice of contracts at a time: a worker's whole range at once held
        // every total of tens of thousands of contracts in memory.
        for (qsizetype at = 0; at < selection.rows.size() && !cancelled; at += kSlice) {
            giveWay();
            QElapsedTimer reading;
            reading.start();
            const QList<PayStatement> statements =
                StatementLoader::load(c, request, selection.rows.mid(at, kSlice));
            loadMs += reading.elapsed();
            if (mailer) {
                QList<RunMail> expected;
                for (const PayStatement& s : statements) {
                    RunMail m;
                    m.codEmpl = s.contract.codEmpl;
                    m.nroCont = s.contract.nroCont;
                    m.nomEmpl = s.contract.fullName();
                    m.file =
                        QDir(folder).relativeFilePath(QDir(documents).filePath(StatementDocument::fileName(
                            s.contract, request.fecInic, request.fecFina, request.origen)));
                    expected << m;
                }
                RunRecord::expectMails(c, runId, ctx.session.company, first, expected);
            }
            for (const PayStatement& s : statements) {
                giveWay();
                if (!sinceCheck.isValid() || sinceCheck.elapsed() >= kCancelCheckMs) {
                    if (ctx.cancelled()) {
                        cancelled = true;
                        break;
                    }
                    sinceCheck.restart();
                }
                const QString key = idText(s.contract.codEmpl) + QLatin1Char('/') + s.contract.nroCont;
                try {
                    auto h = headers.find(s.contract.codEmpr);
                    if (h == headers.end()) {
                        StatementHeader loaded = StatementHeader::load(reader, s.contract.codEmpr, request);
                        loaded.setLocale(locale);
                        loaded.setTexts(OutputTexts::load(reader, s.contract.codEmpr, ctx.session.program));
                        loaded.salarioDia = perDay;
                        h = headers.insert(s.contract.codEmpr, std::move(loaded));
                    }
                    const QString file = StatementDocument::fileName(s.contract, request.fecInic,
                                                                     request.fecFina, request.origen);
                    QElapsedTimer pdf;
                    pdf.start();
                    try {
                        StatementDocument::writePdf(*h, s, QDir(documents).filePath(file), pages);
                    } catch (...) {
                        // A statement that cannot be written (a disk that filled up) fails the worker, not
                        // one contract: every next one would fail alike, and what this worker wrote goes
                        // so that the next run finds the room.
                        QDir(documents).removeRecursively();
                        writeFailed = true;
                        throw;
                    }
                    if (env.combinedStatements)
                        book.add(s.contract.codEmpl, s.contract.nroCont, file,
                                 pages.isEmpty() ? nullptr : &pages);
                    pdfNs += pdf.nsecsElapsed();
                    files << file;
                    sheet.add(s, h->costCentres.value(s.contract.codCcos));
                    employees.insert(qint64(s.contract.codEmpl));
                    movements += s.movimientos;
                    devengos += s.devengos;
                    deducciones += s.deducciones;
                    if (mailer && !sent.contains(key)) {
                        // A worker stopped between the SMTP server's acceptance and the mark below
                        // would have it mailed again: marked first, such a mail stays unsure and
                        // is never sent twice.
                        RunRecord::markMail(c, runId, s.contract.codEmpl, s.contract.nroCont,
                                            RunRecord::kSending);
                        try {
                            mailer->send(s.contract.codEmpl, s.contract.fullName(), request.maiAsun,
                                         request.maiMens, QDir(documents).filePath(file));
                        } catch (const Error& e) {
                            RunRecord::markMail(c, runId, s.contract.codEmpl, s.contract.nroCont,
                                                RunRecord::kRefused, unaLinea(e.message()));
                            throw;
                        }
                        // at once: a retry cut short after this must not mail it again
                        RunRecord::markMail(c, runId, s.contract.codEmpl, s.contract.nroCont,
                                            RunRecord::kSent);
                        ++mailed;
                    }
                } catch (const Error& e) {
                    if (writeFailed) throw;
                    ++errors;
                    const QString texto = unaLinea(e.message());
                    log.AddError(texto, key, QString(), protocol::function::GenerarReporte);
                    libre.GrabarLog(Variant(s.contract.codEmpl),
                                    QStringLiteral("Contrato %1: %2").arg(s.contract.nroCont, texto));
                }
                ++processed;
                latest = &s;
                if (pacer.due(++pending)) flush();
            }
            flush();  // the slice's statements go now
            latest = nullptr;
        }
        libre.AplicarLogCache();
        if (libre.pendingLogRows() > 0) {
            log.AddWarning(
                QStringLiteral("No se pudieron grabar %1 errores en el log de errores de la base de datos")
                    .arg(libre.pendingLogRows()));
        }
        // The files of a cancelled run cover part of the selection only: the folder says so.
        if (cancelled) TabulationFolder::markCancelled(folder);
        // an empty part too: a run that found no contract still gets its spreadsheets with headings
        sheet.addErrors(errors);
        sheet.savePart(TabulationSheet::partPath(folder, first, last));
        book.save(StatementBook::partPath(folder, first, last));
        if (cancelled)
            failRange(QStringLiteral("Proceso cancelado"));
        else
            RunRecord::endRange(c, runId, first, RunRecord::kDone);

        nlohmann::ordered_json summary;
        summary["contratos"] = processed;
        summary["empleados"] = employees.size();
        summary["movimientos"] = movements;
        summary["devengos"] = fromCents(devengos);
        summary["deducciones"] = fromCents(deducciones);
        summary["neto"] = fromCents(devengos - deducciones);
        summary["errores"] = errors;
        summary["correos"] = mailed;
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const QString& f : files) list.push_back(f.toStdString());
        list.push_back(sheet.xlsxName().toStdString());
        list.push_back(sheet.csvName().toStdString());
        list.push_back(RunSummary::fileName(sheet.run()).toStdString());
        if (!files.isEmpty())
            list.push_back(StatementDocument::combinedFileName(ctx.session.company, request.fecInic,
                                                               request.fecFina, request.origen)
                               .toStdString());
        summary["archivos"] = std::move(list);
        log.Add(QStringLiteral("Contratos procesados"), Variant(processed));
        log.Add(QStringLiteral("Errores"), Variant(errors));
        log.Add(QStringLiteral("Tiempo de la selección (ms)"), Variant(double(selectionMs)));
        log.Add(QStringLiteral("Tiempo del registro del rango (ms)"), Variant(double(recordingMs)));
        log.Add(QStringLiteral("Tiempo de la lectura de movimientos (ms)"), Variant(double(loadMs)));
        log.Add(QStringLiteral("Tiempo de los documentos PDF (ms)"), Variant(double(pdfNs / 1000000)));
        log.Add(QStringLiteral("Tiempo del hilo (ms)"), Variant(double(clock.elapsed())));

        VariantArray out = protocol::SpecialParams::pack(
            {{QStringLiteral("json"), Variant(QString::fromStdString(summary.dump()))},
             {QStringLiteral("ruta"), Variant(folder)},
             {protocol::retry::kRunId, Variant(runId)}});
        protocol::SpecialParams::append(out, ParamTag::RegProc, QString::number(processed));
        if (debug) protocol::SpecialParams::append(out, ParamTag::TextoLog, log.Text());
        if (log.HayErrorOAviso())
            protocol::SpecialParams::append(out, ParamTag::XmlErrors, log.GetXMLErrors());
        if (cancelled) protocol::SpecialParams::append(out, ParamTag::Cancelado, QString());
        destroyLater(std::move(sheet));
        destroyLater(std::move(selection));
        return GenericResult::ok(out);
    };
    try {
        return body();
    } catch (const Error& e) {
        failRange(unaLinea(e.message()));
        throw;
    } catch (const std::exception& e) {
        failRange(QString::fromLocal8Bit(e.what()));
        throw;
    }
}

}  // namespace veltra::server::tabulation
