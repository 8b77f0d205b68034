#include "modules/vnmvadar/widgets/vnmvadar_module.h"

#include "controls/lov.h"
#include "controls/widgets/vp_field.h"
#include "host/size_limits.h"
#include "modules/vnmvadar/dtm_nm_vadar.h"
#include "modules/vnmvadar/widgets/frm_main.h"
#include "notes/document_services.h"
#include "platform/ui/application.h"
#include "platform/ui/widgets/qt_dialogs.h"

namespace veltra::host {

VNmVadarModule::VNmVadarModule()
    : previousSession_(setCurrentSession(&session_)), dialogs_(std::make_unique<ui::QtDialogs>()) {
    // A program that installed dialogs of its own (a test's scripted ones) keeps them.
    ui::Dialogs* previous = ui::setDialogs(dialogs_.get());
    ownDialogs_ = previous == nullptr;
    if (!ownDialogs_) ui::setDialogs(previous);
    // A request to end (a user without rights, say) closes the form once the call that made it
    // has returned; the host sees its task's window close.
    terminate_ = QObject::connect(&ui::application(), &ui::Application::terminateRequested, [this] {
        if (FrmMain_) QMetaObject::invokeMethod(FrmMain_.data(), &QWidget::close, Qt::QueuedConnection);
    });
}

VNmVadarModule::~VNmVadarModule() {
    QObject::disconnect(terminate_);
    unload();
    if (ownDialogs_) ui::setDialogs(nullptr);
    setCurrentSession(previousSession_);
}

quint64 VNmVadarModule::load(const LoadArguments& a) {
    ui::application().resetTerminated();
    // a host of another kind may not have loaded Qt's Spanish texts
    ui::instalarTraduccionesQt();
    // the suite's document services are known to the SOAP layer while the module is loaded
    notes::registerDocumentServices();
    storeLoadArguments(session_, a);
    CreateAppObjects();
    return quint64(FrmMain_->winId());
}

void VNmVadarModule::CreateAppObjects() {
    DtmNmVadar_ = std::make_unique<forms::TDtmNmVadar>();
    FrmNmVadar_ = createFrmNmVadar(session_, *DtmNmVadar_);
    FrmMain_ = FrmNmVadar_.get();
    // The form is declared visible: its creation ends in its show handler, the session start.
    if (!FrmMain_->isVisible()) FrmMain_->show();
    // The list-of-values form, last: the form's start has already run without it. Installing
    // its dialog creates it.
    controls::instalarListaDeValores();
    capturaCreated_ = true;
}

void VNmVadarModule::unload() {
    if (FrmNmVadar_) {
        // A form the host has closed already has run its close handlers.
        if (!FrmNmVadar_->isHidden()) FrmNmVadar_->close();
        FrmNmVadar_.reset();
    }
    if (capturaCreated_) {
        capturaCreated_ = false;
        controls::releaseCaptura();
    }
    DtmNmVadar_.reset();
}

void VNmVadarModule::CambiarAltura(int Alto) {
    if (FrmMain_) FrmMain_->setMaximumHeight(maxHeightFor(Alto));
}

void VNmVadarModule::CambiarTamano(int Alto, int Ancho) {
    if (!FrmMain_) return;
    FrmMain_->setMaximumHeight(maxHeightFor(Alto));
    FrmMain_->setMaximumWidth(maxWidthFor(Ancho));
}

}  // namespace veltra::host
