// A worker's share of the sheet: saved by the worker as a hidden part file of the run's folder (and
// kept in memory for a close on the same server), merged by the run's close.
#include "platform/error.h"
#include "platform/sys.h"
#include "server/tabulation/tabulation_sheet.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace veltra::server::tabulation {

QString TabulationSheet::partPath(const QString& folder, int first, int last) {
    return QDir(folder).filePath(
        QStringLiteral(".tabulado_%1_%2.parte").arg(first, 9, 10, QLatin1Char('0')).arg(last));
}

// Found by the containers' stream operators in this namespace.
static constexpr quint32 kPartMagic = 0x56545034;  // "VTP4"

static QDataStream& operator<<(QDataStream& out, const SheetConcept& c) {
    return out << qint32(c.codConc) << c.tipConc << c.nomConc << c.unidad;
}
static QDataStream& operator>>(QDataStream& in, SheetConcept& c) {
    qint32 code = 0;
    in >> code >> c.tipConc >> c.nomConc >> c.unidad;
    c.codConc = code;
    return in;
}
static QDataStream& operator<<(QDataStream& out, const SheetRow& r) {
    return out << r.codEmpl << r.identificacion << r.nroCont << r.apeEmpl << r.nomEmpl << r.centroCostos
               << r.cargo << r.salarioDia << r.devengos << r.deducciones << r.valores << r.cantidades;
}
static QDataStream& operator>>(QDataStream& in, SheetRow& r) {
    return in >> r.codEmpl >> r.identificacion >> r.nroCont >> r.apeEmpl >> r.nomEmpl >> r.centroCostos >>
           r.cargo >> r.salarioDia >> r.devengos >> r.deducciones >> r.valores >> r.cantidades;
}

namespace {

// Parts saved by this server's workers, kept in memory until the run's close takes them, so that
// the close reads no file back. The file stays what counts (another server may close the run); a
// part whose run never closes is dropped after an hour.
class KeptParts {
  public:
    static void keep(const QString& path, const TabulationSheet& part) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (auto it = parts_.begin(); it != parts_.end();)
            it = it->second.first.secsTo(now) > 3600 ? parts_.erase(it) : std::next(it);
        parts_.insert_or_assign(QFileInfo(path).absoluteFilePath(), std::make_pair(now, part));
    }
    static std::optional<TabulationSheet> take(const QString& path) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto it = parts_.find(QFileInfo(path).absoluteFilePath());
        if (it == parts_.end()) return std::nullopt;
        TabulationSheet part = std::move(it->second.second);
        parts_.erase(it);
        return part;
    }

  private:
    static inline std::mutex mutex_;
    static inline std::map<QString, std::pair<QDateTime, TabulationSheet>> parts_;
};

}  // namespace

// A part is read only by the close of its own run, on a server of the same version: a binary
// stream, read many times faster than text.
void TabulationSheet::savePart(const QString& path) const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << kPartMagic << salarioDia_ << qint32(run_.codEmpr) << run_.fecInic << run_.fecFina
        << qint32(run_.origen) << qint32(run_.codProt) << run_.tiposNomina << qint32(errores_) << concepts_
        << rows_;
    if (!sys::writeFileReplacing(path, bytes))
        throw Error(QStringLiteral("No se pudo escribir el archivo \"%1\"").arg(path));
    KeptParts::keep(path, *this);
}

TabulationSheet TabulationSheet::loadPart(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se pudo leer el archivo \"%1\"").arg(path));
    const QByteArray bytes = f.readAll();
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 magic = 0;
    qint32 empresa = 0, errores = 0, origen = 1, prototipo = -1;
    TabulationSheet s;
    in >> magic;
    if (magic == kPartMagic)
        in >> s.salarioDia_ >> empresa >> s.run_.fecInic >> s.run_.fecFina >> origen >> prototipo >>
            s.run_.tiposNomina >> errores >> s.concepts_ >> s.rows_;
    if (magic != kPartMagic || in.status() != QDataStream::Ok || !in.atEnd())
        throw Error(QStringLiteral("El archivo \"%1\" no es una parte del tabulado").arg(path));
    s.run_.codEmpr = empresa;
    s.run_.origen = origen;
    s.run_.codProt = prototipo;
    s.errores_ = errores;
    s.markBothKinds();
    return s;
}

bool TabulationSheet::mergeParts(const QString& folder, TabulationSheet& into, bool keep) {
    const QFileInfoList parts = QDir(folder).entryInfoList({QStringLiteral(".tabulado_*.parte")},
                                                           QDir::Files | QDir::Hidden, QDir::Name);
    // Each worker's part is read on a thread of its own; they are merged in name order, so the
    // result is the one a serial read gives.
    std::vector<std::future<TabulationSheet>> loads;
    loads.reserve(parts.size());
    for (const QFileInfo& p : parts)
        loads.push_back(std::async(std::launch::async, [path = p.absoluteFilePath()] {
            if (std::optional<TabulationSheet> kept = KeptParts::take(path)) return std::move(*kept);
            return loadPart(path);
        }));
    for (auto& l : loads) into.merge(l.get());
    if (!keep)
        for (const QFileInfo& p : parts) QFile::remove(p.absoluteFilePath());
    into.sort();
    return !parts.isEmpty();
}

}  // namespace veltra::server::tabulation
