// The mail text dialog's engine (TFrmNmTxMai, "Nuevo Mensaje"): the subject, the message lines
// and the two values that stay empty here (image, third party). Accepting checks the subject.
// Pure; main thread in practice.
#pragma once

#include <QString>
#include <QStringList>

namespace veltra::forms {

struct TextosCorreo {
    QString Tercero, Asunto, Imagen, Mensaje;
};

class NmTxMai {
  public:
    // BtnAceptarClick: raises the subject's message for a blank subject; the
    // subject stays as typed and the lines are joined by line breaks.
    static TextosCorreo BtnAceptarClick(const QString& asunto, const QStringList& lineas);
};

}  // namespace veltra::forms
