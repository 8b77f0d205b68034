/*
 * Builds a read-only table of program flags in one constructor. One query on the caller's scratch
 * dataset fills a hash from flag code to description and value; the table is then filled from the
 * caller's flag list, looking each code up in that hash. The window width is computed last, from
 * the measured columns.
 */
#include "forms/widgets/dlg_digi_flags.h"

#include "platform/data/client_dataset.h"
#include "platform/data/field.h"
#include "platform/data/params.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace veltra::forms {

DlgDigiFlags::DlgDigiFlags(const QStringList& flags, data::ClientDataSet* scratch, const QString& programa,
                           QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("DlgDigiFlags"));
    setWindowTitle(QStringLiteral("Digi Flags - ") + programa);
    QHash<QString, QPair<QString, QString>> descripciones;
    if (scratch) {
        try {
            // The dataset is shared, so whatever it last held is closed and its parameters dropped
            // before the new command text goes in.
            scratch->Close();
            scratch->GetParams().Clear();
            scratch->setCommandText(
                QStringLiteral("SELECT COD_VARI, DES_VARI, VAL_VARI FROM GN_DDIGI WHERE "
                               "UPPER(LTRIM(RTRIM(COD_PROG))) = :P_COD_PROG"));
            // The value is trimmed and upper-cased to match what the SQL does to COD_PROG: " abc1
            // " is sought as "ABC1".
            scratch->GetParams()
                .CreateParam(data::FieldType::String, QStringLiteral("P_COD_PROG"))
                .setValue(Variant(programa.trimmed().toUpper()));
            scratch->Open();
            // insert() replaces an existing key, so if two rows give the same code the later one
            // wins.
            for (scratch->First(); !scratch->Eof(); scratch->Next())
                descripciones.insert(
                    scratch->FieldByName(QStringLiteral("COD_VARI")).AsString().trimmed().toUpper(),
                    qMakePair(scratch->FieldByName(QStringLiteral("DES_VARI")).AsString().trimmed(),
                              scratch->FieldByName(QStringLiteral("VAL_VARI")).AsString().trimmed()));
        } catch (...) {
            // the codes alone still say which flags exist
        }
        scratch->Close();
    }
    auto* layout = new QVBoxLayout(this);
    auto* table = new QTableWidget(int(flags.size()), 3, this);
    table->setObjectName(QStringLiteral("GrdFlags"));
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Código"), QStringLiteral("Descripción"), QStringLiteral("Valor")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The flag list decides the rows and their order. A flag with no entry in the hash gets an
    // empty pair, hence blank description and value cells.
    for (int i = 0; i < flags.size(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(flags[i]));
        table->setItem(i, 1, new QTableWidgetItem(descripciones.value(flags[i]).first));
        table->setItem(i, 2, new QTableWidgetItem(descripciones.value(flags[i]).second));
    }
    // the description takes the room; the code and the value are as wide as they need
    QHeaderView* h = table->horizontalHeader();
    h->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    h->setSectionResizeMode(1, QHeaderView::Stretch);
    h->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    table->setWordWrap(false);
    // Measured after the items are in, because the width below is summed from these columns.
    table->resizeColumnsToContents();
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Cerrar"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // wide enough for every description whole
    int ancho = table->frameWidth() * 2 + 24;
    for (int c = 0; c < table->columnCount(); ++c)
        ancho += std::max(table->columnWidth(c), h->sectionSizeHint(c));
    // The width stays within 520 to 900: a sum of 438 opens at 520, and 1118 opens at 900.
    resize(std::clamp(ancho + layout->contentsMargins().left() + layout->contentsMargins().right(), 520, 900),
           260);
}

}  // namespace veltra::forms
