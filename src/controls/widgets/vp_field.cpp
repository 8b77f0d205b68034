#include "controls/widgets/vp_field.h"

#include "controls/widgets/control_icons.h"

namespace veltra::controls {

TVPField::TVPField(QWidget* AOwner) : QToolButton(AOwner) {
    setFixedSize(24, 21);
    setIcon(controlIcon(QStringLiteral("vpfield")));
    setIconSize(QSize(16, 16));
    setToolTip(QStringLiteral("Lista de Valores"));
    connect(this, &QToolButton::clicked, this, [this] {
        if (OnClick) OnClick(*this);
    });
}

}  // namespace veltra::controls
