/*
 * Fills in the registered items and finds the one that governs a control; setters return the item
 * so calls can be chained.
 */
#include "language/tvlng_control_list.h"

namespace veltra::language {

// A label that is not blank survives, so it may be set before or after the control.
TVLngGdControlItem& TVLngGdControlItem::setControl(QObject* control) {
    control_ = control;
    if (control && etiqueta_.trimmed().isEmpty()) etiqueta_ = control->objectName();
    return *this;
}

TVLngGdControlItem& TVLngGdControlItem::setEtiqueta(const QString& etiqueta) {
    etiqueta_ = etiqueta;
    return *this;
}

TVLngGdControlItem& TVLngGdControlItem::setStrings(const QStringList& strings) {
    strings_ = strings;
    return *this;
}

// Label "pay" on control "Label1" gives "pay (Label1)"; without a named control, Index 2 gives
// "Control 2".
QString TVLngGdControlItem::GetDisplayName() const {
    const QString name = control_ ? control_->objectName() : QString();
    if (name.isEmpty()) return QStringLiteral("Control %1").arg(Index);
    if (!etiqueta_.trimmed().isEmpty() && etiqueta_ != name)
        return QStringLiteral("%1 (%2)").arg(etiqueta_, name);
    return name;
}

// The first active match wins. Pass a live control, since null equals an item whose control was
// destroyed.
const TVLngGdControlItem* TVLngGdControlList::activeItemOf(const QObject* control) const {
    for (int i = 0; i < Count(); ++i) {
        const TVLngGdControlItem& item = (*this)[i];
        if (item.Activo && item.Control() == control) return &item;
    }
    return nullptr;
}

}  // namespace veltra::language
