#include "platform/error.h"
#include "server/files/run_folder_store.h"
#include "server/generic/builtin_functions.h"

#include <algorithm>

namespace veltra::server {

namespace {

QString pathOf(const VariantArray& input) {
    return input.isEmpty() || input[0].isEmptyOrNull() ? QString() : input[0].toString();
}

// What one call of "GetFiles" answers at most, well under the wire's body limits.
constexpr qint64 kBatchBytes = 16 * 1024 * 1024;

const RunFolderStore& store(const GenericContext& ctx) {
    if (!ctx.folders) throw Error(QStringLiteral("El servidor no tiene carpeta de archivos"));
    return *ctx.folders;
}

}  // namespace

void registerFileFunctions(GenericRegistry& registry) {
    // [folder] -> [error, list]: element 1 of the answer holds the full paths, one a line.
    registry.add(QStringLiteral("GetFileList"), [](GenericContext& ctx, const VariantArray& input) {
        const QStringList files = store(ctx).list(ctx.connection(), ctx.session.user, pathOf(input));
        return GenericResult::ok({Variant(files.join(QStringLiteral("\r\n")))});
    });
    registry.add(QStringLiteral("GetFile"), [](GenericContext& ctx, const VariantArray& input) {
        return GenericResult::ok(
            {Variant(store(ctx).read(ctx.connection(), ctx.session.user, pathOf(input)))});
    });
    // [folder, from, budget, offset] -> [error, names, contents, next, next offset]: many files
    // per call, so that a run's thousands of statements come down in a few round trips (next is
    // -1 at the end). A client that sends an offset takes a file larger than the budget in
    // pieces (see RunFolderStore::readBatch); without it every file comes whole.
    registry.add(QStringLiteral("GetFiles"), [](GenericContext& ctx, const VariantArray& input) {
        const auto number = [&](int i, qint64 fallback) {
            return i < input.size() && !input[i].isEmptyOrNull() ? input[i].toInt64() : fallback;
        };
        const qint64 budget = std::clamp<qint64>(number(2, kBatchBytes), 1, kBatchBytes);
        const RunFolderStore::Batch b =
            store(ctx).readBatch(ctx.connection(), ctx.session.user, pathOf(input), int(number(1, 0)), budget,
                                 std::max<qint64>(-1, number(3, -1)));
        VariantArray names, contents;
        names.reserve(b.names.size());
        contents.reserve(b.contents.size());
        for (const QString& n : b.names) names << Variant(n);
        for (const QByteArray& d : b.contents) contents << Variant(d);
        if (input.size() > 3)
            return GenericResult::ok(
                {Variant(names), Variant(contents), Variant(b.next), Variant(b.nextOffset)});
        return GenericResult::ok({Variant(names), Variant(contents), Variant(b.next)});
    });
    registry.add(QStringLiteral("DeleteServerDir"), [](GenericContext& ctx, const VariantArray& input) {
        store(ctx).remove(ctx.connection(), ctx.session.user, pathOf(input));
        return GenericResult::ok();
    });
}

}  // namespace veltra::server
