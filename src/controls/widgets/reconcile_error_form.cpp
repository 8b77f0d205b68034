#include "controls/widgets/reconcile_error_form.h"

#include "controls/s_client_dataset.h"
#include "platform/ui/application.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltra::controls {

TReconcileErrorForm::TReconcileErrorForm(ReconcileErrorModel& model, QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), model_(model) {
    setWindowTitle(model.caption());
    resize(720, 380);
    auto* l = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Mensaje de error:"), this);
    QFont bold = titulo->font();
    bold.setBold(true);
    titulo->setFont(bold);
    LblMensaje = new QLabel(model.message(), this);
    LblMensaje->setWordWrap(true);
    LblMensaje->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LblMensaje->setFrameShape(QFrame::StyledPanel);
    LblMensaje->setMargin(6);
    QPalette p = LblMensaje->palette();
    p.setColor(QPalette::Window, QColor(0xFD, 0xEC, 0xEA));
    p.setColor(QPalette::WindowText, QColor(0x8a, 0x1f, 0x1f));
    LblMensaje->setAutoFillBackground(true);
    LblMensaje->setPalette(p);
    l->addWidget(titulo);
    l->addWidget(LblMensaje);
    // the provider's own text, for whoever supports the user: shown on request only
    LblDetalle = new QLabel(model.detail(), this);
    LblDetalle->setObjectName(QStringLiteral("LblDetalle"));
    LblDetalle->setWordWrap(true);
    LblDetalle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LblDetalle->setForegroundRole(QPalette::PlaceholderText);
    LblDetalle->setVisible(false);
    BtnDetalle = new QToolButton(this);
    BtnDetalle->setObjectName(QStringLiteral("BtnDetalle"));
    BtnDetalle->setText(QStringLiteral("&Detalle técnico"));
    BtnDetalle->setCheckable(true);
    BtnDetalle->setAutoRaise(true);
    BtnDetalle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BtnDetalle->setArrowType(Qt::RightArrow);
    BtnDetalle->setVisible(model.detail() != model.message());
    connect(BtnDetalle, &QToolButton::toggled, this, [this](bool on) {
        BtnDetalle->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        LblDetalle->setVisible(on);
    });
    l->addWidget(BtnDetalle);
    l->addWidget(LblDetalle);

    auto* middle = new QHBoxLayout;
    UpdateGrid = new QTableWidget(this);
    UpdateGrid->setColumnCount(4);
    UpdateGrid->setHorizontalHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Valor modificado"),
                                           QStringLiteral("Valor conflictivo"),
                                           QStringLiteral("Valor original")});
    UpdateGrid->verticalHeader()->setVisible(false);
    UpdateGrid->horizontalHeader()->setStretchLastSection(true);
    UpdateGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    UpdateGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed);
    UpdateGrid->setAlternatingRowColors(true);
    UpdateGrid->setWordWrap(false);
    UpdateGrid->verticalHeader()->setDefaultSectionSize(UpdateGrid->fontMetrics().height() + 8);
    middle->addWidget(UpdateGrid, 1);

    auto* grp = new QGroupBox(QStringLiteral("Acción de conciliación"), this);
    auto* gl = new QVBoxLayout(grp);
    auto* group = new QButtonGroup(this);
    for (data::TReconcileAction a : ReconcileErrorModel::actions()) {
        auto* rb = new QRadioButton(ReconcileErrorModel::actionCaption(a), grp);
        rb->setChecked(a == model.action());
        group->addButton(rb, int(a));
        gl->addWidget(rb);
        RdAcciones << rb;
    }
    gl->addStretch();
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on) model_.setAction(data::TReconcileAction(id));
    });
    middle->addWidget(grp);
    l->addLayout(middle, 1);

    ChkCambiados = new QCheckBox(QStringLiteral("Mostrar solo los campos &modificados"), this);
    l->addWidget(ChkCambiados);
    connect(ChkCambiados, &QCheckBox::toggled, this, [this] { fillGrid(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BtnAceptar->setDefault(true);
    buttons->addWidget(BtnAceptar);
    buttons->addWidget(BtnCancelar);
    l->addLayout(buttons);
    connect(BtnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(UpdateGrid, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (filling_ || c != 1) return;
        model_.correct(UpdateGrid->item(r, 0)->text(), UpdateGrid->item(r, 1)->text());
        // a corrected value means the record is to be corrected
        RdAcciones[ReconcileErrorModel::actions().indexOf(data::raCorrect)]->setChecked(true);
    });
    fillGrid();
    setTabOrder(UpdateGrid, RdAcciones.first());
    setTabOrder(RdAcciones.last(), ChkCambiados);
    setTabOrder(ChkCambiados, BtnAceptar);
    setTabOrder(BtnAceptar, BtnCancelar);
    setTabOrder(BtnCancelar, BtnDetalle);
}

void TReconcileErrorForm::fillGrid() {
    filling_ = true;
    const QList<ReconcileErrorModel::Row> rows = model_.rows(ChkCambiados->isChecked());
    UpdateGrid->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const ReconcileErrorModel::Row& r = rows[i];
        const QString modified = model_.corrections().value(r.field, r.modified);
        const QStringList cells{r.field, modified, r.conflicting, r.original};
        for (int c = 0; c < 4; ++c) {
            auto* it = new QTableWidgetItem(cells[c]);
            Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (c == 1 && model_.kind() != data::ukDelete) f |= Qt::ItemIsEditable;
            it->setFlags(f);
            if (c == 1 && r.changed) {
                QFont b = it->font();
                b.setBold(true);
                it->setFont(b);
            }
            if (c == 2) it->setForeground(QColor(0x80, 0x80, 0x80));
            UpdateGrid->setItem(i, c, it);
        }
    }
    UpdateGrid->resizeColumnsToContents();
    for (int c = 0; c < 3; ++c)
        UpdateGrid->setColumnWidth(c, std::clamp(UpdateGrid->columnWidth(c) + 12, 90, 170));
    filling_ = false;
}

data::TReconcileAction TReconcileErrorForm::HandleReconcileError() {
    if (exec() != QDialog::Accepted) return data::raAbort;
    return model_.apply();
}

void instalarDialogoConciliacion() {
    SClientDataSet::setReconcileErrorDialog(
        [](data::ClientDataSet& ds, const data::EReconcileError& e, data::TUpdateKind kind) {
            ReconcileErrorModel model(ds, e, kind);
            TReconcileErrorForm form(model, QApplication::activeWindow());
            return form.HandleReconcileError();
        });
}

}  // namespace veltra::controls
