/*
 * Creates the form without a parent, so the returned pointer is its one owner until the caller
 * hands it on.
 */
#include "modules/vnmvadar/widgets/frm_main.h"

#include "modules/vnmvadar/widgets/frm_nm_vadar.h"

namespace veltra::host {

std::unique_ptr<QWidget> createFrmNmVadar(SessionContext& session, forms::TDtmNmVadar& dtm) {
    return std::make_unique<forms::TFrmNmVadar>(session, dtm);
}

}  // namespace veltra::host
