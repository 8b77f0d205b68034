#include "qbe/saved_queries.h"

#include "platform/error.h"
#include "platform/ini_file.h"
#include "platform/sys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace veltra::qbe {

namespace {
const QString kSql = QStringLiteral("SQL");
const QString kOrder = QStringLiteral("ORDER");
const QString kExtension = QStringLiteral(".vqb");
constexpr int kMaxListed = 255;
}  // namespace

SavedQueries::SavedQueries(const QString& ownerClassName) : owner_(ownerClassName) {}

QString SavedQueries::folder() const {
    return sys::nativePath("c:\\Veltra\\Consultas\\" + owner_);
}

QString SavedQueries::fileOf(const QString& name) const {
    return sys::nativePath("c:\\Veltra\\Consultas\\" + owner_ + "\\" + name + kExtension);
}

QString SavedQueries::fold(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    return QString(text).replace(breaks, QStringLiteral(" "));
}

void SavedQueries::SetupConsultas() {
    items_.clear();
    focused_ = -1;
    FConsultas = 0;
    const QDir dir(folder());
    if (!dir.exists()) return;
    const QStringList files =
        dir.entryList({"*" + kExtension}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& f : files) {
        if (items_.size() >= kMaxListed) break;
        items_ << Item{f.left(f.size() - kExtension.size()), 0};
    }
    FConsultas = qint16(items_.size());
}

int SavedQueries::indexOf(const QString& name) const {
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].caption == name) return i;
    return -1;
}

void SavedQueries::setFocused(int index) {
    focused_ = index >= 0 && index < items_.size() ? index : -1;
    for (int i = 0; i < items_.size(); ++i) items_[i].icon = i == focused_ ? 1 : 0;
}

QString SavedQueries::create() {
    ++FConsultas;
    sys::forceDirectories(folder());
    // After a deletion the count falls behind the numbers in use; an existing query is never
    // overwritten by a new one.
    int n = FConsultas;
    QString name;
    for (;; ++n) {
        name = QStringLiteral("SQL%1").arg(n, 3, 10, QLatin1Char('0'));
        if (indexOf(name) < 0 && !QFileInfo::exists(fileOf(name))) break;
    }
    items_ << Item{name, 0};
    return name;
}

QHash<QString, QString> SavedQueries::readCriteria(const QString& name, const QStringList& campos) {
    IniFile ini(fileOf(name));
    QHash<QString, QString> values;
    bool folded = false;
    for (const QString& campo : campos) {
        QString v = ini.ReadString(kSql, campo);
        if (v.contains('\r') || v.contains('\n')) {
            v = fold(v);
            ini.WriteString(kSql, campo, v);
            folded = true;
        }
        values.insert(campo, v);
    }
    if (folded) ini.save();
    return values;
}

QStringList SavedQueries::readOrder(const QString& name) const {
    const IniFile ini(fileOf(name));
    QStringList entries;
    for (const QString& key : ini.ReadSection(kOrder)) entries << ini.ReadString(kOrder, key);
    return entries;
}

void SavedQueries::writeCriteria(const QString& name, const QList<QPair<QString, QString>>& criteria) {
    IniFile ini(fileOf(name));
    ini.EraseSection(kSql);
    for (const auto& [campo, value] : criteria) ini.WriteString(kSql, campo, fold(value.trimmed()));
    ini.save();
}

void SavedQueries::writeOrder(const QString& name, const QStringList& entries) {
    IniFile ini(fileOf(name));
    ini.EraseSection(kOrder);
    for (int i = 0; i < entries.size(); ++i) ini.WriteString(kOrder, QString::number(i), entries[i]);
    ini.save();
}

bool SavedQueries::remove(const QString& name) {
    if (!QFile::remove(fileOf(name))) return false;
    --FConsultas;
    const int i = indexOf(name);
    if (i >= 0) {
        items_.removeAt(i);
        setFocused(focused_ == i ? -1 : (focused_ > i ? focused_ - 1 : focused_));
    }
    return true;
}

void SavedQueries::rename(const QString& oldName, const QString& newName) {
    const QString target = newName.trimmed();
    // The caption names a file of this folder and nothing else.
    const bool valid = !target.isEmpty() && !target.contains('/') && !target.contains('\\') &&
                       target != QLatin1String(".") && target != QLatin1String("..");
    QFile file(fileOf(oldName));
    if (!valid || !file.rename(fileOf(target))) {
        const QString reason = !valid ? QStringLiteral("Nombre de archivo no válido") : file.errorString();
        throw Error(
            QStringLiteral("Error de E/S al renombrar \"%1\" como \"%2\": %3").arg(oldName, target, reason));
    }
    const int i = indexOf(oldName);
    if (i >= 0) items_[i].caption = target;
}

}  // namespace veltra::qbe
