/*
 * Moves and copies records between client datasets, field by field and matched by name. CopyData
 * walks the whole source and hands each record to CopyCurrentRecord, while getXMLDataFromTo builds
 * a temporary dataset from a range of positions and returns its packet. Both move the source's
 * cursor, so they take a bookmark first and work with display updates off.
 */
#include "process/dataset_helpers.h"

#include "platform/error.h"

#include <QRegularExpression>
#include <QSet>

namespace veltra::process {

using data::ClientDataSet;
using data::Field;
using data::FieldKind;

namespace {

// Blank entries are dropped and the rest trimmed: " A ;;B" gives A and B.
QStringList names(const QString& list) {
    QStringList out;
    for (const QString& n : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty()) out << n.trimmed();
    return out;
}

// Restores display updates however the work ends.
struct ControlsOff {
    ClientDataSet& ds;
    explicit ControlsOff(ClientDataSet& d) : ds(d) { ds.DisableControls(); }
    ~ControlsOff() { ds.EnableControls(); }
};

}  // namespace

ClientDataSet& xFirst(ClientDataSet& ds) {
    ds.First();
    return ds;
}

ClientDataSet& xNext(ClientDataSet& ds) {
    ds.Next();
    return ds;
}

void GotoRecNo(ClientDataSet& ds, int n) {
    if (n > 0) ds.MoveBy(n - ds.RecNo());
}

Variant CopyRecord(const ClientDataSet& ds, const QString& pListaCampos, Variant& pVector) {
    VariantArray values;
    if (ds.Active() && !ds.IsEmpty()) {
        QStringList list = names(pListaCampos);
        if (list.isEmpty()) list = ds.FieldNames();
        for (const QString& n : list) {
            const Field* f = ds.FindField(n);
            values.push_back(f ? f->Value() : Variant::null());
        }
    }
    // The same array goes to pVector and to the caller; a closed or empty dataset overwrites
    // pVector with an empty array.
    pVector = Variant(values);
    return pVector;
}

QString getCamposQueNoExisten(const ClientDataSet& ds, const QString& pListaCampos) {
    if (!ds.Active() || ds.IsEmpty()) return QString();
    QStringList missing;
    for (const QString& n : names(pListaCampos))
        if (!ds.FindField(n)) missing << n;
    return missing.join(QLatin1Char(';'));
}

void CopyCurrentRecord(ClientDataSet& target, const ClientDataSet& DataSet, const QString& IgnoreFieldNames) {
    // A record already being edited or inserted is kept, which is how CopyData's freshly appended
    // record gets filled.
    if (target.State() != data::dsEdit && target.State() != data::dsInsert) {
        if (target.IsEmpty())
            target.Append();
        else
            target.Edit();
    }
    // Unlike the other lists here, this one accepts commas as well as semicolons. Names are
    // upper-cased on both sides, so case does not matter.
    QSet<QString> ignored;
    for (const QString& n :
         IgnoreFieldNames.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
        ignored.insert(n.trimmed().toUpper());
    for (int i = 0; i < target.FieldCount(); ++i) {
        Field& f = target.Fields(i);
        if (f.Kind() != FieldKind::Data || ignored.contains(f.FieldName().trimmed().toUpper())) continue;
        const Field* from = DataSet.FindField(f.FieldName());
        if (!from) continue;
        if (f.DataType() == data::FieldType::Blob) {
            try {
                f.setAsBytes(from->AsBytes());
            } catch (const Error&) {
                // a binary value that cannot be copied is left as it was
            }
            continue;
        }
        const Variant v = from->Value();
        // Only a changed value is assigned. The test involves no conversion, so an Integer 5 still
        // replaces a Double 5.
        if (!v.identical(f.Value())) f.setValue(v);
    }
}

void CopyData(ClientDataSet& target, ClientDataSet& DataSet, const QString& IgnoreFieldNames) {
    // Drops a pending edit of the target before records are appended.
    target.Cancel();
    const data::TBookmark where = DataSet.GetBookmark();
    {
        ControlsOff offTarget(target);
        ControlsOff offSource(DataSet);
        for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
            target.Append();
            CopyCurrentRecord(target, DataSet, IgnoreFieldNames);
            target.Post();
        }
        target.First();
        // Done inside the block, so that display updates resume only when both cursors are in
        // their final place.
        if (DataSet.BookmarkValid(where)) DataSet.GotoBookmark(where);
    }
}

QString getXMLDataFromTo(ClientDataSet& ds, int first, int last) {
    try {
        if (!ds.Active()) return QString();
        ClientDataSet copy;
        QList<int> columns;
        for (int i = 0; i < ds.FieldCount(); ++i) {
            const Field& f = ds.Fields(i);
            if (f.Kind() != FieldKind::Data) continue;
            data::FieldDef def = f.Def();
            def.Required = false;  // the copy holds what the source holds, Nulls included
            def.ReadOnly = false;
            copy.GetFieldDefs().Add(def);
            // A read-only source field gets a column in the copy, but its values are not carried
            // over.
            if (!f.ReadOnly()) columns << i;
        }
        copy.CreateDataSet();
        const data::TBookmark where = ds.GetBookmark();
        // Declared outside the inner try, so the cursor is put back before display updates resume,
        // on success and on error alike.
        ControlsOff off(ds);
        try {
            // GotoRecNo ignores positions below 1, so a smaller first is raised to record 1.
            GotoRecNo(ds, std::max(first, 1));
            while (!ds.Eof() && ds.RecNo() >= first && ds.RecNo() <= last) {
                copy.Append();
                for (int i : columns)
                    copy.FieldByName(ds.Fields(i).FieldName()).setValue(ds.Fields(i).Value());
                copy.Post();
                const int before = ds.RecNo();
                ds.Next();
                // Ends the loop when Next no longer advances; otherwise the same record could be
                // appended again.
                if (ds.RecNo() == before) break;
            }
        } catch (...) {
            if (ds.BookmarkValid(where)) ds.GotoBookmark(where);
            throw;
        }
        if (ds.BookmarkValid(where)) ds.GotoBookmark(where);
        return copy.XMLData();
    } catch (const Error&) {
        // An Error from any step above, including the rethrown one, becomes empty text; other
        // exceptions pass through.
        return QString();
    }
}

}  // namespace veltra::process
