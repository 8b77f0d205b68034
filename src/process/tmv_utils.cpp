#include "process/tmv_utils.h"

#include "diagnostics/file_opener.h"
#include "platform/error.h"
#include "platform/sys.h"
#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cmath>

namespace veltra {

namespace {

// Beyond the day before 0001-01-01 and from the day after 9999-12-31 on, no calendar date.
constexpr double kMinDateTime = -693594.0;
constexpr double kMaxDateTime = 2958466.0;

const QString kSuiteFolder = QStringLiteral("\\Tessalworks\\Veltra\\");

QString twoDigits(int v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString withSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))
               ? folder
               : folder + QLatin1Char('\\');
}

QStringConverter::Encoding encodingFor(bool utf8) {
    return utf8 ? QStringConverter::Utf8 : QStringConverter::System;
}

QString nativeForMessage(const QString& path) {
    return QDir::toNativeSeparators(path);
}

}  // namespace

QString TimeStampSTR(dt::TDateTime v, bool aDots, bool aDate, bool aTime) {
    if (!std::isfinite(v) || v <= kMinDateTime || v >= kMaxDateTime) return QString();
    QString out;
    if (aDate) {
        const dt::DateParts d = dt::decodeDate(v);
        const QString sep = aDots ? QStringLiteral("-") : QString();
        out = QStringLiteral("%1").arg(d.year, 4, 10, QLatin1Char('0')) + sep + twoDigits(d.month) + sep +
              twoDigits(d.day);
    }
    if (aTime) {
        const dt::TimeParts t = dt::decodeTime(v);
        const QString sep = aDots ? QStringLiteral(":") : QString();
        if (aDots && aDate) out += QLatin1Char(' ');
        out += twoDigits(t.hour) + sep + twoDigits(t.minute) + sep + twoDigits(t.second);
    }
    return out;
}

QStringList splitDelimitedText(const QString& text, QChar delimiter, QChar quote) {
    QStringList out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        QString part;
        if (text[i] == quote) {
            ++i;
            for (;;) {
                const qsizetype q = text.indexOf(quote, i);
                if (q < 0) {  // no closing quote: the rest of the text
                    part += QStringView(text).mid(i);
                    i = n;
                    break;
                }
                part += QStringView(text).mid(i, q - i);
                if (q + 1 < n && text[q + 1] == quote) {
                    part += quote;
                    i = q + 2;
                    continue;
                }
                i = q + 1;
                break;
            }
        } else {
            qsizetype d = text.indexOf(delimiter, i);
            if (d < 0) d = n;
            part = text.mid(i, d - i);
            i = d;
        }
        out << part;
        if (i < n && text[i] == delimiter) {
            if (i + 1 == n) out << QString();
            ++i;
        }
    }
    return out;
}

QStringList& Split(QStringList& pLista, const QString& pTexto, const QString& pSeparador) {
    pLista = splitDelimitedText(pTexto, pSeparador.isEmpty() ? QLatin1Char(' ') : pSeparador[0]);
    return pLista;
}

QStringList Split(const QString& pTexto, const QString& pSeparador) {
    QStringList l;
    return Split(l, pTexto, pSeparador);
}

int Length(const Variant& v) {
    return mvGetArrayLength(v);
}

int Longitud(const Variant& v) {
    return mvGetArrayLength(v);
}

bool EsArray(const Variant& v) {
    return Longitud(v) > 0;
}

bool EsNulo(const Variant& v) {
    return v.isEmptyOrNull();
}

bool IsEqualToArray(const Variant& v, const Variant& other) {
    const int n = Length(v);
    if (n == 0 || n != Length(other)) return false;
    const VariantArray& a = v.toArray();
    const VariantArray& b = other.toArray();
    for (int i = 0; i < n; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

QString LeftPad(const QString& S, int Len, QChar Ch) {
    if (Len <= 0) return QString();
    if (S.size() >= Len) return S.right(Len);
    return QString(Len - S.size(), Ch) + S;
}

QString StrMaxLen(const QString& S, int MaxLen) {
    if (S.size() <= MaxLen) return S;
    if (MaxLen <= 0) return QString();
    // too short for any text before the ellipsis: the ellipsis alone, cut to fit
    if (MaxLen <= 3) return QString(MaxLen, QLatin1Char('.'));
    return S.left(MaxLen - 3) + QStringLiteral("...");
}

bool IsIDEVisible() {
    return sys::isDebuggerPresent();
}

QString TmvUtils::GetSpecialFolderPath(TSpecialFolder Folder, bool pForce) {
    QString path;
    switch (Folder) {
        case TSpecialFolder::Desktop:
            path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
            break;
        case TSpecialFolder::Personal:
            path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            break;
        case TSpecialFolder::AppData:
            path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
            break;
        case TSpecialFolder::LocalAppData:
            path = sys::localAppDataDir();
            break;
        case TSpecialFolder::CommonAppData:
            path = sys::veltraRoot();
            break;
        case TSpecialFolder::Profile:
            path = QDir::homePath();
            break;
    }
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    if (pForce && !path.isEmpty()) QDir().mkpath(path);
    return path;
}

QString TmvUtils::GetSpecialFolder(TSpecialFolder Folder, const QString& pPath, bool pForceDirectory) {
    const QString base = GetSpecialFolderPath(Folder, false);
    if (base.isEmpty()) return QString();
    const QString path = sys::nativePath(AjustarTrailingPath(withSeparator(base) + pPath));
    if (pForceDirectory)
        QDir().mkpath(sys::extractFilePath(path));  // a failure shows when the file is written
    return path;
}

QString TmvUtils::getLocalAppDataFolder(const QString& pPath, bool pForceDirectory) {
    return GetSpecialFolder(TSpecialFolder::LocalAppData, pPath, pForceDirectory);
}

QString TmvUtils::getVeltraLocalAppDataFolder(const QString& pPath, bool pForceDirectory) {
    return getLocalAppDataFolder(kSuiteFolder + pPath, pForceDirectory);
}

QString TmvUtils::AjustarTrailingPath(const QString& pArchivo) {
    QString folder = text::trim(sys::extractFilePath(pArchivo));
    const QString name = sys::extractFileName(pArchivo);
    // a bare file name has no folder to end with a separator; one would put it in the root
    if (folder.isEmpty()) return name;
    const bool network = folder.startsWith(QLatin1String("\\\\"));
    folder.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    if (network) folder.prepend(QLatin1Char('\\'));
    return withSeparator(folder) + name;
}

QString TmvUtils::TextToFile(const QString& pTexto, const QString& pRutaArchivo, bool pAppend, bool pUTF8,
                             bool pToLocalAppData) {
    QString ruta = pRutaArchivo;
    if (sys::extractFilePath(ruta).isEmpty())
        ruta = withSeparator(sys::localAppDataDir()) + kSuiteFolder + QStringLiteral("Tmp\\") + ruta;
    else if (pToLocalAppData)
        ruta = withSeparator(sys::localAppDataDir()) + kSuiteFolder + ruta;
    const QString path = sys::nativePath(AjustarTrailingPath(ruta));

    QDir().mkpath(QFileInfo(path).absolutePath());
    QString content;
    if (pAppend && QFileInfo(path).isFile()) {
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("No se pudo leer el archivo ") + nativeForMessage(path) +
                        QStringLiteral(": ") + old.errorString());
        QStringDecoder decode(encodingFor(pUTF8));
        content = decode(old.readAll());
        // one empty line between the runs, with the line breaks the file already uses
        const QString br =
            content.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
        if (!content.isEmpty() && !content.endsWith(QLatin1Char('\n')) &&
            !content.endsWith(QLatin1Char('\r')))
            content += br;
        content += br;
    }
    content += pTexto;
    QStringEncoder encode(encodingFor(pUTF8));
    const QByteArray bytes = encode(content);
    // written whole or not at all, so a failed write never truncates what was there
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("No se pudo escribir el archivo ") + nativeForMessage(path) +
                    QStringLiteral(": ") + file.errorString());
    return path;
}

void TmvUtils::AbrirArchivo(const QString& pNombreArchivo, bool pBoBlockNotas) {
    Q_UNUSED(pBoBlockNotas);
    const QString path = sys::nativePath(pNombreArchivo);
    if (!QFileInfo(path).isFile()) return;
    diagnostics::fileOpener().open(path);
}

}  // namespace veltra
