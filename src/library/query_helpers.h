// Helpers behind the query members of TDtmGnLibre: the owner interface BuscarDataset searches,
// the order-list check of VerOrden, the clause cuts of SentenciaWhere and the rewrite of a
// statement's ORDER BY clause. Pure functions over texts, safe on any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace veltra::data {
class ClientDataSet;
}

namespace veltra::library {

// A form or data module as BuscarDataset sees it: a component whose QObject name is its component
// name and that owns datasets by name. Implemented by the module's owners of datasets.
class TDatasetOwner {
  public:
    virtual ~TDatasetOwner() = default;
    // nullptr when it owns no dataset of that name.
    virtual data::ClientDataSet* FindDataset(const QString& name) const = 0;
};

namespace query {

// The columns an order list names (a qualified "t.col" names "col"), or nothing when the list is
// not a comma-separated list of names each optionally followed by ASC or DESC. An empty or blank
// list names no column.
std::optional<QStringList> orderColumns(const QString& orderList);
// The first of `wanted` that `columns` lacks (without regard to case); empty when none.
QString missingColumn(const QStringList& wanted, const QStringList& columns);
// The statement without its ORDER BY clause, and with " ORDER BY <list>" as a line of its own when
// the trimmed list is not empty.
QStringList withOrder(const QString& statement, const QString& orderList);
// The WHERE clause of a statement as SentenciaWhere cuts it.
QString whereClause(const QString& statement);
// "La lista de orden \"...\" no es una lista de columnas de la consulta <name>"
QString orderRefusedText(const QString& orderList, const QString& queryName);

}  // namespace query
}  // namespace veltra::library
