// SQuery: the direct database query of the server-side tiers, on db::. It carries the suite's
// published settings (stored only) and runs its SQL on a connection it is given (not owned):
// Open() for rows, ExecSQL() for changes, with named parameters (":NAME").
// Used on the thread that owns the connection.
#pragma once

#include "platform/db/connection.h"

#include <QStringList>

namespace veltra {

class SQuery {
  public:
    explicit SQuery(db::Connection* connection = nullptr) : connection_(connection) {}

    SQuery& setConnection(db::Connection* c) {
        connection_ = c;
        return *this;
    }
    QStringList& SQL() { return sql_; }
    SQuery& setSQL(const QString& text);
    SQuery& ParamByName(const QString& name, const Variant& value,
                        data::FieldType type = data::FieldType::String);
    SQuery& clearParams() {
        params_.clear();
        return *this;
    }

    // Raise veltra::Error with the database's message; without a connection too.
    const data::Packet& Open();
    qint64 ExecSQL();
    void Close() { result_ = data::Packet(); }
    const data::Packet& result() const { return result_; }

    // Published settings, stored only.
    QString SMainTable, Criteria, SortCriteria, SProgramName, SUser, OriginalSQL, SIPcliente, SMaquinaCliente;
    QString SHostNameLog, SDataBaseLog, SUserDataBaseLog, SPasswordDataBaseLog;
    int Company = 0;
    bool DebugMode = false, SLogSQL = false, SFiltrarUsuarioLog = false, SFiltrarProgramaLog = false;
    int STiempoLog = 0;
    void SetSMainTable(const QString& v) { SMainTable = v; }

  private:
    db::Connection& connection();

    db::Connection* connection_;
    QStringList sql_;
    db::Params params_;
    data::Packet result_;
};

}  // namespace veltra
