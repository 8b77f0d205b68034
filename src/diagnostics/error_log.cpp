#include "diagnostics/error_log.h"

#include "diagnostics/dev_log.h"

namespace veltra::data {
// the rows until the error list moves onto the client dataset engine
class ClientDataSet {
public:
    struct Row {
        QString tipo, clave, mensaje, parametros, entorno, modulo;
    };
    QList<Row> rows;
};
}  // namespace veltra::data

namespace veltra::diagnostics {

TmvLogErrores::TmvLogErrores(TmvDevLog* pMvDevLog) : FmvDevLog(pMvDevLog), FcdsErrores(std::make_unique<data::ClientDataSet>()) {}
TmvLogErrores::~TmvLogErrores() = default;

TmvLogErrores& TmvLogErrores::CrearCDSErrores() {
    FcdsErrores = std::make_unique<data::ClientDataSet>();
    return *this;
}

TmvLogErrores& TmvLogErrores::AddError(const QString& m, const QString& c, const QString& p, const QString& mo) {
    return AddErrorOWarning(QStringLiteral("ERROR"), m, c, p, mo);
}

TmvLogErrores& TmvLogErrores::AddWarning(const QString& m, const QString& c, const QString& p, const QString& mo) {
    return AddErrorOWarning(QStringLiteral("WARNING"), m, c, p, mo);
}

TmvLogErrores& TmvLogErrores::AddErrorOWarning(const QString& pTipo, const QString& pMensaje, const QString& pClave,
                                               const QString& pParametros, const QString& pModulo) {
    FcdsErrores->rows.push_back({pTipo.trimmed().toUpper(), pClave, pMensaje, pParametros, QString(), pModulo});
    if (FmvDevLog) FmvDevLog->Add(GetCurrentErrorLine(false));
    return *this;
}

TmvLogErrores& TmvLogErrores::AppendErrors(const QString&) { return *this; }
QString TmvLogErrores::GetXMLErrors() const { return QString(); }
bool TmvLogErrores::HayErrorOAviso() const { return !FcdsErrores->rows.isEmpty(); }
bool TmvLogErrores::hayTipo(const QString& tipo) {
    for (const auto& r : FcdsErrores->rows)
        if (r.tipo == tipo) return true;
    return false;
}
bool TmvLogErrores::HayErrores() { return hayTipo(QStringLiteral("ERROR")); }
bool TmvLogErrores::HayWarnings() { return hayTipo(QStringLiteral("WARNING")); }
int TmvLogErrores::count() const { return FcdsErrores->rows.size(); }

QString TmvLogErrores::GetCurrentErrorLine(bool) const {
    if (FcdsErrores->rows.isEmpty()) return QString();
    const auto& r = FcdsErrores->rows.last();
    QString line = r.tipo + QStringLiteral(": ");
    if (!r.modulo.isEmpty()) line += QLatin1Char('[') + r.modulo + QStringLiteral("] ");
    if (!r.clave.isEmpty()) line += QLatin1Char('(') + r.clave + QStringLiteral(") ");
    line += r.mensaje;
    if (!r.parametros.isEmpty()) line += QStringLiteral(" PARAMS = ") + r.parametros;
    return line;
}

TmvLogErrores& TmvLogErrores::ShowErrors(const QString&, const QString&) { return *this; }
QString TmvLogErrores::defaultErrorFile() const { return QString(); }

}  // namespace veltra::diagnostics
