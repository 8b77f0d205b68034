#include "controls/widgets/tveltra_dbgrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QToolButton>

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

TVNavegador::TVNavegador(QWidget* AOwner) : QWidget(AOwner), follow_(new DataSetTableModel(this)) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    auto make = [this, l](Qt::ArrowType arrow, const QString& tip, bool bar, bool barAfter) {
        auto* b = new QToolButton(this);
        b->setFixedSize(28, 22);
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::NoFocus);
        b->setArrowType(arrow);
        if (bar || barAfter) {
            // first and last: the arrow against a bar, drawn as text
            b->setArrowType(Qt::NoArrow);
            b->setText(bar ? QStringLiteral("|◀") : QStringLiteral("▶|"));
        }
        l->addWidget(b);
        return b;
    };
    nbFirst = make(Qt::LeftArrow, QStringLiteral("Primero"), true, false);
    nbPrior = make(Qt::LeftArrow, QStringLiteral("Anterior"), false, false);
    nbNext = make(Qt::RightArrow, QStringLiteral("Siguiente"), false, false);
    nbLast = make(Qt::RightArrow, QStringLiteral("Último"), false, true);
    l->addStretch();
    auto ds = [this] { return follow_->dataSet(); };
    connect(nbFirst, &QToolButton::clicked, this, [ds] {
        if (ds()) ds()->First();
    });
    connect(nbPrior, &QToolButton::clicked, this, [ds] {
        if (ds()) ds()->Prior();
    });
    connect(nbNext, &QToolButton::clicked, this, [ds] {
        if (ds()) ds()->Next();
    });
    connect(nbLast, &QToolButton::clicked, this, [ds] {
        if (ds()) ds()->Last();
    });
    connect(follow_, &DataSetTableModel::currentRowChanged, this, [this] { updateButtons(); });
    connect(follow_, &DataSetTableModel::modelReset, this, [this] { updateButtons(); });
    updateButtons();
}

void TVNavegador::setDataSource(data::DataSource* ds) {
    follow_->setDataSource(ds);
}

void TVNavegador::updateButtons() {
    const int row = follow_->currentRow();
    const int n = follow_->rowCount();
    nbFirst->setEnabled(row > 0);
    nbPrior->setEnabled(row > 0);
    nbNext->setEnabled(row >= 0 && row < n - 1);
    nbLast->setEnabled(row >= 0 && row < n - 1);
}

}  // namespace veltra::controls
