#include "server/notes/note_functions.h"

#include "platform/error.h"
#include "server/app/app_server.h"
#include "server/notes/note_number.h"

#include <memory>

namespace veltra::server::notes {

namespace {

QString stageName(NoteMailStage s) {
    switch (s) {
        case NoteMailStage::Sent:
            return QStringLiteral("OK");
        case NoteMailStage::NothingToSend:
            return QStringLiteral("NADA");
        case NoteMailStage::Settings:
            return QStringLiteral("CONFIGURACION");
        case NoteMailStage::Connection:
            return QStringLiteral("CONEXION");
        case NoteMailStage::Sending:
            return QStringLiteral("ENVIO");
    }
    return QString();
}

QString textOf(const VariantArray& input, int i) {
    return i < input.size() && !input[i].isEmptyOrNull() ? input[i].toString() : QString();
}

}  // namespace

void registerNoteFunctions(AppServer& server, NoteMailSettings settings) {
    auto shared = std::make_shared<const NoteMailSettings>(std::move(settings));
    GenericRegistry& registry = server.generic();

    registry.add(QStringLiteral("NumeroNota"), [](GenericContext& ctx, const VariantArray& input) {
        const QString form = textOf(input, 0);
        return GenericResult::ok({Variant(NoteNumber::next(ctx.connection(), form, ctx.session.user))});
    });

    registry.add(QStringLiteral("EnviarMailNota"), [shared](GenericContext& ctx, const VariantArray& input) {
        const QString form = textOf(input, 0);
        const int number = input.size() > 1 && !input[1].isEmptyOrNull() ? input[1].toInt() : 0;
        QList<NoteFile> files;
        if (input.size() > 2 && input[2].isArray()) {
            for (const Variant& f : input[2].toArray()) {
                if (!f.isArray() || f.toArray().size() < 2) continue;
                const VariantArray pair = f.toArray();
                files << NoteFile{pair[0].toString(), pair[1].toByteArray()};
            }
        }
        fmt::FormatSettings format = fmt::settings();
        if (!textOf(input, 3).isEmpty()) format.shortDateFormat = textOf(input, 3);
        if (!textOf(input, 4).isEmpty()) format.longTimeFormat = textOf(input, 4);
        NoteMail mailer(ctx.connection(), *shared);
        const NoteMailOutcome o = mailer.send(ctx.session.user, form, number, files, format);
        const VariantArray out{Variant(stageName(o.stage)), Variant(o.errorClass)};
        if (o.stage == NoteMailStage::Sent || o.stage == NoteMailStage::NothingToSend)
            return GenericResult::ok(out);
        return GenericResult::failed(o.message, out);
    });
}

}  // namespace veltra::server::notes
