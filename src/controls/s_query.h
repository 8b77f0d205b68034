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

    // The values bound so far, in the order they were first given.
    const db::Params& Params() const { return params_; }
    // The bound value of a parameter; Unassigned when it has none.
    Variant ParamValue(const QString& name) const;

    // Raise veltra::Error with the database's message; without a connection too.
    const data::Packet& Open();
    qint64 ExecSQL();
    void Close() {
        result_ = data::Packet();
        active_ = false;
    }
    // Open answered and Close has not been called since.
    bool Active() const { return active_; }
    const data::Packet& result() const { return result_; }

    // The component's name, which messages about the query carry.
    QString Name;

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
    bool active_ = false;
};

}  // namespace veltra
