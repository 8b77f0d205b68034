#include "platform/error.h"
#include "server/files/run_folder_store.h"
#include "server/generic/builtin_functions.h"

namespace veltra::server {

namespace {

QString pathOf(const VariantArray& input) {
    return input.isEmpty() || input[0].isEmptyOrNull() ? QString() : input[0].toString();
}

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
    registry.add(QStringLiteral("DeleteServerDir"), [](GenericContext& ctx, const VariantArray& input) {
        store(ctx).remove(ctx.connection(), ctx.session.user, pathOf(input));
        return GenericResult::ok();
    });
}

}  // namespace veltra::server
