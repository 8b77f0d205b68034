// Helpers on client datasets that the process framework shares: chaining moves, going to a
// record number, copying a record's values into an array or into another dataset, and the XML
// packet of a range of records (what a process worker sends). None of them owns a dataset.
// Threading: the datasets' thread.
#pragma once

#include "platform/data/client_dataset.h"
#include "platform/variant.h"

#include <QString>

namespace veltra::process {

data::ClientDataSet& xFirst(data::ClientDataSet& ds);
data::ClientDataSet& xNext(data::ClientDataSet& ds);
// For n > 0, moves by n minus the current 1-based position.
void GotoRecNo(data::ClientDataSet& ds, int n);
// The current record's values of the ";"-separated fields (every field when the list is empty),
// Null for a field the dataset lacks; an empty array when it is closed or has no record.
Variant CopyRecord(const data::ClientDataSet& ds, const QString& pListaCampos, Variant& pVector);
// The listed fields that the dataset lacks, joined by ";" (empty when closed or empty).
QString getCamposQueNoExisten(const data::ClientDataSet& ds, const QString& pListaCampos);
// Copies the source's current record into the target's current record (editing it, or appending
// one when it has none), except the ignored fields; the record is not posted.
void CopyCurrentRecord(data::ClientDataSet& target, const data::ClientDataSet& DataSet,
                       const QString& IgnoreFieldNames);
// Appends every record of the source to the target and posts each.
void CopyData(data::ClientDataSet& target, data::ClientDataSet& DataSet, const QString& IgnoreFieldNames);
// The XML packet of the records at 1-based positions first..last; empty text on any failure.
QString getXMLDataFromTo(data::ClientDataSet& ds, int first, int last);

}  // namespace veltra::process
