/*
 * Refuses a blank subject, then packs the mail's texts into one value: the lines "a" and "b"
 * become "a\r\nb".
 */
#include "modules/vnmvadar/mail_text.h"

#include "platform/error.h"

namespace veltra::forms {

TextosCorreo NmTxMai::BtnAceptarClick(const QString& asunto, const QStringList& lineas) {
    if (asunto.trimmed().isEmpty()) throw Error(QStringLiteral("No ha ingresado un asunto válido..."));
    TextosCorreo t;
    t.Asunto = asunto;
    t.Mensaje = lineas.join(QStringLiteral("\r\n"));
    return t;
}

}  // namespace veltra::forms
