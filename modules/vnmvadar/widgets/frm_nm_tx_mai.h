// TFrmNmTxMai: the mail text dialog "Nuevo Mensaje" of the payments tabulation: the subject
// ("Asunto"), the message ("Mensaje", a memo with a vertical scroll bar) and "Aceptar". Accepting
// checks the subject through forms::NmTxMai; Escape cancels. Centred on the screen.
// GUI thread only.
#pragma once

#include "modules/vnmvadar/mail_text.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace veltra::forms {

class TFrmNmTxMai : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmNmTxMai(QWidget* parent = nullptr);

    const QString& Tercero() const { return textos_.Tercero; }
    const QString& Asunto() const { return textos_.Asunto; }
    const QString& Imagen() const { return textos_.Imagen; }
    const QString& Mensaje() const { return textos_.Mensaje; }
    const TextosCorreo& textos() const { return textos_; }

    QLineEdit* EdtAsunto;
    QPlainTextEdit* MmoMensaje;
    QPushButton* BtnAceptar;

  private:
    void BtnAceptarClick();

    TextosCorreo textos_;
};

}  // namespace veltra::forms
