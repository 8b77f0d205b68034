#include "server/tabulation/tabulation_sheet.h"

#include "platform/error.h"
#include "platform/sys.h"

#include <QDataStream>
#include <QDir>
#include <QFile>

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace veltra::server::tabulation {

namespace {

QString dateKey(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QStringLiteral("00000000");
}

}  // namespace

qint64 TabulationSheet::conceptKey(int codConc, QChar tipConc) {
    return qint64(codConc) * 2 + (tipConc == QLatin1Char('R') ? 1 : 0);
}

QString TabulationSheet::safeText(const QString& t) {
    if (t.isEmpty()) return t;
    const QChar f = t.front();
    if (f == QLatin1Char('=') || f == QLatin1Char('+') || f == QLatin1Char('-') || f == QLatin1Char('@') ||
        f == QLatin1Char('\t') || f == QLatin1Char('\r'))
        return QLatin1Char('\'') + t;
    return t;
}

QString TabulationSheet::baseName(const QString& prefix, const SheetRun& run) {
    return QStringLiteral("%1_%2_%3-%4")
        .arg(prefix)
        .arg(run.codEmpr)
        .arg(dateKey(run.fecInic), dateKey(run.fecFina));
}

void TabulationSheet::add(const PayStatement& s, const QString& centroCostos) {
    SheetRow r;
    r.codEmpl = s.contract.codEmpl;
    r.identificacion = s.contract.relEmpl;
    r.nroCont = s.contract.nroCont;
    r.apeEmpl = s.contract.apeEmpl;
    r.nomEmpl = s.contract.nomEmpl;
    r.centroCostos = centroCostos;
    r.cargo = s.contract.nomCarg.isEmpty() ? s.contract.codCarg : s.contract.nomCarg;
    r.salarioDia = s.salarioDia();
    for (const ConceptLine& l : s.lines) {
        const qint64 k = conceptKey(l.codConc, l.tipConc);
        auto c = concepts_.find(k);
        if (c == concepts_.end()) c = concepts_.insert(k, {l.codConc, l.tipConc, l.nomConc, l.unidad, false});
        r.valores[k] += l.devengo - l.deduccion;
        if (!c->unidad.isEmpty()) r.cantidades[k] += l.cantidad;
    }
    r.devengos = s.devengos;
    r.deducciones = s.deducciones;
    rows_ << std::move(r);
    markBothKinds();
}

void TabulationSheet::markBothKinds() {
    for (auto it = concepts_.begin(); it != concepts_.end(); ++it) {
        const QChar other = it->tipConc == QLatin1Char('R') ? QLatin1Char('D') : QLatin1Char('R');
        it->bothKinds = concepts_.contains(conceptKey(it->codConc, other));
    }
}

void TabulationSheet::merge(const TabulationSheet& other) {
    salarioDia_ = salarioDia_ || other.salarioDia_;
    if (run_.codEmpr == 0) run_ = other.run_;
    errores_ += other.errores_;
    for (auto it = other.concepts_.cbegin(); it != other.concepts_.cend(); ++it)
        if (!concepts_.contains(it.key())) concepts_.insert(it.key(), it.value());
    rows_ += other.rows_;
    markBothKinds();
}

void TabulationSheet::sort() {
    std::stable_sort(rows_.begin(), rows_.end(), [](const SheetRow& a, const SheetRow& b) {
        if (a.codEmpl != b.codEmpl) return a.codEmpl < b.codEmpl;
        return QStringView(a.nroCont).compare(QStringView(b.nroCont), Qt::CaseSensitive) < 0;
    });
}

QList<TabulationSheet::Column> TabulationSheet::columns() const {
    QList<Column> c{{Column::Whole, QStringLiteral("Código Empleado"), 16},
                    {Column::Text, QStringLiteral("Identificación"), 15},
                    {Column::Text, QStringLiteral("Contrato"), 12},
                    {Column::Text, QStringLiteral("Apellidos"), 24},
                    {Column::Text, QStringLiteral("Nombres"), 24},
                    {Column::Text, QStringLiteral("Centro de Costos"), 22},
                    {Column::Text, QStringLiteral("Cargo"), 26}};
    if (salarioDia_) c << Column{Column::Amount, QStringLiteral("Salario Día"), 14};
    for (const SheetConcept& k : concepts_) {
        const QString name = QStringLiteral("%1 %2").arg(k.codConc).arg(k.nomConc);
        if (!k.unidad.isEmpty())
            c << Column{Column::Quantity, QStringLiteral("%1 (%2)").arg(name, k.unidad), 0};
        const QString kind = !k.bothKinds                    ? QString()
                             : k.tipConc == QLatin1Char('R') ? QStringLiteral(" (Ded.)")
                                                             : QStringLiteral(" (Dev.)");
        c << Column{Column::Amount, name + kind, 0};
    }
    c << Column{Column::Amount, QStringLiteral("Total Devengos"), 0}
      << Column{Column::Amount, QStringLiteral("Total Deducciones"), 0}
      << Column{Column::Amount, QStringLiteral("Neto a Pagar"), 0};
    // a heading wraps over two lines at most; figures of up to a thousand million fit in 16
    for (Column& col : c)
        if (col.width == 0) col.width = std::clamp(double(col.heading.size()) / 2 + 3, 14.0, 24.0);
    return c;
}

QStringList TabulationSheet::headings() const {
    QStringList h;
    for (const Column& c : columns()) h << c.heading;
    return h;
}

QString TabulationSheet::partPath(const QString& folder, int first, int last) {
    return QDir(folder).filePath(
        QStringLiteral(".tabulado_%1_%2.parte").arg(first, 9, 10, QLatin1Char('0')).arg(last));
}

// Found by the containers' stream operators in this namespace.
static constexpr quint32 kPartMagic = 0x56545033;  // "VTP3"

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
        << qint32(errores_) << concepts_ << rows_;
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
    qint32 empresa = 0, errores = 0;
    TabulationSheet s;
    in >> magic;
    if (magic == kPartMagic)
        in >> s.salarioDia_ >> empresa >> s.run_.fecInic >> s.run_.fecFina >> errores >> s.concepts_ >>
            s.rows_;
    if (magic != kPartMagic || in.status() != QDataStream::Ok || !in.atEnd())
        throw Error(QStringLiteral("El archivo \"%1\" no es una parte del tabulado").arg(path));
    s.run_.codEmpr = empresa;
    s.errores_ = errores;
    s.markBothKinds();
    return s;
}

bool TabulationSheet::mergeParts(const QString& folder, TabulationSheet& into) {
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
    for (const QFileInfo& p : parts) QFile::remove(p.absoluteFilePath());
    into.sort();
    return !parts.isEmpty();
}

}  // namespace veltra::server::tabulation
