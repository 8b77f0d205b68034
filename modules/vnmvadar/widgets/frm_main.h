// The module's main form, the payments tabulation form, as the module creates it on its data
// module: the one place that names the form's class, so that the module's objects and their
// order stay in VNmVadarModule.
// Main thread only.
#pragma once

#include <QWidget>
#include <memory>

namespace veltra {
struct SessionContext;
}
namespace veltra::forms {
class TDtmNmVadar;
}

namespace veltra::host {

// The form on the module's session and data module (neither owned; both outlive the form).
std::unique_ptr<QWidget> createFrmNmVadar(SessionContext& session, forms::TDtmNmVadar& dtm);

}  // namespace veltra::host
