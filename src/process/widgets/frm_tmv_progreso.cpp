#include "process/widgets/frm_tmv_progreso.h"

#include "platform/ui/application.h"
#include "process/tmv_proceso_client.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltra::process {

TfrmTmvProgreso::TfrmTmvProgreso(QWidget* AOwner, TmvProcesoClient* pmvProceso)
    : QWidget(AOwner), FProceso(pmvProceso) {
    setObjectName(QStringLiteral("frmTmvProgreso"));
    setWindowTitle(QStringLiteral("Progreso"));

    auto* grupo = new QGroupBox(this);
    auto* grid = new QGridLayout(grupo);
    GgePorProc = new QProgressBar(grupo);
    GgePorProc->setObjectName(QStringLiteral("GgePorProc"));
    GgePorProc->setTextVisible(false);
    LblNomEmpl = new QLabel(QStringLiteral("Último Empleado"), grupo);
    LblNomEmpl->setObjectName(QStringLiteral("LblNomEmpl"));
    LblEllapsed = new QLabel(grupo);
    LblEllapsed->setObjectName(QStringLiteral("LblEllapsed"));
    LblItemActual_ = new QLabel(QStringLiteral("0 de 0"), grupo);
    LblItemActual_->setObjectName(QStringLiteral("LblItemActual"));
    LblItemActual_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* restante = new QLabel(QStringLiteral("Tiempo Restante:"), grupo);
    lblTiempoRestante = new QLabel(grupo);
    lblTiempoRestante->setObjectName(QStringLiteral("lblTiempoRestante"));
    restante->hide();
    lblTiempoRestante->hide();
    grid->addWidget(GgePorProc, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Último Registro Procesado:"), grupo), 1, 0);
    grid->addWidget(LblNomEmpl, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tiempo Transcurrido:"), grupo), 2, 0);
    grid->addWidget(LblEllapsed, 2, 1);
    grid->addWidget(LblItemActual_, 3, 0, 1, 2);
    grid->addWidget(restante, 4, 0);
    grid->addWidget(lblTiempoRestante, 4, 1);

    lblSubProceso = new QLabel(QStringLiteral("Sub Proceso..."), this);
    lblSubProceso->setObjectName(QStringLiteral("lblSubProceso"));
    lblSubProceso->hide();
    BitBtnActualizar = new QPushButton(QStringLiteral("Actualizar"), this);
    BitBtnActualizar->setObjectName(QStringLiteral("BitBtnActualizar"));
    BitBtn1 = new QPushButton(QStringLiteral("Cancelar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BitBtnActualizar);
    botones->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSubProceso);
    layout->addWidget(grupo);
    layout->addLayout(botones);

    FBarra.setBar(GgePorProc);
    FBarra.setForeColor(GaugeColor{0, 255, 0});  // lime
    FInformacion.setLabel(LblNomEmpl);
    FTiempo.setLabel(LblEllapsed);
    FItemActual.setLabel(LblItemActual_);
    FSubProceso.setLabel(lblSubProceso);

    connect(BitBtnActualizar, &QPushButton::clicked, this, [this] { BitBtnActualizarClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TfrmTmvProgreso::Mostrar(QObject* pParent) {
    if (auto* parent = qobject_cast<QWidget*>(pParent)) {
        setParent(parent);
        setWindowFlags(Qt::Widget);
        if (!parent->layout()) {
            auto* l = new QVBoxLayout(parent);
            l->setContentsMargins(0, 0, 0, 0);
        }
        parent->layout()->addWidget(this);
        show();
        return;
    }
    // On its own the form keeps the user from the other windows while the run goes on.
    setWindowModality(Qt::ApplicationModal);
    show();
}

void TfrmTmvProgreso::BitBtnActualizarClick() {
    if (!FProceso) return;
    try {
        FProceso->ActualizarEstado();
    } catch (...) {
        ui::application().HandleCurrentException();
    }
}

void TfrmTmvProgreso::BitBtn1Click() {
    if (FProceso) FProceso->SolicitarCancelacion();
}

void instalarVistaProgresoWidgets() {
    TmvProcesoClient::setFabricaVistaProgreso(
        [](TmvProcesoClient& cliente) -> std::unique_ptr<TmvVistaProgreso> {
            return std::make_unique<TfrmTmvProgreso>(nullptr, &cliente);
        });
}

}  // namespace veltra::process
