#include "server/tabulation/tabulation_functions.h"

#include "platform/error.h"
#include "platform/parallel.h"
#include "server/app/app_server.h"
#include "server/app/freed_memory.h"
#include "server/auth/server_key.h"
#include "server/cli/server_paths.h"
#include "server/files/run_folder_store.h"
#include "server/generic/builtin_functions.h"
#include "server/tabulation/run_summary.h"
#include "server/tabulation/shared_selection.h"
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

int runOf(const VariantArray& input) {
    if (input.isEmpty() || input[0].isEmptyOrNull()) return 0;
    try {
        return input[0].toInt();
    } catch (const Error&) {
        return 0;
    }
}

// The server key is read once, when a mailing first needs it.
QByteArray keyOf(const TabulationSettings& settings) {
    if (!settings.serverKey.isEmpty()) return settings.serverKey;
    static const QByteArray fileKey = [] {
        try {
            return auth::ServerKey::load(defaultKeyFile());
        } catch (const Error&) {
            return QByteArray();
        }
    }();
    return fileKey;
}

QString companyName(db::Connection& c, int company) {
    const Variant name = c.scalar(QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = :EMPR"),
                                  {{QStringLiteral("EMPR"), data::FieldType::SmallInt, company}});
    return name.isEmptyOrNull() ? QString::number(company) : name.toString().trimmed();
}

// Writes the run's spreadsheet, CSV and summary from its workers' parts, in each open folder of
// the run.
void closeRun(GenericContext& ctx, int run, const TabulationSettings& settings) {
    const QLocale locale(settings.locale);
    const fmt::FormatSettings format = fmt::settingsFromLocale(locale);
    for (const QString& folder : TabulationFolder::openFolders(ctx.connection(), ctx.session.user, run)) {
        TabulationSheet sheet;
        if (TabulationSheet::mergeParts(folder, sheet)) {
            sheet.setDecimalSeparator(format.decimalSeparator);
            const QString company = companyName(ctx.connection(), sheet.run().codEmpr);
            // the three files only read the merged sheet: written side by side
            auto xlsx = std::async(std::launch::async,
                                   [&] { sheet.writeXlsx(QDir(folder).filePath(sheet.xlsxName())); });
            auto csv = std::async(std::launch::async,
                                  [&] { sheet.writeCsv(QDir(folder).filePath(sheet.csvName())); });
            std::exception_ptr failed;
            try {
                RunSummary::writePdf(sheet, company, format,
                                     QDir(folder).filePath(RunSummary::fileName(sheet.run())));
            } catch (...) {
                failed = std::current_exception();
            }
            for (auto* f : {&xlsx, &csv}) {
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
                if (ctx.folders) SharedSelection::forget(ctx.folders->root(), run);
                std::rethrow_exception(failed);
            }
        }
        destroyLater(std::move(sheet));
        TabulationFolder::close(folder);
    }
    if (ctx.folders) SharedSelection::forget(ctx.folders->root(), run);
}

}  // namespace

void registerTabulationFunctions(AppServer& server, TabulationSettings settings) {
    auto shared = std::make_shared<const TabulationSettings>(std::move(settings));
    GenericRegistry& registry = server.generic();

    registry.add(QStringLiteral("GenerarReporte"),
                 [&server, shared](GenericContext& ctx, const VariantArray& input) {
                     TabulationEnvironment env;
                     if (const DatabaseAliases::Entry* e = server.aliases().byKey(ctx.session.aliasKey))
                         env.readerUrl = e->readerUrl;
                     env.deniedColumns = server.providers().deniedColumns();
                     env.serverKey = keyOf(*shared);
                     env.locale = shared->locale;
                     env.statementTimeoutMs = server.config().statementSeconds * 1000;
                     // the run's freed memory goes back at its close: a trim while the other
                     // workers or the close allocate holds up their heaps
                     return TabulationRun::run(ctx, input, env);
                 });

    registry.add(QStringLiteral("GenerarReporteWeb"),
                 [&server, shared](GenericContext& ctx, const VariantArray& input) {
                     QString folder = shared->selfServiceDir;
                     if (folder.isEmpty())
                         folder = QDir(serverDataDir()).filePath(QStringLiteral("selfservice"));
                     QString reader;
                     if (const DatabaseAliases::Entry* e = server.aliases().byKey(ctx.session.aliasKey))
                         reader = e->readerUrl;
                     return StatementReportWeb::run(ctx, input, folder, reader,
                                                    server.providers().deniedColumns(), shared->locale);
                 });

    registry.add(QStringLiteral("PingServicio"), [shared](GenericContext&, const VariantArray& input) {
        const QString url =
            input.isEmpty() || input[0].isEmptyOrNull() ? QString() : input[0].toString().trimmed();
        QString error;
        const int code = pingServicio(url, shared->pingTimeoutSeconds, error);
        return GenericResult{code, error, {}};
    });

    // The control function keeps its own checks; the tabulation's close follows a close it accepted.
    auto control = std::make_shared<GenericRegistry>();
    registerControlFunctions(*control, server.sessions(), AppServer::kVersion);
    registry.add(
        QStringLiteral("&CerrarProceso"), [control, shared](GenericContext& ctx, const VariantArray& input) {
            GenericResult r = control->dispatch(ctx, QStringLiteral("&CerrarProceso"), input);
            if (r.code != 0) return r;
            try {
                closeRun(ctx, runOf(input), *shared);
                giveBackFreedMemory();
            } catch (const Error& e) {
                return GenericResult::failed(QStringLiteral("No se pudo escribir el tabulado del proceso: ") +
                                             e.message());
            }
            return r;
        });
}

}  // namespace veltra::server::tabulation
