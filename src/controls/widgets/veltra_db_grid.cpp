#include "controls/widgets/veltra_db_grid.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace veltra::controls {

TVeltraDBgrid::TVeltraDBgrid(QWidget* AOwner) : QTableView(AOwner), model_(new DataSetTableModel(this)) {
    setModel(model_);
    setAlternatingRowColors(true);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, p.color(QPalette::ToolTipBase));
    setPalette(p);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(14);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    connect(model_, &DataSetTableModel::modelReset, this, [this] { fitColumns(); });
    connect(model_, &DataSetTableModel::currentRowChanged, this, [this](int row) {
        if (row < 0) return;
        const QModelIndex i = model_->index(row, std::max(0, currentIndex().column()));
        if (i != currentIndex()) setCurrentIndex(i);
        scrollTo(i);
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) { model_->setCurrentRow(now.row()); });
}

void TVeltraDBgrid::setDataSource(data::DataSource* ds) {
    model_->setDataSource(ds);
}

void TVeltraDBgrid::fitColumns() {
    // the model is replaced on every reset: the selection model stays, so reconnecting is not needed
    resizeColumnsToContents();
    for (int c = 0; c < model_->columnCount(); ++c)
        setColumnWidth(c, std::clamp(columnWidth(c) + 12, 60, 360));
    const int row = model_->currentRow();
    if (row >= 0) setCurrentIndex(model_->index(row, 0));
}

}  // namespace veltra::controls
