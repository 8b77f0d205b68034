#include "forms/export_registry.h"

#include "platform/data/client_dataset.h"

namespace veltra::forms {

void TVDatasetToExportItem::setDataSet(data::ClientDataSet* ds) {
    FDataSet = ds;
    FSQLInicial = ds ? ds->CommandText().trimmed() : QString();
}

int TVDatasetToExportList::Add(data::ClientDataSet* aDataset, const QString& aTitulo,
                               TNotifyEvent aOnBeforeExport) {
    const int existing = IndexOf(aDataset);
    if (existing >= 0) return existing;
    auto item = std::make_shared<TVDatasetToExportItem>();
    item->setTitulo(aTitulo);
    item->setDataSet(aDataset);
    item->setOnBeforeExport(std::move(aOnBeforeExport));
    items_.append(item);
    return int(items_.size()) - 1;
}

int TVDatasetToExportList::IndexOf(const data::ClientDataSet* aDataset) const {
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i]->DataSet() == aDataset) return i;
    return -1;
}

void TVDatasetToExportList::Remove(const data::ClientDataSet* aDataset) {
    const int i = IndexOf(aDataset);
    if (i >= 0) items_.removeAt(i);
}

QStringList TVDatasetToExportList::Titulos(const QStringList& PorDefecto) const {
    QStringList out;
    for (const QString& t : PorDefecto)
        if (!t.trimmed().isEmpty()) out << t.trimmed();
    for (const auto& item : items_) out << item->Titulo();
    return out;
}

namespace {
std::unique_ptr<TVDatasetToExportList>& registry() {
    static std::unique_ptr<TVDatasetToExportList> r;
    return r;
}
}  // namespace

TVDatasetToExportList* gExportarConDetalle() {
    return registry().get();
}

void ExportarConDetalle_Agregar(data::ClientDataSet* aDataSet, const QString& aTitulo,
                                TNotifyEvent aOnBeforeExport) {
    if (!registry()) registry() = std::make_unique<TVDatasetToExportList>();
    registry()->Add(aDataSet, aTitulo, std::move(aOnBeforeExport));
}

void ExportarConDetalle_Eliminar(data::ClientDataSet* aDataSet) {
    if (registry()) registry()->Remove(aDataSet);
}

}  // namespace veltra::forms
