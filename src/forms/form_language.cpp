#include "forms/form_language.h"

#include "forms/runtime_components.h"
#include "language/tvlng_defi.h"
#include "language/zorvi_client_object.h"
#include "platform/data/client_dataset.h"
#include "platform/data/field.h"
#include "platform/data/params.h"

namespace veltra::forms {

namespace {

int leerCodLang(data::ClientDataSet& q, const QString& sql, const QString& param, const Variant& value,
                data::FieldType type) {
    q.Close();
    q.GetParams().Clear();
    q.setCommandText(sql);
    q.GetParams().CreateParam(type, param).setValue(value);
    q.Open();
    const int code = q.Eof() ? 0 : q.FieldByName(QStringLiteral("COD_LANG")).AsInteger();
    q.Close();
    return code;
}

}  // namespace

namespace {

// The language components a form owns, of exactly that class.
QList<language::TVLngDefi*> componentesDe(QObject* aForm) {
    QList<language::TVLngDefi*> l;
    if (!aForm) return l;
    for (QObject* o : aForm->findChildren<QObject*>())
        if (o->metaObject() == &language::TVLngDefi::staticMetaObject)
            l << static_cast<language::TVLngDefi*>(o);
    return l;
}

language::TVLngDefi* componenteRuntime() {
    return gRntmComps() ? dynamic_cast<language::TVLngDefi*>(
                              gRntmComps()->ItemByName(QStringLiteral("VLngDefiVeltra")))
                        : nullptr;
}

}  // namespace

void InicLanguage(data::ClientDataSet* pCdsTemporal, const QString& gStCodiUsua, const QString& gStNombProg,
                  QObject* aForm, rpc::DCOMConnection* conn) {
    if (!pCdsTemporal) return;
    const int lang = leerCodLang(
        *pCdsTemporal,
        QStringLiteral("SELECT COD_LANG\r\nFROM GN_USUAR\r\nWHERE UPPER(COD_USUA) = :PST_COD_USUA"),
        QStringLiteral("PST_COD_USUA"), Variant(gStCodiUsua), data::FieldType::String);
    AsignarIdioma(pCdsTemporal, qint16(lang), gStNombProg, aForm, conn);
}

void InicLanguage(data::ClientDataSet* pCdsTemporal, qint16 gSmCodEmpr, const QString& gStNombProg,
                  QObject* aForm, rpc::DCOMConnection* conn) {
    if (!pCdsTemporal) return;
    const int lang = leerCodLang(
        // The company code is a number: compared as one, since upper() of a number is text that
        // never equals it (SQLite) or does not exist (PostgreSQL).
        *pCdsTemporal, QStringLiteral("SELECT COD_LANG\r\nFROM GN_EMPRE\r\nWHERE COD_EMPR = :PSM_COD_EMPR"),
        QStringLiteral("PSM_COD_EMPR"), Variant(int(gSmCodEmpr)), data::FieldType::SmallInt);
    AsignarIdioma(pCdsTemporal, qint16(lang), gStNombProg, aForm, conn);
}

QString direccionServicioIdioma(data::ClientDataSet& q) {
    q.Close();
    q.GetParams().Clear();
    q.setCommandText(
        QStringLiteral("SELECT WES_URLU\r\nFROM GN_WEBSE\r\nWHERE UPPER(TIP_SERV) = :PST_TIP_SERV"));
    q.GetParams()
        .CreateParam(data::FieldType::String, QStringLiteral("PST_TIP_SERV"))
        .setValue(Variant(QStringLiteral("EML")));
    q.Open();
    QString url;
    for (q.First(); !q.Eof() && url.isEmpty(); q.Next())
        url = q.FieldByName(QStringLiteral("WES_URLU")).AsString().trimmed();
    q.Close();
    return url;
}

void AsignarIdioma(data::ClientDataSet* pCdsTemporal, qint16 pSmCodLang, const QString& gStNombProg,
                   QObject* aForm, rpc::DCOMConnection* conn) {
    if (!pCdsTemporal) return;
    const QString url = direccionServicioIdioma(*pCdsTemporal);
    if (pSmCodLang <= 0 || url.isEmpty()) return;
    try {
        language::TVLngDefi* lenguaje = componenteRuntime();
        if (!lenguaje) return;
        language::TZORVIClientObject cliente(url);
        if (conn) cliente.setAppServer(language::TZORVIClientObject::appServerOf(*conn));
        Variant out;
        QString error;
        const VariantArray in{Variant(int(pSmCodLang)), Variant(gStNombProg)};
        if (cliente.Especificacion(Variant(in), out, error) != 0) return;
        const QString texto =
            out.isArray() && !out.toArray().isEmpty() ? out.toArray()[0].toString() : QString();
        lenguaje->SetJsonText(texto);
        for (language::TVLngDefi* l : componentesDe(aForm)) l->SetJsonText(texto);
    } catch (...) {
        // the service's failures leave the form untranslated
    }
}

void Traducir(QObject* aForm) {
    if (!aForm) return;
    if (language::TVLngDefi* lenguaje = componenteRuntime()) lenguaje->Translate(aForm);
    for (language::TVLngDefi* l : componentesDe(aForm)) l->Translate(aForm);
}

QString TraducirMensaje(const QString& text) {
    const language::TVLngDefi* lenguaje = componenteRuntime();
    return lenguaje ? lenguaje->TraducirMensaje(text) : text;
}

namespace {

// The dialogs' own texts (buttons, a kind's caption) through the dictionary for one call.
class TextosDelSistemaTraducidos {
  public:
    explicit TextosDelSistemaTraducidos(ui::Dialogs& d)
        : d_(d), antes_(d.setSystemTextTranslator([](const QString& t) { return TraducirMensaje(t); })) {}
    ~TextosDelSistemaTraducidos() { d_.setSystemTextTranslator(std::move(antes_)); }
    TextosDelSistemaTraducidos(const TextosDelSistemaTraducidos&) = delete;
    TextosDelSistemaTraducidos& operator=(const TextosDelSistemaTraducidos&) = delete;

  private:
    ui::Dialogs& d_;
    ui::Dialogs::TextTranslator antes_;
};

}  // namespace

ui::TModalResult DialogosTraducidos::MessageDlg(const QString& msg, ui::TMsgDlgType type,
                                                ui::TMsgDlgButtons buttons) {
    TextosDelSistemaTraducidos textos(destino());
    return destino().MessageDlg(TraducirMensaje(msg), type, buttons);
}

ui::TModalResult DialogosTraducidos::MessageBox(const QString& text, const QString& caption,
                                                ui::TMsgDlgType type, ui::TMsgDlgButtons buttons) {
    TextosDelSistemaTraducidos textos(destino());
    return destino().MessageBox(TraducirMensaje(text), TraducirMensaje(caption), type, buttons);
}

void DialogosTraducidos::ShowMessage(const QString& msg) {
    TextosDelSistemaTraducidos textos(destino());
    destino().ShowMessage(TraducirMensaje(msg));
}

bool DialogosTraducidos::InputQuery(const QString& caption, const QString& prompt, QString& value) {
    TextosDelSistemaTraducidos textos(destino());
    return destino().InputQuery(TraducirMensaje(caption), TraducirMensaje(prompt), value);
}

bool DialogosTraducidos::SelectDirectory(const QString& caption, const QString& root, QString& directory) {
    return destino().SelectDirectory(TraducirMensaje(caption), root, directory);
}

bool DialogosTraducidos::OpenFile(const ui::FileDialogOptions& options, QString& fileName) {
    ui::FileDialogOptions o = options;
    o.title = TraducirMensaje(o.title);
    return destino().OpenFile(o, fileName);
}

bool DialogosTraducidos::SaveFile(const ui::FileDialogOptions& options, QString& fileName) {
    ui::FileDialogOptions o = options;
    o.title = TraducirMensaje(o.title);
    return destino().SaveFile(o, fileName);
}

}  // namespace veltra::forms
