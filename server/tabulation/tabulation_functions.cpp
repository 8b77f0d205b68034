/*
 * Connects the payments tabulation to the server: registers its remote functions and the hook that
 * runs when a run is closed. Workers and retries receive a TabulationEnvironment built for their
 * request and leave partial results in the run's folder; closing merges those parts and writes the
 * spreadsheet, CSV, summary and, if configured, the combined statements. The hook closes the run's
 * open folders, whereas a retry closes the one folder it is given, both through closeFolder. The
 * settings are shared read-only by the handlers.
 */
#include "server/tabulation/tabulation_functions.h"

#include "platform/error.h"
#include "platform/parallel.h"
#include "protocol/remote_names.h"
#include "server/app/app_server.h"
#include "server/auth/server_key.h"
#include "server/files/run_folder_store.h"
#include "server/files/server_paths.h"
#include "server/http/freed_memory.h"
#include "server/tabulation/run_record.h"
#include "server/tabulation/run_retry.h"
#include "server/tabulation/run_summary.h"
#include "server/tabulation/shared_selection.h"
#include "server/tabulation/statement_book.h"
#include "server/tabulation/statement_document.h"
#include "server/tabulation/statement_report_web.h"
#include "server/tabulation/tabulation_folder.h"
#include "server/tabulation/tabulation_run.h"
#include "server/tabulation/tabulation_sheet.h"

#include <QDir>
#include <QLocale>
#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace veltra::server::tabulation {

namespace {

// The server key is read once, when a mailing first needs it.
QByteArray keyOf(const TabulationSettings& settings) {
    // A configured key wins, and the key file is then not touched.
    if (!settings.serverKey.isEmpty()) return settings.serverKey;
    // A function-local static is initialized once even when several request threads arrive
    // together. The outcome is kept for the life of the process, a failed load included: the key
    // stays empty until the server restarts.
    static const QByteArray fileKey = [] {
        try {
            return auth::ServerKey::load(defaultKeyFile());
        } catch (const Error&) {
            return QByteArray();
        }
    }();
    return fileKey;
}

// The register's title block: the company and its tax number, period, source, prototype,
// payroll types and the day of the run.
SheetTitle titleOf(db::Connection& c, const SheetRun& run, const fmt::FormatSettings& format,
                   const OutputTexts& texts) {
    SheetTitle t;
    const data::Packet e =
        c.select(QStringLiteral("SELECT NOM_EMPR, NIT_EMPR FROM GN_EMPRE WHERE COD_EMPR = :EMPR"),
                 {{QStringLiteral("EMPR"), data::FieldType::SmallInt, run.codEmpr}});
    // Without a company row or name, the title shows the company's number.
    t.empresa = e.rows.isEmpty() || e.rows[0][0].isEmptyOrNull() ? QString::number(run.codEmpr)
                                                                 : e.rows[0][0].toString().trimmed();
    // A null, zero or negative tax number leaves the title's field unset.
    if (!e.rows.isEmpty() && !e.rows[0][1].isEmptyOrNull() && e.rows[0][1].toDouble() > 0)
        t.nit = StatementDocument::nitText(e.rows[0][1].toDouble(), format);
    const QString day = QStringLiteral("dd/MM/yyyy");
    t.periodo = run.fecInic.toString(day) + QStringLiteral(" a ") + run.fecFina.toString(day);
    t.fuente = texts.tr(run.origen == 0 ? QStringLiteral("Prenómina") : QStringLiteral("Acumulados"));
    t.borrador = run.origen == 0;
    // This header serves only to look up the prototype's name and its excluded concepts; the rest
    // of it stays unfilled.
    StatementHeader prototype;
    prototype.texts = texts;
    prototype.loadPrototype(c, run.codEmpr, run.codProt);
    t.prototipo = prototype.prototipo;
    t.excluidos = prototype.excluidos;
    t.tiposNomina = texts.list(run.tiposNomina);
    // The day is that of the close, so a retry that closes the run again on a later day prints the
    // later date.
    t.fechaProceso = QDate::currentDate().toString(day);
    return t;
}

// Writes the run's spreadsheet, CSV and summary from its workers' parts in one of its folders. A
// run with ranges or mails pending keeps its parts, for its retry to close it again as a whole.
void closeFolder(GenericContext& ctx, int run, const QString& folder, const TabulationSettings& settings) {
    const QLocale locale(settings.locale);
    const fmt::FormatSettings format = fmt::settingsFromLocale(locale);
    // A folder without a run record has nothing to retry, so its parts are not kept. With a
    // record, settle() decides whether something is still pending.
    const std::optional<int> record = RunRecord::byFolder(ctx.connection(), folder);
    const bool keepParts = record && RunRecord::settle(ctx.connection(), *record);
    TabulationSheet sheet;
    // When there is nothing to merge, no register is written, yet the folder is still closed
    // below.
    if (TabulationSheet::mergeParts(folder, sheet, keepParts)) {
        // Separator, texts and title are set before the writers start, because the sheet must not
        // change while several threads read it. The database is also used only here, on the
        // calling thread, and not inside the tasks.
        sheet.setDecimalSeparator(format.decimalSeparator);
        sheet.setTexts(OutputTexts::load(ctx.connection(), sheet.run().codEmpr, ctx.session.program));
        sheet.setTitle(titleOf(ctx.connection(), sheet.run(), format, sheet.texts()));
        const QString company = sheet.title().empresa;
        // The four files only read the merged sheet: written side by side, the close takes the
        // longest of them rather than their sum.
        auto book = std::async(std::launch::async, [&] {
            if (!settings.combinedStatements) return;
            const SheetRun& r = sheet.run();
            StatementBook::writeCombined(folder, sheet,
                                         QDir(folder).filePath(StatementDocument::combinedFileName(
                                             r.codEmpr, r.fecInic, r.fecFina, r.origen)),
                                         keepParts);
        });
        auto xlsx =
            std::async(std::launch::async, [&] { sheet.writeXlsx(QDir(folder).filePath(sheet.xlsxName())); });
        auto csv =
            std::async(std::launch::async, [&] { sheet.writeCsv(QDir(folder).filePath(sheet.csvName())); });
        // The summary is written on this thread while the tasks run. Its exception is held back so
        // that the tasks are joined first: they refer to the sheet and write into the folder, and
        // both may be disposed of below.
        std::exception_ptr failed;
        try {
            RunSummary::writePdf(sheet, company, format,
                                 QDir(folder).filePath(RunSummary::fileName(sheet.run())));
        } catch (...) {
            failed = std::current_exception();
        }
        // Each get() waits for its task and has its own try, so one failure does not skip the wait
        // for the others. The first one caught is reported: with both the summary and the CSV
        // failing, the summary's error is the one rethrown.
        for (auto* f : {&book, &xlsx, &csv}) {
            try {
                f->get();
            } catch (...) {
                if (!failed) failed = std::current_exception();
            }
        }
        if (failed) {
            // A run whose close failed (a full disk) is of no use, and its files would make the
            // next run fail too: they all go.
            destroyLater(std::move(sheet));
            QDir(folder).removeRecursively();
            // The rethrow leaves closeRun before its own forget(), so the shared selection is
            // dropped here.
            if (ctx.folders) SharedSelection::forget(ctx.folders->root(), run);
            std::rethrow_exception(failed);
        }
    }
    // Reached only after the combined file has been written from these parts.
    if (!keepParts) StatementBook::removeParts(folder);
    destroyLater(std::move(sheet));
    // Closing comes last: until then the folder counts as open, and the next run of the same form
    // session must not get a new one while files are being written.
    TabulationFolder::close(folder);
}

// Each open folder of the run.
void closeRun(GenericContext& ctx, int run, const TabulationSettings& settings) {
    for (const QString& folder : TabulationFolder::openFolders(ctx.connection(), ctx.session.user, run))
        closeFolder(ctx, run, folder, settings);
    // The selection belongs to the run rather than to a folder, so it goes once, after the loop.
    if (ctx.folders) SharedSelection::forget(ctx.folders->root(), run);
}

TabulationEnvironment environmentOf(AppServer& server, const GenericContext& ctx,
                                    const TabulationSettings& settings) {
    TabulationEnvironment env;
    // An alias that is not found leaves readerUrl empty, and TabulationRun then reads from the
    // session's own database.
    if (const DatabaseAliases::Entry* e = server.aliases().byKey(ctx.session.aliasKey))
        env.readerUrl = e->readerUrl;
    env.deniedColumns = server.providers().deniedColumns();
    env.serverKey = keyOf(settings);
    env.locale = settings.locale;
    env.statementTimeoutMs = server.config().statementSeconds * 1000;
    env.combinedStatements = settings.combinedStatements;
    // Test servers only (--test-functions): a range that holds this position fails once.
    if (settings.testHooks || server.config().testFunctions) {
        // An unset or non-numeric variable gives 0, which TabulationRun takes as no failure;
        // holding also needs a file name.
        env.testFailPosition = qEnvironmentVariableIntValue("VELTRA_PRUEBA_FALLA_POSICION");
        env.testHoldPosition = qEnvironmentVariableIntValue("VELTRA_PRUEBA_RETENER_POSICION");
        env.testHoldFile = qEnvironmentVariable("VELTRA_PRUEBA_RETENER_ARCHIVO");
    }
    return env;
}

}  // namespace

// The handlers keep a reference to the server, which must therefore outlive them, and share one
// immutable copy of the settings, so request threads can read it without a lock.
void registerTabulationFunctions(AppServer& server, TabulationSettings settings) {
    auto shared = std::make_shared<const TabulationSettings>(std::move(settings));
    GenericRegistry& registry = server.generic();

    registry.add(protocol::function::GenerarReporte,
                 [&server, shared](GenericContext& ctx, const VariantArray& input) {
                     // the run's freed memory goes back at its close: a trim while the other
                     // workers or the close allocate holds up their heaps
                     return TabulationRun::run(ctx, input, environmentOf(server, ctx, *shared));
                 });

    registry.add(protocol::function::PendientesProceso,
                 [&server, shared](GenericContext& ctx, const VariantArray& input) {
                     return RunRetry::pending(ctx, input, environmentOf(server, ctx, *shared));
                 });
    registry.add(protocol::function::ReintentarProceso,
                 [&server, shared](GenericContext& ctx, const VariantArray& input) {
                     // A retry closes its folder through this callback, which does what the
                     // run-close hook does but for that folder alone. Memory is given back only
                     // after the merge has finished.
                     const auto close = [shared](GenericContext& g, int run, const QString& folder) {
                         closeFolder(g, run, folder, *shared);
                         if (g.folders) SharedSelection::forget(g.folders->root(), run);
                         giveBackFreedMemory();
                     };
                     return RunRetry::retry(ctx, input, environmentOf(server, ctx, *shared), close);
                 });

    registry.add(protocol::function::GenerarReporteWeb,
                 [&server, shared](GenericContext& ctx, const VariantArray& input) {
                     QString folder = shared->selfServiceDir;
                     if (folder.isEmpty())
                         folder = QDir(serverDataDir()).filePath(QStringLiteral("selfservice"));
                     QString reader;
                     // With no alias entry the address stays empty, and StatementReportWeb falls
                     // back to the request's database.
                     if (const DatabaseAliases::Entry* e = server.aliases().byKey(ctx.session.aliasKey))
                         reader = e->readerUrl;
                     return StatementReportWeb::run(ctx, input, folder, reader,
                                                    server.providers().deniedColumns(), shared->locale);
                 });

    // A missing or null address is passed on as an empty text, and pingServicio's code and reason
    // become the answer unchanged.
    registry.add(protocol::function::PingServicio, [shared](GenericContext&, const VariantArray& input) {
        const QString url =
            input.isEmpty() || input[0].isEmptyOrNull() ? QString() : input[0].toString().trimmed();
        QString error;
        const int code = pingServicio(url, shared->pingTimeoutSeconds, error);
        return GenericResult{code, error, {}};
    });

    // The run's spreadsheet and CSV follow a close the control function accepted.
    registry.onRunClose([shared](GenericContext& ctx, int run) {
        try {
            closeRun(ctx, run, *shared);
            giveBackFreedMemory();
        } catch (const Error& e) {
            return GenericResult::failed(QStringLiteral("No se pudo escribir el tabulado del proceso: ") +
                                         e.message());
        }
        return GenericResult::ok();
    });
}

}  // namespace veltra::server::tabulation
