#include "forms/widgets/control_slots.h"

#include "platform/data/client_dataset.h"
#include "platform/data/field.h"
#include "platform/ui/dialogs.h"
#include "qbe/qbe_dialog_model.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace veltra::forms {

namespace {

QDialogButtonBox* botones(QDialog& dlg) {
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    b->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
    b->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    QObject::connect(b, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    return b;
}

// A table that accepts its dialog with Enter instead of moving down a row.
class ListaTabla : public QTableWidget {
  public:
    using QTableWidget::QTableWidget;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && state() != EditingState) {
            if (auto* d = qobject_cast<QDialog*>(window())) d->accept();
            return;
        }
        QTableWidget::keyPressEvent(e);
    }
};

}  // namespace

std::optional<dt::TDateTime> elegirFecha(QWidget* owner, dt::TDateTime fecha) {
    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("TVeltraDate"));
    dlg.setWindowTitle(QStringLiteral("Fecha"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* cal = new QCalendarWidget(&dlg);
    cal->setObjectName(QStringLiteral("Calendario"));
    cal->setGridVisible(true);
    cal->setSelectedDate(dt::toQDate(fecha));
    layout->addWidget(cal);
    layout->addWidget(botones(dlg));
    QObject::connect(cal, &QCalendarWidget::activated, &dlg, &QDialog::accept);
    cal->setFocus();
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dt::fromQDate(cal->selectedDate());
}

bool elegirDeLista(QWidget* owner, data::IProvider& provider, const QString& sql, const QString& title,
                   const QStringList& columnTitles, QString& valor) {
    data::ClientDataSet ds;
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    ds.setRemoteServer(&provider);
    ds.setCommandText(sql);
    ds.Open();
    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("TCaptura"));
    dlg.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dlg);
    auto* grid = new ListaTabla(ds.RecordCount(), ds.FieldCount(), &dlg);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    QStringList headers;
    for (int c = 0; c < ds.FieldCount(); ++c) headers << columnTitles.value(c, ds.Fields(c).FieldName());
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    int row = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++row)
        for (int c = 0; c < ds.FieldCount(); ++c)
            grid->setItem(row, c, new QTableWidgetItem(ds.Fields(c).AsString().trimmed()));
    grid->horizontalHeader()->setStretchLastSection(true);
    if (grid->rowCount() > 0) grid->selectRow(0);
    layout->addWidget(grid);
    layout->addWidget(botones(dlg));
    QObject::connect(grid, &QTableWidget::cellDoubleClicked, &dlg, &QDialog::accept);
    dlg.resize(420, 300);
    grid->setFocus();
    if (dlg.exec() != QDialog::Accepted || grid->currentRow() < 0) return false;
    valor = grid->item(grid->currentRow(), 0)->text();
    return true;
}

bool dialogoCriterios(QWidget* owner, qbe::QbeDialogModel& model) {
    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("TVQBE"));
    dlg.setWindowTitle(QStringLiteral("Selección y ordenamientos"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* grid = new QTableWidget(int(model.rows().size()), 2, &dlg);
    grid->setObjectName(QStringLiteral("GrdQbe"));
    grid->setHorizontalHeaderLabels({QStringLiteral("DESCRIPCION"), QStringLiteral("EXPRESION QBE")});
    grid->verticalHeader()->hide();
    for (int i = 0; i < model.rows().size(); ++i) {
        auto* label = new QTableWidgetItem(model.rows()[i].descripcion);
        label->setFlags(label->flags() & ~Qt::ItemIsEditable);
        grid->setItem(i, 0, label);
        grid->setItem(i, 1, new QTableWidgetItem(model.rows()[i].expresion));
    }
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setCurrentCell(0, 1);
    layout->addWidget(grid);
    layout->addWidget(botones(dlg));
    dlg.resize(460, 420);
    grid->setFocus();
    for (;;) {
        if (dlg.exec() != QDialog::Accepted) return false;
        // A cell left with Enter hands its text to the grid on the next turn of the event loop.
        QCoreApplication::sendPostedEvents();
        for (int i = 0; i < model.rows().size(); ++i) model.rows()[i].expresion = grid->item(i, 1)->text();
        if (model.accept(ui::dialogs())) return true;
    }
}

}  // namespace veltra::forms
