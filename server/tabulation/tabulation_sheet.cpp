/*
 * Builds the in-memory table of a payroll tabulation. Each pay statement passed to add() becomes a
 * row, and its lines extend a concept map shared by the whole sheet, whose key order later sets
 * the column order. merge() joins another sheet's rows and concepts to this one, and sort() then
 * puts the rows in order. columns() derives the layout from the concepts gathered so far, so
 * headings are complete only after the last add() or merge().
 */
#include "server/tabulation/tabulation_sheet.h"

#include <QDir>

#include <algorithm>

namespace veltra::server::tabulation {

namespace {

// An invalid date becomes eight zeros, so the file name keeps its shape.
QString dateKey(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QStringLiteral("00000000");
}

}  // namespace

// Doubling the code leaves the low bit for the kind: code 5 gives 11 for 'R' and 10 for any other
// kind, so both sit together and before code 6.
qint64 TabulationSheet::conceptKey(int codConc, QChar tipConc) {
    return qint64(codConc) * 2 + (tipConc == QLatin1Char('R') ? 1 : 0);
}

QString TabulationSheet::safeText(const QString& t) {
    // front() must not be called on an empty string.
    if (t.isEmpty()) return t;
    const QChar f = t.front();
    if (f == QLatin1Char('=') || f == QLatin1Char('+') || f == QLatin1Char('-') || f == QLatin1Char('@') ||
        f == QLatin1Char('\t') || f == QLatin1Char('\r'))
        return QLatin1Char('\'') + t;
    return t;
}

// Any origin other than 0 counts as accumulated.
QString TabulationSheet::sourceKey(int origen) {
    return origen == 0 ? QStringLiteral("prenomina") : QStringLiteral("acumulados");
}

QString TabulationSheet::baseName(const QString& prefix, const SheetRun& run) {
    return QStringLiteral("%1_%2_%3_%4-%5")
        .arg(prefix)
        .arg(run.codEmpr)
        .arg(sourceKey(run.origen), dateKey(run.fecInic), dateKey(run.fecFina));
}

QStringList SheetTitle::lines(const OutputTexts& t) const {
    const auto label = [&](const char* text) { return t.tr(QString::fromUtf8(text)) + QLatin1Char(' '); };
    QStringList l;
    // The draft mark goes above the company name; tax number and prototype lines are left out when
    // empty.
    if (borrador) l << t.tr(QStringLiteral("PRENÓMINA – BORRADOR"));
    l << empresa;
    if (!nit.isEmpty()) l << label("NIT:") + nit;
    l << label("Período:") + periodo << label("Fuente:") + fuente;
    if (!prototipo.isEmpty()) l << prototipo;
    l << label("Tipos de Nómina:") + tiposNomina << label("Fecha del proceso:") + fechaProceso;
    return l;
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
        // The first line seen with a key fixes the concept's name and unit for the sheet.
        if (c == concepts_.end()) c = concepts_.insert(k, {l.codConc, l.tipConc, l.nomConc, l.unidad, false});
        // Repeated lines of a concept add up in one cell: earnings of 50000 and 20000 cents give
        // 70000, while a deduction of 3000 gives -3000.
        r.valores[k] += l.devengo - l.deduccion;
        if (!c->unidad.isEmpty()) r.cantidades[k] += l.cantidad;
    }
    r.devengos = s.devengos;
    r.deducciones = s.deducciones;
    rows_ << std::move(r);
    markBothKinds();
}

// Recomputed over the whole map, since a newly added concept also changes the flag of its
// counterpart.
void TabulationSheet::markBothKinds() {
    for (auto it = concepts_.begin(); it != concepts_.end(); ++it) {
        const QChar other = it->tipConc == QLatin1Char('R') ? QLatin1Char('D') : QLatin1Char('R');
        it->bothKinds = concepts_.contains(conceptKey(it->codConc, other));
    }
}

void TabulationSheet::merge(const TabulationSheet& other) {
    salarioDia_ = salarioDia_ || other.salarioDia_;
    // Company 0 means no run set yet, so the first sheet merged that has one supplies it.
    if (run_.codEmpr == 0) run_ = other.run_;
    errores_ += other.errores_;
    for (auto it = other.concepts_.cbegin(); it != other.concepts_.cend(); ++it)
        if (!concepts_.contains(it.key())) concepts_.insert(it.key(), it.value());
    rows_ += other.rows_;
    // Flags copied from the other sheet knew only its own concepts: one sheet may hold code 5 as
    // 'D' and the other as 'R'.
    markBothKinds();
}

void TabulationSheet::sort() {
    std::stable_sort(rows_.begin(), rows_.end(), [](const SheetRow& a, const SheetRow& b) {
        if (a.codEmpl != b.codEmpl) return a.codEmpl < b.codEmpl;
        return QStringView(a.nroCont).compare(QStringView(b.nroCont), Qt::CaseSensitive) < 0;
    });
}

QList<TabulationSheet::Column> TabulationSheet::columns() const {
    const auto tr = [this](const char* text) { return texts_.tr(QString::fromUtf8(text)); };
    QList<Column> c{{Column::Whole, tr("Código Empleado"), 16},
                    {Column::Text, tr("Identificación"), 15},
                    {Column::Text, tr("Contrato"), 12},
                    {Column::Text, tr("Apellidos"), 24},
                    {Column::Text, tr("Nombres"), 24},
                    {Column::Text, tr("Centro de Costos"), 22},
                    {Column::Text, tr("Cargo"), 26}};
    if (salarioDia_) c << Column{Column::Amount, tr("Salario Día"), 14};
    const QString ded = QLatin1Char(' ') + tr("(Ded.)"), dev = QLatin1Char(' ') + tr("(Dev.)");
    for (const SheetConcept& k : concepts_) {
        const QString name = QStringLiteral("%1 %2").arg(k.codConc).arg(k.nomConc);
        if (!k.unidad.isEmpty())
            c << Column{Column::Quantity, QStringLiteral("%1 (%2)").arg(name, texts_.tr(k.unidad)), 0};
        // The suffix appears only when both kinds of a code exist, as their headings could
        // otherwise be identical.
        const QString kind = !k.bothKinds ? QString() : k.tipConc == QLatin1Char('R') ? ded : dev;
        c << Column{Column::Amount, name + kind, 0};
    }
    c << Column{Column::Amount, tr("Total Devengos"), 0} << Column{Column::Amount, tr("Total Deducciones"), 0}
      << Column{Column::Amount, tr("Neto a Pagar"), 0};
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

}  // namespace veltra::server::tabulation
