#include "protocol/packed_params.h"

namespace veltra::protocol {

int SpecialParams::indexOf(const VariantArray& a, const QString& tag) {
    const QString t = tag.toUpper();
    for (int i = int(a.size()) - 1; i >= 0; --i)
        if (a[i].isString() && a[i].toString().contains(t)) return i;
    return -1;
}

std::optional<QString> SpecialParams::value(const VariantArray& a, const QString& tag) {
    const int i = indexOf(a, tag);
    if (i < 0) return std::nullopt;
    const QString v = a[i].toString().remove(tag.toUpper()).trimmed();
    return v.isEmpty() ? QStringLiteral("NULL") : v;
}

void SpecialParams::append(VariantArray& a, const QString& tag, const QString& value) {
    a << Variant(tag.toUpper() + value);
}

QList<QPair<QString, Variant>> SpecialParams::unpack(const VariantArray& a) {
    QList<QPair<QString, Variant>> out;
    if (a.size() < 2 || !a[0].isString() || a[0].toString() != CgStTagParametros || !a[1].isString())
        return out;
    const QStringList names = a[1].toString().split(QLatin1Char(';'));
    for (int i = 0; i < names.size(); ++i) {
        if (i + 2 >= a.size()) break;
        if (names[i].isEmpty()) continue;
        out << qMakePair(names[i], a[i + 2]);
    }
    return out;
}

std::optional<Variant> SpecialParams::named(const VariantArray& a, const QString& name) {
    for (const auto& [n, v] : unpack(a))
        if (n.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0) return v;
    return std::nullopt;
}

VariantArray SpecialParams::pack(const QList<QPair<QString, Variant>>& params) {
    if (params.isEmpty()) return {};
    QStringList names;
    VariantArray out{Variant(CgStTagParametros), Variant()};
    for (const auto& [n, v] : params) {
        names << n;
        out << v;
    }
    out[1] = Variant(names.join(QLatin1Char(';')));
    out << Variant();
    return out;
}

}  // namespace veltra::protocol
