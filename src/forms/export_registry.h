// The registry of datasets that can be exported with their details: each item keeps the dataset
// (not owned), its trimmed title, its trimmed command text at the time it was registered and an
// event called before the export. gExportarConDetalle is the module's registry, created at the
// first registration; the exporter that reads it lies in other modules of the suite.
// Main thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QObject;

namespace veltra::data {
class ClientDataSet;
}

namespace veltra::forms {

using TNotifyEvent = std::function<void(QObject* Sender)>;

class TVDatasetToExportItem {
  public:
    const QString& Titulo() const { return FTitulo; }
    void setTitulo(const QString& v) { FTitulo = v.trimmed(); }
    const QString& SQLInicial() const { return FSQLInicial; }
    data::ClientDataSet* DataSet() const { return FDataSet; }
    // Also records the dataset's trimmed command text as SQLInicial.
    void setDataSet(data::ClientDataSet* ds);
    const TNotifyEvent& OnBeforeExport() const { return FOnBeforeExport; }
    void setOnBeforeExport(TNotifyEvent e) { FOnBeforeExport = std::move(e); }

  private:
    QString FTitulo;
    QString FSQLInicial;
    data::ClientDataSet* FDataSet = nullptr;
    TNotifyEvent FOnBeforeExport;
};

class TVDatasetToExportList {
  public:
    // Nothing for a dataset already registered (its index is answered); else the new index.
    int Add(data::ClientDataSet* aDataset, const QString& aTitulo, TNotifyEvent aOnBeforeExport = {});
    int IndexOf(const data::ClientDataSet* aDataset) const;
    void Remove(const data::ClientDataSet* aDataset);
    // The trimmed non-blank defaults, then the titles of the items in order.
    QStringList Titulos(const QStringList& PorDefecto) const;
    int Count() const { return int(items_.size()); }
    const TVDatasetToExportItem& Item(int i) const { return *items_[i]; }

  private:
    QList<std::shared_ptr<TVDatasetToExportItem>> items_;
};

TVDatasetToExportList* gExportarConDetalle();
void ExportarConDetalle_Agregar(data::ClientDataSet* aDataSet, const QString& aTitulo,
                                TNotifyEvent aOnBeforeExport = {});
void ExportarConDetalle_Eliminar(data::ClientDataSet* aDataSet);

}  // namespace veltra::forms
