// The language steps of the client forms: the language code of the user or of the company, the
// dictionary of that language for the program (fetched from the translation service named in
// GN_WEBSE) loaded into the runtime language component "VLngDefiVeltra", and the translation
// of a form or data module with it. A failed or empty answer of the service leaves the texts as
// they are; only the scratch queries' own errors are raised.
// Main thread only: they run on the form's scratch dataset.
#pragma once

#include "platform/ui/dialogs.h"

#include <QString>

class QObject;

namespace veltra::data {
class ClientDataSet;
}
namespace veltra::rpc {
class DCOMConnection;
}

namespace veltra::forms {

// `conn` is the form's connection: a service address without a host is completed with its
// server's (not owned; may be nullptr).
// The user's language (GN_USUAR.COD_LANG), then AsignarIdioma. Nothing without a dataset.
void InicLanguage(data::ClientDataSet* pCdsTemporal, const QString& gStCodiUsua, const QString& gStNombProg,
                  QObject* aForm = nullptr, rpc::DCOMConnection* conn = nullptr);
// The company's language (GN_EMPRE.COD_LANG), then AsignarIdioma.
void InicLanguage(data::ClientDataSet* pCdsTemporal, qint16 gSmCodEmpr, const QString& gStNombProg,
                  QObject* aForm = nullptr, rpc::DCOMConnection* conn = nullptr);
// The dictionary of the language for the program into the runtime language component and into
// every language component aForm owns.
void AsignarIdioma(data::ClientDataSet* pCdsTemporal, qint16 pSmCodLang, const QString& gStNombProg,
                   QObject* aForm = nullptr, rpc::DCOMConnection* conn = nullptr);
// Translates every component of a form or data module with the runtime language component.
void Traducir(QObject* aForm);

// The first non-blank WES_URLU of the "EML" web service; empty when there is none.
QString direccionServicioIdioma(data::ClientDataSet& pCdsTemporal);

// A message through the runtime language component's dictionary (TVLngDefi::TraducirMensaje);
// as it is without the component or a dictionary.
QString TraducirMensaje(const QString& text);

// Dialogs with every text the user reads put through TraducirMensaje: an engine's messages reach
// a company's language without its call sites changing. They show on `destino` (not owned), or
// without one on the current dialogs of each call.
class DialogosTraducidos : public ui::Dialogs {
  public:
    explicit DialogosTraducidos(ui::Dialogs* destino = nullptr) : destino_(destino) {}
    ui::TModalResult MessageDlg(const QString& msg, ui::TMsgDlgType type,
                                ui::TMsgDlgButtons buttons) override;
    ui::TModalResult MessageBox(const QString& text, const QString& caption, ui::TMsgDlgType type,
                                ui::TMsgDlgButtons buttons = ui::mbOK) override;
    void ShowMessage(const QString& msg) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    bool SelectDirectory(const QString& caption, const QString& root, QString& directory) override;
    bool OpenFile(const ui::FileDialogOptions& options, QString& fileName) override;
    bool SaveFile(const ui::FileDialogOptions& options, QString& fileName) override;

  private:
    ui::Dialogs& destino() const { return destino_ ? *destino_ : ui::dialogs(); }
    ui::Dialogs* destino_;
};

}  // namespace veltra::forms
