// Notas::EnviarMail: the alert mail of the current note. The server sends it (it alone reads
// the sender's mailbox password); the form sends along the attached files it reads from the
// user's machine and reports the outcome in the form's message boxes.
#include "notes/notas.h"
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/ui/dialogs.h"
#include "protocol/remote_names.h"

#include <QFile>

namespace veltra::notes {

namespace {

// Builds the box text from a fixed heading, the error class and the message. An unreadable
// C:\a.txt gives the heading, then "Error: No fue posible leer el archivo adjunto C:\a.txt" on the
// next line.
void sendFailure(const QString& title, const QString& errorClass, const QString& message) {
    ui::dialogs().MessageBox(QStringLiteral("Error enviando correo electrónico. \r\n") + errorClass +
                                 QStringLiteral(": ") + message,
                             title, ui::mtError, ui::mbOK);
}

}  // namespace

void Notas::EnviarMail() {
    if (!FServidor || !QryGnNotas.Active() || QryGnNotas.IsEmpty()) return;
    const QString form = QryGnNotas.FieldByName(QStringLiteral("FOR_NOTA")).AsString().trimmed();
    const int number = QryGnNotas.FieldByName(QStringLiteral("RMT_NOTA")).AsInteger();

    // Each entry is a pair of the file's path and its whole content. A closed file list sends an
    // empty array, and the mail goes out without attachments.
    VariantArray files;
    if (QryGnNfile.Active()) {
        const data::TBookmark at = QryGnNfile.GetBookmark();
        for (QryGnNfile.First(); !QryGnNfile.Eof(); QryGnNfile.Next()) {
            const QString path = QryGnNfile.FieldByName(QStringLiteral("RUT_FILE")).AsString().trimmed();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                // One unreadable file stops the whole mail before the server is called.
                sendFailure(FTituloForma, QStringLiteral("Error"),
                            QStringLiteral("No fue posible leer el archivo adjunto ") + path);
                return;
            }
            files << Variant(VariantArray{Variant(path), Variant(f.readAll())});
        }
        // The loop above left the cursor at the end, so the user's row is selected again.
        if (QryGnNfile.BookmarkValid(at)) QryGnNfile.GotoBookmark(at);
    }

    // The server reads these by position: operation name, form, number, files, then the date and
    // time formats.
    VariantArray request{Variant(QStringLiteral("EnviarMailNota")),
                         Variant(form),
                         Variant(number),
                         Variant(files),
                         Variant(fmt::settings().shortDateFormat),
                         Variant(fmt::settings().longTimeFormat)};
    // The second argument is an empty slot for the server's answer, read back from args[1] after
    // the call.
    VariantArray args{Variant(request), Variant(VariantArray())};
    int code = 1;
    VariantArray answer;
    try {
        code = FServidor->AppServer().invoke(protocol::method::Generic, args).toInt();
        answer = args[1].isArray() ? args[1].toArray() : VariantArray();
    } catch (const Error& e) {
        ui::dialogs().ShowMessage(e.message());
        return;
    }
    const QString error = answer.value(0).isEmptyOrNull() ? QString() : answer.value(0).toString();
    const QString stage = answer.value(1).isEmptyOrNull() ? QString() : answer.value(1).toString();
    // Zero means success and ends without a message, whatever the answer holds.
    if (code == 0) return;
    // A configuration error goes to the caller as an exception; it is thrown outside the try
    // above, so that catch does not see it.
    if (stage == QLatin1String("CONFIGURACION")) throw Error(error);
    if (stage == QLatin1String("ENVIO")) {
        // Item 2 of the answer names the error class; when it is null or empty the box says
        // "Error".
        sendFailure(FTituloForma,
                    answer.value(2).isEmptyOrNull() ? QStringLiteral("Error") : answer.value(2).toString(),
                    error);
        return;
    }
    ui::dialogs().ShowMessage(error);
}

}  // namespace veltra::notes
