#include "host/widgets/frm_main.h"

#include "platform/error.h"

namespace veltra::host {

std::unique_ptr<QWidget> createFrmNmVadar(SessionContext&, forms::TDtmNmVadar&) {
    // The payments tabulation form is not part of this build yet.
    throw Error(
        QStringLiteral("La forma de tabulación de pagos no está disponible en esta versión del módulo"));
}

}  // namespace veltra::host
