#include "forms/value_helpers.h"

namespace veltra::forms {

Variant ValOfVarArray(const Variant& Value, int ValIndex) {
    return ValOfVarArray(Value, ValIndex, Variant());
}

Variant ValOfVarArray(const Variant& Value, int ValIndex, const Variant& DefaultValue) {
    const Variant fallback = DefaultValue.isEmptyOrNull() ? Variant() : DefaultValue;
    if (!Value.isArray() || ValIndex < 0) return fallback;
    const VariantArray& a = Value.toArray();
    if (ValIndex >= a.size() || a[ValIndex].isEmptyOrNull()) return fallback;
    return a[ValIndex];
}

QString CopyFromTo(const QString& S, const QString& A, const QString& B, bool IncludeAB) {
    // 1-based positions as the platform's Pos answers them: 0 when the marker does not occur.
    const bool bof = A == QLatin1String("BOF");
    const bool eof = B == QLatin1String("EOF");
    const qsizetype pA = bof ? 1 : S.indexOf(A) + 1;
    const qsizetype lA = bof ? 0 : A.size();
    const qsizetype pB = eof ? S.size() + 1 : S.indexOf(B) + 1;
    const qsizetype lB = eof ? 0 : B.size();
    qsizetype from = IncludeAB ? pA : pA + lA;
    const qsizetype to = IncludeAB ? pB + lB : pB;  // exclusive
    if (from < 1) from = 1;
    if (to <= from) return QString();
    return S.mid(from - 1, to - from);
}

}  // namespace veltra::forms
