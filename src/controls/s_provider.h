// SProvider: the dataset provider of the server-side tiers with the suite's published settings
// (stored only). Its audit hook GenerarAuditoria does nothing in this module.
// A plain object; used on one thread.
#pragma once

#include "platform/data/packet.h"

#include <QString>

namespace veltra {

class SProvider {
  public:
    bool SAuditoria = false;
    QString SProgramName, SIPcliente, SMaquinaCliente, SHostNameLog, SDataBaseLog, SUserDataBaseLog,
        SPasswordDataBaseLog;

    void GenerarAuditoria(const data::Packet& DeltaDS, data::RowStatus UpdateKind) {
        (void)DeltaDS;
        (void)UpdateKind;
    }
};

}  // namespace veltra
