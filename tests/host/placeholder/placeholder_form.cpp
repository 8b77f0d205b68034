#include "placeholder/placeholder_form.h"

#include "host/session_context.h"
#include "modules/vnmvadar/widgets/frm_main.h"
#include "platform/error.h"
#include "platform/ui/application.h"
#include "process/tmv_proceso.h"
#include "protocol/program_login.h"
#include "protocol/remote_names.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <cstdio>

namespace {
QString g_failure;
}

namespace veltra::host {

std::unique_ptr<QWidget> createFrmNmVadar(SessionContext&, forms::TDtmNmVadar&) {
    if (!g_failure.isEmpty()) throw Error(std::exchange(g_failure, QString()));
    return std::make_unique<test::PlaceholderFrmNmVadar>();
}

}  // namespace veltra::host

namespace veltra::test {

void failNextPlaceholder(const QString& message) {
    g_failure = message;
}

PlaceholderFrmNmVadar::PlaceholderFrmNmVadar() {
    setObjectName(QStringLiteral("FrmNmVadar"));
    setWindowTitle(QStringLiteral("FrmNmVadar - Virevevo de Zevez"));
    setWindowFlags(Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kPlaceholderColour);
    setPalette(p);
    label_ = new QLabel(QStringLiteral("Virevevo de Zevez"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    resize(640, 480);
}

void PlaceholderFrmNmVadar::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (started_) return;
    started_ = true;
    try {
        startSession();
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "PlaceholderFrmNmVadar: %s\n", qUtf8Printable(ui::Application::messageOf(ex)));
        ui::application().HandleException(ex);
    }
}

void PlaceholderFrmNmVadar::startSession() {
    SessionContext& s = currentSession();
    s.gStNombProg = QStringLiteral("VNmVadar");
    s.gStCodiUsua = s.gStParUsu;
    s.gStPassUsua = s.gStParPas;
    s.readCompanyText();
    if (s.usesBridge()) {
        conn_.setComputerName(QString());
        conn_.setServerGUID(s.gStServerGUIDNet);
    } else {
        conn_.setComputerName(s.gStParSrv);
        conn_.setServerGUID(s.gStServerGUID);
    }
    conn_.SetConnected(true);
    if (s.usesBridge()) {
        VariantArray args{Variant(s.gStProtocolo), Variant(s.gStParSrv)};
        conn_.AppServer().invoke(QStringLiteral("Set_Appserver"), args);
    }
    ProgramLoginRequest request =
        process::TregParamCNX::deSesion(s).Login(s.gStCodiUsua, s.companyCode(), s.gStNombProg);
    request.address = QStringLiteral("127.0.0.1");
    VariantArray args{Variant(request.toArray()), Variant(), Variant(QString())};
    if (conn_.AppServer().invoke(QStringLiteral("ProgramLogin"), args).toInt() != 0)
        throw Error(QStringLiteral("Error al iniciar sesión: ") +
                    (args[2].isEmptyOrNull() ? QString() : args[2].toString()));
    open_ = true;
    const ProgramLoginAnswer answer =
        ProgramLoginAnswer::fromArray(args[1].isArray() ? args[1].toArray() : VariantArray());
    s.gStParEmp = answer.permissionText;
    s.gInSessionID = answer.sessionNumber;
    sessionId_ = s.gInSessionID;
    VariantArray company{Variant(s.companyCode())};
    conn_.AppServer().invoke(protocol::method::AsignaEmpresa, company);
    label_->setText(QStringLiteral("Virevevo de Zevez: %1, empresa %2").arg(s.gStCodiUsua, s.gStCodiEmpr));
}

void PlaceholderFrmNmVadar::closeEvent(QCloseEvent* e) {
    // A test makes it refuse, as a form in the middle of a run may.
    if (property("rechazarCierre").toBool()) {
        e->ignore();
        return;
    }
    if (open_) {
        open_ = false;
        try {
            VariantArray args{Variant(currentSession().gStNombProg)};
            conn_.AppServer().invoke(protocol::method::ActualizarSalidas, args);
        } catch (const Error&) {
            // the server ends idle sessions on its own
        }
    }
    QWidget::closeEvent(e);
}

}  // namespace veltra::test
