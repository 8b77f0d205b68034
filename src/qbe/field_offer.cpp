#include "qbe/field_offer.h"

namespace veltra::qbe {

namespace {

bool containsName(const QStringList& list, const QString& name) {
    return list.contains(name, Qt::CaseInsensitive);
}

bool isAuditColumn(const QString& upperName) {
    return upperName == QLatin1String("ACT_USUA") || upperName == QLatin1String("ACT_HORA") ||
           upperName == QLatin1String("ACT_ESTA");
}

}  // namespace

QString tipoCampo(data::FieldType type) {
    using T = data::FieldType;
    switch (type) {
        case T::String:
        case T::FixedChar:
            return QStringLiteral("S");
        case T::Date:
        case T::DateTime:
            return QStringLiteral("D");
        case T::Memo:
            return QStringLiteral("M");
        default:
            return QStringLiteral("I");
    }
}

QHash<QString, QString> keptCriteria(const QList<TArCampos>& campos) {
    QHash<QString, QString> kept;
    for (const TArCampos& c : campos) {
        const QString value = c.lStValoCampo.trimmed();
        if (value.isEmpty()) continue;
        QString name = c.lStNombCampo;
        const int dot = name.indexOf('.');
        if (dot >= 0) name = name.mid(dot + 1, 8);
        kept.insert(name.trimmed().toUpper(), value);
    }
    return kept;
}

QList<TArCampos> ActualizarCampos(const QList<QbeFieldInfo>& fields, const QList<TArCampos>& previous,
                                  QStringList& camposExcluir, const FieldOfferSettings& settings) {
    const QString casCont = QStringLiteral("CAS_CONT");
    bool casContVisible = false;
    for (const QbeFieldInfo& f : fields)
        if (f.name.compare(casCont, Qt::CaseInsensitive) == 0) casContVisible = f.visible;
    if (casContVisible) {
        camposExcluir.removeIf(
            [&](const QString& s) { return s.compare(casCont, Qt::CaseInsensitive) == 0; });
    } else if (!containsName(camposExcluir, casCont)) {
        camposExcluir << casCont;
    }

    const QHash<QString, QString> kept = keptCriteria(previous);
    QList<TArCampos> result;
    for (int i = 0; i < fields.size(); ++i) {
        const QbeFieldInfo& f = fields[i];
        const QString upper = f.name.toUpper();
        if (upper == QLatin1String("COD_EMPR") && !settings.refrescar) continue;
        if (f.calculated || f.lookup) continue;
        if (f.type == data::FieldType::Blob) continue;  // plain blobs hold nothing a criterion can match
        if (!f.visible) continue;
        if (upper == QLatin1String("ADJ_GUID")) continue;
        if (containsName(camposExcluir, f.name.trimmed())) continue;
        if (!settings.auditor && isAuditColumn(upper)) continue;

        TArCampos c;
        // A select list shorter than the field list (an item the scanner could not split) falls
        // back to the field's own name rather than failing.
        if (settings.exJoin && i < settings.campos.size())
            c.lStNombCampo = settings.campos[i];
        else if (settings.exAlias)
            c.lStNombCampo = settings.tabEmpr + '.' + f.name;
        else
            c.lStNombCampo = f.name;
        c.lStTipoCampo = tipoCampo(f.type);
        c.lStValoCampo = kept.value(upper);
        c.lStDescCampo = f.displayLabel.isEmpty() ? f.name : f.displayLabel;
        result << c;
    }
    return result;
}

bool TieneCampoNumContrato(const QList<TArCampos>& campos) {
    for (const TArCampos& c : campos)
        if (c.lStNombCampo.toUpper().contains(QLatin1String("NRO_CONT"))) return true;
    return false;
}

bool TieneCamposContratos(const QList<TArCampos>& campos) {
    for (const TArCampos& c : campos)
        if (c.lStNombCampo.toUpper().contains(QLatin1String("COD_EMPL"))) return true;
    return false;
}

}  // namespace veltra::qbe
