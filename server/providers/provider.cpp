#include "server/providers/provider.h"

#include "platform/db/thread_connections.h"
#include "platform/error.h"
#include "server/http/freed_memory.h"

#include <QRegularExpression>

namespace veltra::server {

using data::RowStatus;

namespace {

bool isIdentifier(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

// The table's own column names, as the database spells them: delta field names are checked
// against them, so that nothing from the client but values reaches the statement.
QStringList tableColumns(db::Connection& c, const QString& table) {
    QStringList out;
    for (const data::PacketField& f :
         c.select(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table)).fields)
        out << f.name;
    return out;
}

QString columnOf(const QStringList& columns, const QString& field) {
    for (const QString& c : columns)
        if (c.compare(field, Qt::CaseInsensitive) == 0) return c;
    return QString();
}

QString paramName(int i) {
    return QStringLiteral("P%1").arg(i);
}

}  // namespace

Provider& Provider::setStatement(const QString& sql) {
    statement_ = sql;
    return *this;
}

Provider& Provider::setMainTable(const QString& table, const QStringList& keyFields) {
    if (!isIdentifier(table)) throw Error(QStringLiteral("Nombre de tabla no válido: %1").arg(table));
    mainTable_ = table;
    keyFields_ = keyFields;
    return *this;
}

bool ProviderCall::mayWrite(data::RowStatus kind) const {
    if (user.isEmpty() || userType == QLatin1String("D")) return true;
    if (userType == QLatin1String("A")) return false;
    const int letter = kind == RowStatus::Modified ? 0 : kind == RowStatus::Inserted ? 1 : 2;
    return permissions.mid(letter, 1) == QLatin1String("S");
}

Provider& Provider::setWriteCheck(
    std::function<void(db::Connection&, const ProviderCall&, const WriteRow&)> check) {
    writeCheck_ = std::move(check);
    return *this;
}

Provider& Provider::setBeforeWrite(std::function<void(const ProviderCall&, RowChange&)> hook) {
    beforeWrite_ = std::move(hook);
    return *this;
}

data::Packet Provider::getRecords(const ProviderCall& call, const QString& commandText,
                                  const db::Params& params) const {
    const QString sql = statement_.isEmpty() ? commandText : statement_;
    if (sql.trimmed().isEmpty())
        throw Error(QStringLiteral("El proveedor \"%1\" no tiene sentencia que ejecutar").arg(name_));
    db::Connection& c = db::threadConnection(call.readerUrl.isEmpty() ? call.databaseUrl : call.readerUrl,
                                             db::Access::ReadOnly, call.deniedColumns);
    data::Packet packet;
    try {
        packet = c.select(sql, params, call.limits);
    } catch (const db::LimitError& e) {
        if (e.kind() == db::LimitError::Kind::Rows)
            throw Error(QStringLiteral("La consulta del proveedor \"%1\" devolvió más de %2 filas, el límite "
                                       "de filas del servidor; acote la consulta")
                            .arg(name_)
                            .arg(call.limits.maxRows));
        if (e.kind() == db::LimitError::Kind::Time)
            throw Error(
                QStringLiteral("La consulta del proveedor \"%1\" superó el tiempo límite del servidor "
                               "(%2 segundos); acote la consulta")
                    .arg(name_)
                    .arg(double(call.limits.timeoutMs) / 1000.0));
        if (e.kind() == db::LimitError::Kind::Memory) {
            giveBackFreedMemory();
            throw Error(
                QStringLiteral("La consulta del proveedor \"%1\" superó %2 MB de memoria, el límite de "
                               "una consulta del servidor; acote la consulta")
                    .arg(name_)
                    .arg(call.limits.maxGrowthBytes / (1024 * 1024)));
        }
        if (e.kind() == db::LimitError::Kind::Bytes) {
            giveBackFreedMemory();  // the rows read up to the bound
            throw Error(
                QStringLiteral("La respuesta de la consulta del proveedor \"%1\" superó %2 MB, el límite "
                               "de una respuesta del servidor; acote la consulta")
                    .arg(name_)
                    .arg(call.limits.maxBytes / (1024 * 1024)));
        }
        throw;
    }
    // PostgreSQL folds unquoted names to lower case; clients see the same names on every engine.
    for (data::PacketField& f : packet.fields) f.name = f.name.toUpper();
    return packet;
}

void Provider::applyRow(db::Connection& c, const ProviderCall& call, const data::Packet& delta, int row,
                        const QStringList& columns) const {
    const RowStatus status = delta.rowStatus[row];
    const VariantArray& values = delta.rows[row];
    auto column = [&](int field) {
        const QString name = columnOf(columns, delta.fields[field].name);
        if (name.isEmpty())
            throw Error(QStringLiteral("El campo \"%1\" no pertenece a la tabla %2")
                            .arg(delta.fields[field].name, mainTable_));
        return name;
    };

    db::Params params;
    // The original row's identity: the key fields, or every original value that is not Null.
    auto whereClause = [&](const VariantArray& original) {
        QStringList parts;
        for (int f = 0; f < delta.fields.size(); ++f) {
            const bool key = keyFields_.isEmpty()
                                 ? !original[f].isEmptyOrNull()
                                 : keyFields_.contains(delta.fields[f].name, Qt::CaseInsensitive);
            if (!key) continue;
            if (original[f].isEmptyOrNull()) {
                parts << column(f) + QStringLiteral(" IS NULL");
                continue;
            }
            parts << QStringLiteral("%1 = :%2").arg(column(f), paramName(int(params.size())));
            params << data::ParamValue{paramName(int(params.size())), delta.fields[f].type, original[f]};
        }
        if (parts.isEmpty())
            throw Error(QStringLiteral("No hay con qué identificar el registro en %1").arg(mainTable_));
        return parts.join(QStringLiteral(" AND "));
    };

    if (!call.mayWrite(status))
        throw Error(
            status == RowStatus::Inserted   ? QStringLiteral("El usuario no tiene permiso para insertar")
            : status == RowStatus::Modified ? QStringLiteral("El usuario no tiene permiso para modificar")
                                            : QStringLiteral("El usuario no tiene permiso para eliminar"));
    WriteRow w;
    w.kind = status;
    const VariantArray* before = status == RowStatus::Modified  ? &delta.rows[row - 1]
                                 : status == RowStatus::Deleted ? &values
                                                                : nullptr;
    if (status == RowStatus::Modified && (row == 0 || delta.rowStatus[row - 1] != RowStatus::Original))
        throw Error(QStringLiteral("La modificación no trae los valores originales del registro"));
    for (int f = 0; f < delta.fields.size(); ++f) {
        const QString name = delta.fields[f].name.toUpper();
        if (before) w.original.insert(name, (*before)[f]);
        if (status == RowStatus::Deleted) continue;
        if (!values[f].isUnassigned()) {
            w.current.insert(name, values[f]);
            w.changed << name;
        } else if (before) {
            w.current.insert(name, (*before)[f]);
        }
    }
    if (!call.user.isEmpty() && !columnOf(columns, QStringLiteral("COD_EMPR")).isEmpty()) {
        QList<const QHash<QString, Variant>*> sides;
        if (status != RowStatus::Inserted) sides << &w.original;
        if (status != RowStatus::Deleted) sides << &w.current;
        for (const QHash<QString, Variant>* side : sides) {
            const Variant company = side->value(QStringLiteral("COD_EMPR"));
            bool known = !company.isEmptyOrNull();
            int code = 0;
            try {
                if (known) code = company.toInt();
            } catch (const Error&) {
                known = false;
            }
            if (!known || !call.companies.contains(code))
                throw Error(
                    QStringLiteral("El registro es de una empresa a la que el usuario no tiene acceso"));
        }
    }
    if (writeCheck_ && !call.user.isEmpty()) writeCheck_(c, call, w);

    RowChange change;
    QString sql;
    if (status == RowStatus::Inserted || status == RowStatus::Modified) {
        change.kind = status;
        for (int f = 0; f < delta.fields.size(); ++f)
            if (!values[f].isUnassigned()) change.values << qMakePair(column(f), values[f]);
        if (beforeWrite_) beforeWrite_(call, change);
    } else {
        change.kind = RowStatus::Deleted;
        if (beforeWrite_) beforeWrite_(call, change);
    }
    auto typeOf = [&](const QString& col) {
        const int f = delta.fieldIndex(col);
        return f < 0 ? data::FieldType::String : delta.fields[f].type;
    };
    auto checkedColumn = [&](const QString& col) {
        const QString name = columnOf(columns, col);
        if (name.isEmpty())
            throw Error(QStringLiteral("El campo \"%1\" no pertenece a la tabla %2").arg(col, mainTable_));
        return name;
    };

    if (change.kind == RowStatus::Inserted) {
        QStringList cols, marks;
        for (const auto& [col, v] : change.values) {
            cols << checkedColumn(col);
            marks << QLatin1Char(':') + paramName(int(params.size()));
            params << data::ParamValue{paramName(int(params.size())), typeOf(col), v};
        }
        if (cols.isEmpty()) throw Error(QStringLiteral("El registro nuevo no trae valores"));
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(mainTable_, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    } else if (change.kind == RowStatus::Modified) {
        if (row == 0 || delta.rowStatus[row - 1] != RowStatus::Original)
            throw Error(QStringLiteral("La modificación no trae los valores originales del registro"));
        QStringList sets;
        for (const auto& [col, v] : change.values) {
            sets << QStringLiteral("%1 = :%2").arg(checkedColumn(col), paramName(int(params.size())));
            params << data::ParamValue{paramName(int(params.size())), typeOf(col), v};
        }
        if (sets.isEmpty()) return;  // nothing changed
        const QString where = whereClause(delta.rows[row - 1]);
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(mainTable_, sets.join(QStringLiteral(", ")), where);
    } else {
        sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(mainTable_, whereClause(values));
    }
    if (c.execute(sql, params) == 0)
        throw Error(
            QStringLiteral("No se encontró el registro: fue modificado o eliminado por otro usuario"));
}

data::ApplyResult Provider::applyUpdates(const ProviderCall& call, const data::Packet& delta,
                                         int maxErrors) const {
    if (mainTable_.isEmpty()) throw Error(QStringLiteral("El proveedor \"%1\" no admite cambios").arg(name_));
    if (!delta.isDelta() || delta.rowStatus.size() != delta.rows.size())
        throw Error(QStringLiteral("El proveedor \"%1\" esperaba un paquete de cambios").arg(name_));
    db::Connection& c = db::threadConnection(call.databaseUrl, db::Access::ReadWrite);
    const QStringList columns = tableColumns(c, mainTable_);
    int changed = 0;
    for (const RowStatus s : delta.rowStatus)
        changed += s == RowStatus::Original || s == RowStatus::Unmodified ? 0 : 1;
    if (changed > call.maxChangedRows)
        throw Error(QStringLiteral("El paquete de cambios trae %1 registros; se admiten a lo sumo %2")
                        .arg(changed)
                        .arg(call.maxChangedRows));
    data::ApplyResult result;
    db::Transaction t(c);
    for (int row = 0; row < delta.rows.size(); ++row) {
        const RowStatus s = delta.rowStatus[row];
        if (s == RowStatus::Original || s == RowStatus::Unmodified) continue;
        // A failed row must not spoil the rows before it (PostgreSQL aborts the whole transaction).
        c.execute(QStringLiteral("SAVEPOINT veltra_row"));
        try {
            applyRow(c, call, delta, row, columns);
            c.execute(QStringLiteral("RELEASE SAVEPOINT veltra_row"));
        } catch (const Error& e) {
            c.execute(QStringLiteral("ROLLBACK TO SAVEPOINT veltra_row"));
            c.execute(QStringLiteral("RELEASE SAVEPOINT veltra_row"));
            ++result.errorCount;
            result.failures << data::ApplyFailure{row, e.message()};
            if (maxErrors >= 0 && result.errorCount > maxErrors) return result;  // rolled back by t
        }
    }
    t.commit();
    return result;
}

}  // namespace veltra::server
