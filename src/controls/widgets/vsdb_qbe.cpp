#include "controls/widgets/vsdb_qbe.h"

#include "controls/widgets/control_icons.h"
#include "controls/widgets/vqbe.h"
#include "platform/ui/application.h"

namespace veltra::qbe {

TVSDBQbe::TVSDBQbe(QWidget* AOwner) : QToolButton(AOwner) {
    setAutoRaise(true);
    setFixedSize(28, 28);
    setIcon(controls::controlIcon(QStringLiteral("qbe")));
    setIconSize(QSize(20, 20));
    setToolTip(QStringLiteral("Query By Example"));
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void TVSDBQbe::Click() {
    try {
        if (OnClick) OnClick(*this);
        if (ownerName().isEmpty()) setOwnerName(QString::fromLatin1(window()->metaObject()->className()));
        QbeEngine::Click(
            [this](QbeDialogModel& m) { return Presentar ? Presentar(m) : presentTVQBE(m, window()); });
    } catch (const std::exception& e) {
        ui::application().HandleException(e);
    }
}

}  // namespace veltra::qbe
