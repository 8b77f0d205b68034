// The module's main form, the payments tabulation form, as the module creates it on its data
// module: the one place that names the form's class, so that the module's objects and their
// order stay in VNmVadarModule.
// Main thread only.
#pragma once

#include <QWidget>
#include <memory>

namespace veltra::forms {
class TDtmNmVadar;
}

namespace veltra::host {

std::unique_ptr<QWidget> createFrmNmVadar(forms::TDtmNmVadar& dtm);

}  // namespace veltra::host
