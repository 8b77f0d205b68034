// The process function the process engine's tests run against ("Procesar" unless named otherwise),
// registered only when the server starts with --test-functions or by the tests themselves. It
// echoes the named parameters it receives, counts the records of its range ("<%__IDXMINIMO%>" to
// "<%__IDXMAXIMO%>") one by one, advancing the run's registration and stopping when the run is
// cancelled, and can be told through parameters to wait on each record ("PruebaEsperaMs"), to fail
// on one ("PruebaFallaEn", a record position) or to leave files for download ("PruebaArchivos",
// how many; the folder comes back as "ruta").
#include "platform/error.h"
#include "protocol/packed_params.h"
#include "protocol/parameter_tags.h"
#include "server/generic/builtin_functions.h"
#include "server/generic/worker_params.h"

#include <QDir>
#include <QFile>
#include <thread>

namespace veltra::server {

namespace {

int intOf(const std::optional<Variant>& v) {
    if (!v || v->isEmptyOrNull()) return 0;
    try {
        return v->toInt();
    } catch (const Error&) {
        return 0;
    }
}

}  // namespace

void registerTestProcessFunction(GenericRegistry& registry, const QString& name) {
    registry.add(name, [](GenericContext& ctx, const VariantArray& input) {
        QList<QPair<QString, Variant>> params = protocol::SpecialParams::unpack(input);
        const WorkerParams worker = WorkerParams::read(input);
        const int first = worker.first.value_or(0);
        const int last = worker.last.value_or(0);
        const int thread = worker.thread.value_or(0);
        const int sleepMs = intOf(protocol::SpecialParams::named(input, QStringLiteral("PruebaEsperaMs")));
        const int failOn = intOf(protocol::SpecialParams::named(input, QStringLiteral("PruebaFallaEn")));
        const int files = intOf(protocol::SpecialParams::named(input, QStringLiteral("PruebaArchivos")));

        int processed = 0;
        bool cancelled = false;
        QString error;
        for (int pos = first; first > 0 && pos <= last; ++pos) {
            if (ctx.cancelled()) {
                cancelled = true;
                break;
            }
            if (pos == failOn) {
                error = QStringLiteral("Error en el registro %1").arg(pos);
                break;
            }
            if (sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
            ++processed;
            ctx.advance(1, pos, QStringLiteral("Registro %1").arg(pos));
        }
        if (files > 0 && error.isEmpty() && !cancelled) {
            const QString folder = ctx.createRunFolder();
            for (int i = 1; i <= files; ++i) {
                QFile f(QDir(folder).filePath(QStringLiteral("archivo_%1.txt").arg(i)));
                if (!f.open(QIODevice::WriteOnly))
                    throw Error(QStringLiteral("No se pudo escribir el archivo de prueba"));
                f.write(QStringLiteral("Archivo %1 del proceso %2\n").arg(i).arg(ctx.runNumber).toUtf8());
            }
            params << qMakePair(QStringLiteral("ruta"), Variant(folder));
        }
        params << qMakePair(QStringLiteral("PruebaRegistros"), Variant(processed));
        VariantArray out = protocol::SpecialParams::pack(params);
        protocol::SpecialParams::append(out, ParamTag::RegProc, QString::number(processed));
        protocol::SpecialParams::append(out, ParamTag::TextoLog,
                                        QStringLiteral("Hilo %1: %2 registros procesados [%3,%4]")
                                            .arg(thread)
                                            .arg(processed)
                                            .arg(first)
                                            .arg(last));
        if (cancelled) protocol::SpecialParams::append(out, ParamTag::Cancelado, QString());
        return GenericResult{error.isEmpty() ? 0 : 1, error, out};
    });
}

}  // namespace veltra::server
