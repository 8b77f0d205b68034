#include "diagnostics/tmv_dev_log.h"

#include "diagnostics/file_opener.h"
#include "diagnostics/text_file.h"
#include "diagnostics/tmv_log_errores.h"
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/sys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace veltra::diagnostics {

namespace {

const QString kFullStamp = QStringLiteral("yyyy-mm-dd hh:nn:ss");
const QString kShortStamp = QStringLiteral("hh:nn:ss");
// "[CLI hh:nn:ss] " is 15 characters: separators sized to a line start under its text
constexpr int kStampWidth = 15;

}  // namespace

QStringList splitLines(const QString& text) {
    QStringList lines;
    QString current;
    bool pending = false;  // a line was started and not yet ended
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << current;
            current.clear();
            pending = false;
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
        } else {
            current += c;
            pending = true;
        }
    }
    if (pending) lines << current;
    return lines;
}

TmvDevLog::TmvDevLog(TTipoEntorno entorno)
    : FmvLogErrores(std::make_unique<TmvLogErrores>(this)), FEntorno(entorno) {}

TmvDevLog::~TmvDevLog() = default;

TmvDevLog& TmvDevLog::setCodPrograma(const QString& v) {
    FCodPrograma = v;
    return *this;
}

TmvDevLog& TmvDevLog::setEntorno(TTipoEntorno v) {
    FEntorno = v;
    return *this;
}

TmvDevLog& TmvDevLog::setDebugMode(bool v) {
    FDebugMode = v;
    return *this;
}

TmvDevLog& TmvDevLog::setArchivo(const QString& v) {
    FArchivo = v;
    return *this;
}

TmvDevLog& TmvDevLog::SetNivel(int v) {
    FNivel = v;
    return *this;
}

TmvDevLog& TmvDevLog::setClock(Clock clock) {
    FClock = std::move(clock);
    return *this;
}

dt::TDateTime TmvDevLog::now() const {
    return FClock ? FClock() : dt::now();
}

QString TmvDevLog::getCarcaterProfundidad() const {
    return QString(2 * FProfundidad, FCaracterProfundidad);
}

QString TmvDevLog::entryLine(const QString& text) const {
    const QString s = fmt::formatDateTime(kShortStamp, now());
    const QString d = getCarcaterProfundidad();
    switch (FEntorno) {
        case teCliente:
            return QStringLiteral("[CLI ") + s + QStringLiteral("] ") + d + text;
        case teServidor:
            return QStringLiteral("[SRV ") + s + QStringLiteral("] ") + d + text;
        case teNoDefinido:
            break;
    }
    return QLatin1Char('[') + s + QLatin1Char(']') + d + text;
}

TmvDevLog& TmvDevLog::Add(const QString& pTexto) {
    if (!FDebugMode) return *this;
    if (FlstLOG.isEmpty()) {
        const QString stamp = fmt::formatDateTime(kFullStamp, now());
        switch (FEntorno) {
            case teCliente:
                FlstLOG << QStringLiteral("[CLI] ") + stamp;
                break;
            case teServidor:
                FlstLOG << QStringLiteral("[SRV] ") + stamp;
                break;
            case teNoDefinido:
                FlstLOG << stamp;
                break;
        }
    }
    FlstLOG << entryLine(pTexto);
    return *this;
}

QString TmvDevLog::FmtValor(double pValor) {
    return fmt::formatFloat(QStringLiteral("#,##0.##"), pValor);
}

QString TmvDevLog::valueText(const Variant& v) const {
    if (v.type() == VarType::Double) {
        try {
            return FmtValor(v.toDouble());
        } catch (const std::exception&) {
            // falls through to the plain conversion
        }
    }
    return v.toString();
}

TmvDevLog& TmvDevLog::Add(const QString& pTexto, const Variant& pValor) {
    if (!FDebugMode) return *this;
    return Add(pTexto + QStringLiteral(" = ") + valueText(pValor));
}

TmvDevLog& TmvDevLog::AddNear(const QString& pTexto) {
    if (!FlstLOG.isEmpty()) {
        FlstLOG.last() += QLatin1Char(' ') + pTexto;
        return *this;
    }
    return Add(getCarcaterProfundidad() + pTexto);
}

TmvDevLog& TmvDevLog::AddNear(const QString& pTexto, const Variant& pValor) {
    return AddNear(pTexto + QStringLiteral(" = ") + valueText(pValor));
}

TmvDevLog& TmvDevLog::AddLvl(const QString& pTexto, int pNivel) {
    return FNivel >= pNivel ? Add(pTexto) : *this;
}

TmvDevLog& TmvDevLog::AddLvl(const QString& pTexto, int pNivel, const Variant& pValor) {
    return FNivel >= pNivel ? Add(pTexto, pValor) : *this;
}

TmvDevLog& TmvDevLog::AddNearLvl(const QString& pTexto, int pNivel) {
    return FNivel >= pNivel ? AddNear(pTexto) : *this;
}

TmvDevLog& TmvDevLog::AddNearLvl(const QString& pTexto, int pNivel, const Variant& pValor) {
    return FNivel >= pNivel ? AddNear(pTexto, pValor) : *this;
}

TmvDevLog& TmvDevLog::AddBreak(int pCuantos) {
    if (!FDebugMode) return *this;
    for (int i = 0; i < pCuantos; ++i) FlstLOG << QString();
    return *this;
}

TmvDevLog& TmvDevLog::AddBreak(const QString& pSeparador, int pVeces, bool pTop) {
    if (!FDebugMode) return *this;
    if (pSeparador.isEmpty()) {
        FlstLOG << QString();
        return *this;
    }
    int count = pVeces;
    QString prefix;
    if (pVeces == 0) {
        if (FlstLOG.isEmpty()) {
            count = 1;
        } else if (FlstLOG.last().startsWith(QLatin1Char('['))) {
            const int width = 2 * FProfundidad + kStampWidth;
            count = FlstLOG.last().size() - width;
            prefix = QString(width, QLatin1Char(' '));
        } else {
            count = FlstLOG.last().size();
        }
    }
    const QString line = prefix + (count > 0 ? pSeparador.repeated(count) : QString());
    if (pVeces == 0 && pTop && !FlstLOG.isEmpty()) FlstLOG.insert(FlstLOG.size() - 1, line);
    FlstLOG << line;
    return *this;
}

void TmvDevLog::setText(const QString& text) {
    FlstLOG = splitLines(text);
}

TmvDevLog& TmvDevLog::AttachLog(const QString& pTexto) {
    if (!FDebugMode || pTexto.isEmpty()) return *this;
    if (!FlstLOG.isEmpty()) {
        // the same as re-splitting Text() + "\r" + D + pTexto, without copying the whole log
        // for every attached worker log: only lines that hold line breaks themselves split
        QStringList lines;
        lines.reserve(FlstLOG.size());
        for (const QString& line : std::as_const(FlstLOG)) {
            if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
                lines << splitLines(line + QStringLiteral("\r\n"));
            else
                lines << line;
        }
        lines << QString() << splitLines(getCarcaterProfundidad() + pTexto);
        FlstLOG = std::move(lines);
    } else {
        setText(getCarcaterProfundidad() + pTexto);
    }
    FlstLOG << QString();
    return *this;
}

TmvDevLog& TmvDevLog::AttachOleArrayToLog(const QString& pNombre, const Variant& pVariant) {
    if (!FDebugMode || pVariant.isEmptyOrNull()) return *this;
    if (pVariant.isArray()) {
        Add(pNombre);
        const VariantArray& items = pVariant.toArray();
        for (int i = 0; i < items.size(); ++i)
            Add(QStringLiteral("   ") + QString::number(i) + QStringLiteral(" = ") + items[i].toString());
        return *this;
    }
    return Add(pNombre + QStringLiteral(" = ") + pVariant.toString());
}

TmvDevLog& TmvDevLog::PrintOleVariant(const Variant& pParams, const QString& pTitulo) {
    try {
        Add(pTitulo);
        if (pParams.isEmptyOrNull()) return *this;
        const QString d = getCarcaterProfundidad();
        if (pParams.isArray()) {
            const VariantArray& items = pParams.toArray();
            for (int i = 0; i < items.size(); ++i)
                Add(d + QString::number(i) + QStringLiteral(" = ") + items[i].toString());
        } else {
            Add(d + QStringLiteral("0 = ") + pParams.toString());
        }
    } catch (...) {
        // a dump that cannot be printed must not stop the run it traces
    }
    return *this;
}

TmvDevLog& TmvDevLog::PrintParams(const QList<std::pair<QString, Variant>>* pParams) {
    if (!pParams) return *this;
    Add(QStringLiteral("TParams:"));
    const QString d = getCarcaterProfundidad();
    for (const auto& [name, value] : *pParams) Add(d + name + QLatin1Char(' ') + value.toString());
    return *this;
}

TmvDevLog& TmvDevLog::Entra(const QString& pModulo) {
    return Add(QStringLiteral("Entra a: [") + pModulo + QLatin1Char(']'));
}

TmvDevLog& TmvDevLog::Sale(const QString& pModulo) {
    const QString modulo = pModulo.isEmpty() ? QStringLiteral("<Módulo no Especificado>") : pModulo;
    return Add(QStringLiteral("Sale de: [") + modulo + QLatin1Char(']'));
}

TmvDevLog& TmvDevLog::SetProfundidad(int pValor) {
    FProfundidad = pValor < 0 ? 0 : pValor;
    return *this;
}

TmvDevLog& TmvDevLog::SubirProfundidad(int pValor) {
    return SetProfundidad(FProfundidad + pValor);
}

TmvDevLog& TmvDevLog::BajarProfundidad(int pValor) {
    return SetProfundidad(FProfundidad - pValor);
}

TmvDevLog& TmvDevLog::SetCaracterProfundidad(QChar pValor) {
    FCaracterProfundidad = pValor;
    return *this;
}

QString TmvDevLog::Text() const {
    QString out;
    for (const QString& line : FlstLOG) out += line + QStringLiteral("\r\n");
    return out;
}

TmvDevLog& TmvDevLog::Clear(bool pBoclearErrors) {
    FlstLOG.clear();
    if (pBoclearErrors) ClearErrors();
    return *this;
}

TmvDevLog& TmvDevLog::ClearErrors() {
    FmvLogErrores->CrearCDSErrores();
    return *this;
}

QString TmvDevLog::rutaArchivo(const QString& pStCodProg) const {
    return collapseSeparators(sys::localAppDataDir() + QStringLiteral("/Tessalworks/Veltra/") +
                              QStringLiteral("/Wrk/") + pStCodProg.trimmed() + QStringLiteral(".log"));
}

TmvDevLog& TmvDevLog::setRutaArchivo(const QString& pStCodProg) {
    FCodPrograma = pStCodProg;
    FArchivo = rutaArchivo(pStCodProg);
    QDir().mkpath(
        QFileInfo(FArchivo).absolutePath());  // a folder that cannot be made fails later, when writing
    return *this;
}

bool TmvDevLog::CheckDebugRequest() {
    if (FArchivo.trimmed().isEmpty()) return false;
    const QFileInfo log(FArchivo);
    const QString marker = log.dir().filePath(log.completeBaseName() + QStringLiteral(".bgr"));
    if (!QFile::exists(marker)) return false;
    QFile::remove(marker);
    FDebugMode = true;
    return true;
}

TmvDevLog& TmvDevLog::GuardarLog(const QString& pStCodProg, bool pAppend) {
    if (!FDebugMode || FlstLOG.isEmpty()) return *this;
    if (!pStCodProg.isEmpty()) {
        const QString path = rutaArchivo(pStCodProg);
        writeTextFile(path, Text(), pAppend);
        FArchivo = path;
    } else if (!FArchivo.isEmpty()) {
        writeTextFile(FArchivo, Text(), pAppend);
    }
    return *this;
}

TmvDevLog& TmvDevLog::ShowLog() {
    if (FDebugMode && !FArchivo.isEmpty() && QFileInfo(FArchivo).isFile()) fileOpener().open(FArchivo);
    return *this;
}

TmvDevLog& TmvDevLog::openLogFile() {
    if (!FArchivo.isEmpty() && QFileInfo(FArchivo).isFile()) {
        fileOpener().open(FArchivo);
        return *this;
    }
    const QString own = rutaArchivo(FCodPrograma);
    if (QFileInfo(own).isFile()) {
        fileOpener().open(own);
        return *this;
    }
    throw Error(
        QStringLiteral("No se ha definido nombre de archivo o no existe archivo en la ruta especificada"));
}

TmvDevLog& TmvDevLog::AddError(const QString& pMensaje, const QString& pClave, const QString& pParametros,
                               const QString& pModulo) {
    FmvLogErrores->AddError(pMensaje, pClave, pParametros, pModulo);
    return *this;
}

TmvDevLog& TmvDevLog::AddWarning(const QString& pMensaje, const QString& pClave, const QString& pParametros,
                                 const QString& pModulo) {
    FmvLogErrores->AddWarning(pMensaje, pClave, pParametros, pModulo);
    return *this;
}

TmvDevLog& TmvDevLog::AppendErrors(const QString& pXML) {
    FmvLogErrores->AppendErrors(pXML);
    return *this;
}

bool TmvDevLog::HayErrores() {
    return FmvLogErrores->HayErrores();
}
bool TmvDevLog::HayWarnings() {
    return FmvLogErrores->HayWarnings();
}
bool TmvDevLog::HayErrorOAviso() const {
    return FmvLogErrores->HayErrorOAviso();
}
QString TmvDevLog::GetXMLErrors() const {
    return FmvLogErrores->GetXMLErrors();
}

TmvDevLog& TmvDevLog::ShowErrors(const QString& pNombreArchivo, const QString& pTipo) {
    FmvLogErrores->ShowErrors(pNombreArchivo, pTipo);
    return *this;
}

}  // namespace veltra::diagnostics
