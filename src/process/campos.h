// TCampos: the key-range partitioner of a process run. Given the dataset copy in its index order,
// the key fields and the nominal records per worker, GetNextMaxMin computes the next worker's
// record range and moves its end forward over the records that share the boundary record's key
// values, so that siblings (the contracts of one employee, say) go to the same worker. Called for
// worker 1, 2, ... in turn; ranges are contiguous, never overlap and end at the record count.
// Threading: main thread only; it moves the dataset copy's cursor, which no worker reads.
#pragma once

#include "platform/variant.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace veltra::data {
class ClientDataSet;
}
namespace veltra::diagnostics {
class TmvDevLog;
}

namespace veltra::process {

class TCampos : public QObject {
  public:
    explicit TCampos(QObject* AOwner = nullptr);

    // The key fields as ";"-joined text; assigning splits it (";" the only delimiter) and resets
    // the reference values to one Unassigned element per field.
    QString CamposLlave() const;
    TCampos& setCamposLlave(const QString& pCampos);
    data::ClientDataSet* Dataset() const { return FDataset; }
    TCampos& setDataset(data::ClientDataSet* pDataset);  // not owned
    int RegistrosPorHilo() const { return FRegistrosPorHilo; }
    TCampos& setRegistrosPorHilo(int v);
    int Maximo() const { return FMaximo; }
    TCampos& setMaximo(int v);
    int Minimo() const { return FMinimo; }
    TCampos& setMinimo(int v);
    int ThreadId() const { return FThreadId; }
    TCampos& setThreadId(int v);
    int NumHilos() const { return FNumHilos; }
    TCampos& setNumHilos(int v);
    diagnostics::TmvDevLog* mvDevLog() const { return FmvDevLog; }
    TCampos& setMvDevLog(diagnostics::TmvDevLog* pLog);  // not owned
    const Variant& ArrayCampos() const { return FArrayCampos; }

    // Remembers the current record's key values (Null for a field the dataset lacks).
    void AsignarValoresCampos();
    // Whether the current record holds the remembered values in every key field the dataset has;
    // false without key fields.
    bool SonHermanos() const;
    // The range of worker ThreadId: from the previous Maximo + 1 to the previous Maximo plus
    // RegistrosPorHilo (the record count for the last worker or when that passes it), extended over
    // the boundary record's siblings. Does nothing on a closed or empty dataset.
    void GetNextMaxMin();

  private:
    // FArrayCampos holds one value per name of FCamposLlave, in the same order.
    Variant FArrayCampos;
    data::ClientDataSet* FDataset = nullptr;
    QStringList FCamposLlave;
    int FMaximo = 0;
    int FMinimo = 0;
    int FRegistrosPorHilo = 0;
    int FThreadId = 0;
    int FNumHilos = 0;
    diagnostics::TmvDevLog* FmvDevLog = nullptr;
};

}  // namespace veltra::process
