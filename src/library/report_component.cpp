#include "library/report_component.h"

namespace veltra::library {

TReportComponent::TReportComponent(const QString& name, QObject* owner) : QObject(owner) {
    setObjectName(name);
}

VentanaPreview TReportComponent::ventana(const QString& caption) const {
    VentanaPreview v{caption, false};
    if (OnPreview) OnPreview(v);
    return v;
}

}  // namespace veltra::library
