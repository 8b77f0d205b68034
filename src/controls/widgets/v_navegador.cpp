#include "controls/widgets/v_navegador.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace veltra::controls {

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
