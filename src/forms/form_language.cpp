#include "forms/form_language.h"

#include "forms/runtime_components.h"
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

void InicLanguage(data::ClientDataSet* pCdsTemporal, const QString& gStCodiUsua, const QString& gStNombProg,
                  QObject* aForm) {
    if (!pCdsTemporal) return;
    const int lang = leerCodLang(
        *pCdsTemporal,
        QStringLiteral("SELECT COD_LANG\r\nFROM GN_USUAR\r\nWHERE UPPER(COD_USUA) = :PST_COD_USUA"),
        QStringLiteral("PST_COD_USUA"), Variant(gStCodiUsua), data::FieldType::String);
    AsignarIdioma(pCdsTemporal, qint16(lang), gStNombProg, aForm);
}

void InicLanguage(data::ClientDataSet* pCdsTemporal, qint16 gSmCodEmpr, const QString& gStNombProg,
                  QObject* aForm) {
    if (!pCdsTemporal) return;
    const int lang = leerCodLang(
        *pCdsTemporal,
        QStringLiteral("SELECT COD_LANG\r\nFROM GN_EMPRE\r\nWHERE UPPER(COD_EMPR) = :PSM_COD_EMPR"),
        QStringLiteral("PSM_COD_EMPR"), Variant(int(gSmCodEmpr)), data::FieldType::SmallInt);
    AsignarIdioma(pCdsTemporal, qint16(lang), gStNombProg, aForm);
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
                   QObject* aForm) {
    (void)gStNombProg;
    (void)aForm;
    if (!pCdsTemporal) return;
    const QString url = direccionServicioIdioma(*pCdsTemporal);
    if (pSmCodLang <= 0 || url.isEmpty()) return;
    try {
        QObject* lenguaje =
            gRntmComps() ? gRntmComps()->ItemByName(QStringLiteral("VLngDefiVeltra")) : nullptr;
        if (!lenguaje) return;
        // SLOT(localization): the translation service client fetches the dictionary of
        // [pSmCodLang, gStNombProg] from `url` and loads it into `lenguaje` and into every
        // language component of aForm. Until the language component exists there is no
        // dictionary, and the texts stay as they are.
    } catch (...) {
        // the service's failures leave the form untranslated
    }
}

void Traducir(QObject* aForm) {
    (void)aForm;
    // SLOT(localization): the runtime language component translates aForm, then each language
    // component aForm owns translates it with its own dictionary. Without them nothing changes.
}

}  // namespace veltra::forms
