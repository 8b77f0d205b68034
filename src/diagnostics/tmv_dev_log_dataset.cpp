// The developer log's dumps of data access objects: query parameters and the current record.
#include "diagnostics/tmv_dev_log.h"

#include "platform/data/client_dataset.h"
#include "platform/data/params.h"

namespace veltra::diagnostics {

TmvDevLog& TmvDevLog::PrintParams(const data::Params* pParams) {
    if (!pParams) return *this;
    Add(QStringLiteral("TParams:"));
    const QString d = getCarcaterProfundidad();
    for (int i = 0; i < pParams->Count(); ++i) {
        const data::Param& p = (*pParams)[i];
        Add(d + p.Name() + QLatin1Char(' ') + p.Value().toString());
    }
    return *this;
}

TmvDevLog& TmvDevLog::PrintCurrentRecord(const data::ClientDataSet* pDataset) {
    if (!pDataset || !pDataset->Active() || pDataset->IsEmpty())
        return Add(QStringLiteral(" < DataSet sin registros >"));
    for (int i = 0; i < pDataset->FieldCount(); ++i) {
        const data::Field& f = pDataset->Fields(i);
        Add(f.FieldName(), f.Value());
    }
    return *this;
}

}  // namespace veltra::diagnostics
