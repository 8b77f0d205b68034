// VNmVadarModule: the payments tabulation module while a host has it loaded. The load stores the
// host's arguments in the module's session, creates the data module, the main form and the
// list-of-values form (the single list dialog of controls/lov.h) in that order (CreateAppObjects)
// and answers the main form's window handle;
// the resize calls set the main form's size limits; the unload closes the main form (its close
// handlers tell the server that the program ends) and frees the three objects in that order.
// The module never reparents its window: embedding the handle is the host's task.
// Main thread only (the host's user-interface thread). While it lives its session is the current
// one, and its message boxes are Qt's unless the program installed dialogs of its own.
#pragma once

#include "host/load_arguments.h"
#include "host/session_context.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace veltra::forms {
class TDtmNmVadar;
}
namespace veltra::ui {
class QtDialogs;
}

namespace veltra::host {

class VNmVadarModule {
  public:
    VNmVadarModule();
    ~VNmVadarModule();
    VNmVadarModule(const VNmVadarModule&) = delete;
    VNmVadarModule& operator=(const VNmVadarModule&) = delete;

    // The load sequence; raises veltra::Error when the data module or the form cannot be made.
    // Errors of the form's own start are the form's to show: the handle comes back all the same.
    quint64 load(const LoadArguments& a);
    // The unload sequence; each step only for an object that exists. A second call does nothing.
    void unload();

    void CambiarAltura(int Alto);
    void CambiarTamano(int Alto, int Ancho);

    QWidget* FrmMain() const { return FrmMain_; }
    forms::TDtmNmVadar* DtmNmVadar() const { return DtmNmVadar_.get(); }
    SessionContext& session() { return session_; }

  private:
    void CreateAppObjects();

    SessionContext session_;
    SessionContext* previousSession_ = nullptr;
    std::unique_ptr<ui::QtDialogs> dialogs_;
    bool ownDialogs_ = false;
    // Created in this order and freed in the reverse one.
    std::unique_ptr<forms::TDtmNmVadar> DtmNmVadar_;
    std::unique_ptr<QWidget> FrmNmVadar_;
    bool capturaCreated_ = false;  // the list-of-values form (controls::Captura) is the module's
    QPointer<QWidget> FrmMain_;
    QMetaObject::Connection terminate_;
};

}  // namespace veltra::host
