#include "diagnostics/tmv_log_errores.h"

#include "diagnostics/file_opener.h"
#include "diagnostics/text_file.h"
#include "diagnostics/tmv_dev_log.h"
#include "platform/data/client_dataset.h"
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/sys.h"

#include <QDir>
#include <optional>

namespace veltra::diagnostics {

namespace {

const QString kError = QStringLiteral("ERROR");
const QString kWarning = QStringLiteral("WARNING");
const char* const kColumns[] = {"Fecha", "Tipo", "Clave", "Mensaje", "Parametros", "Entorno", "Modulo"};

QString quoted(const QString& text) {
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Filters the table for a scope and always takes the filter off again.
class FilterScope {
  public:
    FilterScope(data::ClientDataSet& cds, const QString& tipo) : cds_(cds) {
        cds_.setFilter(QStringLiteral("TIPO = ") + quoted(tipo)).setFiltered(true);
    }
    ~FilterScope() {
        try {
            cds_.setFiltered(false).setFilter(QString());
        } catch (...) {
            // a closed table has no filter left to remove
        }
    }

  private:
    data::ClientDataSet& cds_;
};

bool isErrorList(const data::ClientDataSet& cds) {
    for (const char* name : kColumns)
        if (!cds.FindField(QString::fromLatin1(name))) return false;
    return true;
}

}  // namespace

TmvLogErrores::TmvLogErrores(TmvDevLog* pMvDevLog) : FmvDevLog(pMvDevLog) {
    CrearCDSErrores();
}

TmvLogErrores::~TmvLogErrores() = default;

TmvLogErrores& TmvLogErrores::CrearCDSErrores() {
    auto cds = std::make_unique<data::ClientDataSet>();
    cds->setName(QStringLiteral("cdsErrores"));
    // an in-memory list: rows are never applied anywhere, so no change log is kept
    cds->setLogChanges(false);
    cds->GetFieldDefs()
        .Add(QStringLiteral("Fecha"), data::FieldType::DateTime)
        .Add(QStringLiteral("Tipo"), data::FieldType::String, 25)
        .Add(QStringLiteral("Clave"), data::FieldType::String, 250)
        .Add(QStringLiteral("Mensaje"), data::FieldType::String, 4000)
        .Add(QStringLiteral("Parametros"), data::FieldType::String, 4000)
        .Add(QStringLiteral("Entorno"), data::FieldType::String, 5)
        .Add(QStringLiteral("Modulo"), data::FieldType::String, 4000);
    cds->CreateDataSet();
    FcdsErrores = std::move(cds);
    return *this;
}

void TmvLogErrores::ensureOpen() {
    if (!FcdsErrores->Active()) CrearCDSErrores();
}

TmvLogErrores& TmvLogErrores::AddError(const QString& pMensaje, const QString& pClave,
                                       const QString& pParametros, const QString& pModulo) {
    return AddErrorOWarning(kError, pMensaje, pClave, pParametros, pModulo);
}

TmvLogErrores& TmvLogErrores::AddWarning(const QString& pMensaje, const QString& pClave,
                                         const QString& pParametros, const QString& pModulo) {
    return AddErrorOWarning(kWarning, pMensaje, pClave, pParametros, pModulo);
}

TmvLogErrores& TmvLogErrores::AddErrorOWarning(const QString& pTipo, const QString& pMensaje,
                                               const QString& pClave, const QString& pParametros,
                                               const QString& pModulo) {
    data::ClientDataSet& cds = *FcdsErrores;
    try {
        ensureOpen();
        cds.Append();
        cds.FieldByName(QStringLiteral("Fecha")).setAsDateTime(FmvDevLog ? FmvDevLog->now() : dt::now());
        cds.FieldByName(QStringLiteral("Tipo")).setAsString(pTipo.trimmed().toUpper());
        cds.FieldByName(QStringLiteral("Clave")).setAsString(pClave);
        cds.FieldByName(QStringLiteral("Parametros")).setAsString(pParametros);
        cds.FieldByName(QStringLiteral("Mensaje")).setAsString(pMensaje);
        Variant entorno = Variant::null();
        if (FmvDevLog) {
            switch (FmvDevLog->Entorno()) {
                case teCliente:
                    entorno = QStringLiteral("CLI");
                    break;
                case teServidor:
                    entorno = QStringLiteral("SRV");
                    break;
                case teNoDefinido:
                    entorno = QString();
                    break;
            }
        }
        cds.FieldByName(QStringLiteral("Entorno")).setValue(entorno);
        cds.FieldByName(QStringLiteral("Modulo")).setAsString(pModulo);
        cds.Post();
    } catch (const std::exception&) {
        try {
            if (cds.Active()) cds.Cancel();
        } catch (...) {
        }
        if (FmvDevLog) {
            QString line = pTipo + QStringLiteral(": ");
            if (!pClave.isEmpty()) line += QLatin1Char('(') + pClave + QStringLiteral(") ");
            line += pMensaje;
            if (!pParametros.isEmpty()) line += QStringLiteral(" PARAMS = ") + pParametros;
            FmvDevLog->Add(line);
        }
        return *this;
    }
    if (FmvDevLog) FmvDevLog->Add(GetCurrentErrorLine(false));
    return *this;
}

TmvLogErrores& TmvLogErrores::AppendErrors(const QString& pXML) {
    if (pXML.isEmpty()) return *this;
    const bool empty = !HayErrorOAviso();
    if (pXML.trimmed().compare(QStringLiteral("NULL"), Qt::CaseInsensitive) == 0) {
        // the server's way of saying it has no errors
        ensureOpen();
        return *this;
    }
    data::ClientDataSet incoming;
    try {
        incoming.setXMLData(pXML);
        if (!isErrorList(incoming))
            throw Error(QStringLiteral("El XML no corresponde a una lista de errores"));
    } catch (const std::exception& e) {
        // an unreadable list must neither stop the run nor lose the rows already gathered
        if (empty) CrearCDSErrores();
        if (FmvDevLog)
            FmvDevLog->Add(QStringLiteral("Lista de errores no válida: ") + QString::fromUtf8(e.what()));
        return *this;
    }
    if (empty) CrearCDSErrores();
    data::ClientDataSet& cds = *FcdsErrores;
    for (incoming.First(); !incoming.Eof(); incoming.Next()) {
        cds.Append();
        for (int i = 0; i < cds.FieldCount(); ++i) {
            data::Field& target = cds.Fields(i);
            if (const data::Field* source = incoming.FindField(target.FieldName()))
                target.setValue(source->Value());
        }
        cds.Post();
    }
    return *this;
}

QString TmvLogErrores::GetXMLErrors() const {
    if (!HayErrorOAviso()) return QString();
    return FcdsErrores->XMLData();
}

bool TmvLogErrores::HayErrorOAviso() const {
    return FcdsErrores->Active() && !FcdsErrores->IsEmpty();
}

int TmvLogErrores::count() const {
    return FcdsErrores->Active() ? FcdsErrores->RecordCount() : 0;
}

bool TmvLogErrores::hayTipo(const QString& tipo) {
    if (!HayErrorOAviso()) return false;
    FilterScope filter(*FcdsErrores, tipo);
    return !FcdsErrores->IsEmpty();
}

bool TmvLogErrores::HayErrores() {
    return hayTipo(kError);
}

bool TmvLogErrores::HayWarnings() {
    return hayTipo(kWarning);
}

QString TmvLogErrores::GetCurrentErrorLine(bool pBoFull) const {
    const data::ClientDataSet& cds = *FcdsErrores;
    if (!cds.Active() || cds.IsEmpty()) return QString();
    auto text = [&cds](const char* name) { return cds.FieldByName(QString::fromLatin1(name)).AsString(); };
    QString line = text("Tipo") + QStringLiteral(": ");
    if (const QString modulo = text("Modulo"); !modulo.isEmpty())
        line += QLatin1Char('[') + modulo + QStringLiteral("] ");
    if (const QString clave = text("Clave"); !clave.isEmpty())
        line += QLatin1Char('(') + clave + QStringLiteral(") ");
    line += text("Mensaje");
    if (const QString params = text("Parametros"); !params.isEmpty())
        line += QStringLiteral(" PARAMS = ") + params;
    if (!pBoFull) return line;
    QString full = QLatin1Char('[') + text("Fecha") + QStringLiteral("] ");
    if (const QString entorno = text("Entorno"); !entorno.isEmpty())
        full += QLatin1Char('[') + entorno + QStringLiteral("] ");
    return full + line;
}

QString TmvLogErrores::defaultErrorFile() const {
    if (FmvDevLog && !FmvDevLog->Archivo().isEmpty())
        return sys::changeFileExt(FmvDevLog->Archivo(), QStringLiteral(".ERR"));
    const dt::TDateTime now = FmvDevLog ? FmvDevLog->now() : dt::now();
    return collapseSeparators(
        sys::localAppDataDir() + QStringLiteral("/Tessalworks/Veltra/") + QStringLiteral("/Tmp/ERRORS_") +
        fmt::formatDateTime(QStringLiteral("yyyymmddhhnnss"), now) + QStringLiteral(".ERR"));
}

TmvLogErrores& TmvLogErrores::ShowErrors(const QString& pNombreArchivo, const QString& pTipo) {
    if (!HayErrorOAviso()) return *this;
    data::ClientDataSet& cds = *FcdsErrores;
    std::optional<FilterScope> filter;
    if (!pTipo.isEmpty()) filter.emplace(cds, pTipo.trimmed().toUpper());
    if (cds.IsEmpty()) return *this;
    const QString file = pNombreArchivo.isEmpty() ? defaultErrorFile() : pNombreArchivo;
    QString text;
    for (cds.First(); !cds.Eof(); cds.Next()) text += GetCurrentErrorLine(true) + QStringLiteral("\r\n");
    writeTextFile(file, text, false);
    fileOpener().open(file);
    return *this;
}

}  // namespace veltra::diagnostics
