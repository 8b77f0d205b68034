#include "controls/widgets/captura.h"

#include "controls/lov.h"
#include "controls/widgets/control_icons.h"
#include "controls/widgets/v_navegador.h"
#include "controls/widgets/veltra_db_grid.h"
#include "controls/widgets/vp_field.h"
#include "controls/widgets/vqbe.h"
#include "controls/widgets/vs_cmb_codigo.h"
#include "platform/ui/application.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace veltra::controls {

TCaptura::TCaptura(CapturaModel& model, QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), model_(model) {
    setObjectName(QStringLiteral("Captura"));
    setFixedSize(721, 409);
    setWindowTitle(model.Caption());

    auto label = [this](const QString& text, int x, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setGeometry(x, 6, 220, 16);
        l->setBuddy(buddy);
        return l;
    };
    CmbCampos = new TVsCmbCodigo(this);
    CmbCampos->setGeometry(8, 24, 210, 24);
    CmbCampos->setMaxVisibleItems(15);
    edtBusqueda = new QLineEdit(this);
    edtBusqueda->setGeometry(228, 24, 230, 24);
    edtValor = new QLineEdit(this);
    edtValor->setGeometry(468, 24, 210, 24);
    BtnValor = new QToolButton(this);
    BtnValor->setGeometry(682, 24, 30, 24);
    BtnValor->setIcon(controlIcon(QStringLiteral("vpfield")));
    BtnValor->setToolTip(QStringLiteral("Buscar el valor"));
    label(QStringLiteral("&Campo"), 8, CmbCampos);
    label(QStringLiteral("&Busqueda Incremental"), 228, edtBusqueda);
    label(QStringLiteral("Busqueda por &Valor"), 468, edtValor);

    DBGrid1 = new TVeltraDBgrid(this);
    DBGrid1->setGeometry(8, 56, 705, 282);
    source_.setDataSet(&model.CdsTmp());
    source_.setAutoEdit(false);
    DBGrid1->setDataSource(&source_);
    Navegador = new TVNavegador(this);
    Navegador->setGeometry(8, 342, 240, 24);
    Navegador->setDataSource(&source_);

    LblVersion = new QLabel(this);
    LblVersion->setGeometry(8, 378, 200, 20);
    LblVersion->setEnabled(false);

    VSDBQbe1 = new QPushButton(controlIcon(QStringLiteral("qbe")), QStringLiteral("&Query     "), this);
    VSDBQbe1->setToolTip(QStringLiteral("Query By Example"));
    BtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BtnAyuda = new QPushButton(QStringLiteral("A&yuda"), this);
    int x = 721 - 8 - 4 * 96 - 3 * 6;
    for (QPushButton* b : {VSDBQbe1, BtnAceptar, BtnCancelar, BtnAyuda}) {
        b->setGeometry(x, 374, 96, 28);
        b->setAutoDefault(false);
        x += 102;
    }
    BtnAceptar->setDefault(true);

    setTabOrder(CmbCampos, edtBusqueda);
    setTabOrder(edtBusqueda, edtValor);
    setTabOrder(edtValor, BtnValor);
    setTabOrder(BtnValor, DBGrid1);
    setTabOrder(DBGrid1, VSDBQbe1);
    setTabOrder(VSDBQbe1, BtnAceptar);
    setTabOrder(BtnAceptar, BtnCancelar);
    setTabOrder(BtnCancelar, BtnAyuda);

    connect(CmbCampos, &QComboBox::activated, this, [this](int i) {
        model_.setCampo(i);
        edtBusqueda->clear();
        edtValor->clear();
    });
    connect(edtBusqueda, &QLineEdit::textEdited, this, [this](const QString& t) { busquedaEdited(t); });
    connect(BtnValor, &QToolButton::clicked, this, [this] { porValor(); });
    connect(edtValor, &QLineEdit::returnPressed, this, [this] { porValor(); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { dobleClick(); });
    connect(DBGrid1->tableModel(), &QAbstractItemModel::modelReset, this, [this] { updateAccept(); });
    connect(VSDBQbe1, &QPushButton::clicked, this, [this] {
        try {
            model_.VSDBQbe1().Click(model_.qbePresenter());
        } catch (const std::exception& e) {
            ui::application().HandleException(e);
        }
    });
    connect(BtnAceptar, &QPushButton::clicked, this, [this] { aceptar(); });
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    updateAccept();
}

void TCaptura::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!first_) return;
    first_ = false;
    LblVersion->setText(CapturaModel::versionText(QDate::currentDate()));
    // the list opens (or the query dialog runs) once the window is up
    QTimer::singleShot(0, this, [this] { shown(); });
}

void TCaptura::shown() {
    try {
        model_.onShow();
    } catch (const std::exception& e) {
        ui::application().HandleException(e);
    }
    fillCampos();
    DBGrid1->setFocus();
}

void TCaptura::fillCampos() {
    CmbCampos->setItemsAndCodigos(model_.camposTextos(), model_.camposCodigos());
    CmbCampos->setCurrentIndex(model_.campo());
    edtBusqueda->clear();
    edtValor->clear();
}

void TCaptura::busquedaEdited(const QString& text) {
    if (!model_.search(text)) {
        edtBusqueda->setText(model_.Cadena);
        edtValor->clear();
    }
}

void TCaptura::porValor() {
    model_.Cadena = edtBusqueda->text();
    edtBusqueda->setText(edtValor->text());
    busquedaEdited(edtBusqueda->text());
}

void TCaptura::aceptar() {
    try {
        model_.Aceptar();
    } catch (const std::exception& e) {
        ui::application().HandleException(e);
        return;
    }
    accept();
}

void TCaptura::dobleClick() {
    try {
        if (model_.dobleClick()) reject();
    } catch (const std::exception& e) {
        ui::application().HandleException(e);
    }
}

void TCaptura::updateAccept() {
    BtnAceptar->setEnabled(model_.canAccept());
}

void instalarListaDeValores() {
    Captura().setQbePresenter(
        [](qbe::QbeDialogModel& m) { return qbe::presentTVQBE(m, QApplication::activeWindow()); });
    Captura().setPresenter([](CapturaModel& m) {
        TCaptura dlg(m, QApplication::activeWindow());
        return dlg.exec() == QDialog::Accepted;
    });
}

}  // namespace veltra::controls
