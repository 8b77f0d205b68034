/*
 * Exercises the editing life cycle of ClientDataSet: entering edit or insert mode, writing fields,
 * then posting, cancelling or deleting, and what the change log keeps of it. The tests mostly
 * start from an open EmployeeFixture whose records arrive as COD_EMPL 3, 1, 2, 5, 4, with 3
 * current. Field writes need edit or insert mode, and Post turns them into logged changes that can
 * be read through Delta, undone by CancelUpdates or made permanent by MergeChangeLog. The last
 * tests build datasets from definitions and from persistent, calculated and lookup fields.
 */
#include "dataset_fixture.h"
#include "platform/error.h"

#include <gtest/gtest.h>

using namespace veltra;
using namespace veltra::data;
using namespace veltra::data::test;

namespace {

// Records every event of a dataset by name.
struct EventLog {
    QStringList events;
    explicit EventLog(ClientDataSet& c) {
        // Builds a handler that captures this log and its own event name, so one list keeps the
        // order across different events.
        auto on = [this](const char* name) { return [this, name](ClientDataSet&) { events << name; }; };
        c.BeforeEdit = on("BeforeEdit");
        c.AfterEdit = on("AfterEdit");
        c.BeforeInsert = on("BeforeInsert");
        c.AfterInsert = on("AfterInsert");
        c.OnNewRecord = on("OnNewRecord");
        c.BeforePost = on("BeforePost");
        c.AfterPost = on("AfterPost");
        c.BeforeCancel = on("BeforeCancel");
        c.AfterCancel = on("AfterCancel");
        c.BeforeDelete = on("BeforeDelete");
        c.AfterDelete = on("AfterDelete");
        c.BeforeScroll = on("BeforeScroll");
        c.AfterScroll = on("AfterScroll");
    }
};

}  // namespace

TEST(Editing, StatesAndEvents) {
    struct Case {
        const char* name;
        // Runs on a newly opened fixture; state and events below tell what it must leave behind.
        std::function<void(ClientDataSet&)> act;
        TDataSetState state;
        QStringList events;
    } cases[] = {
        {"edit", [](ClientDataSet& c) { c.Edit(); }, dsEdit, {"BeforeEdit", "AfterEdit"}},
        {"edit twice",
         [](ClientDataSet& c) {
             c.Edit();
             // A second Edit in dsEdit does nothing, so the pair of edit events appears once.
             c.Edit();
         },
         dsEdit,
         {"BeforeEdit", "AfterEdit"}},
        {"edit and post",
         [](ClientDataSet& c) {
             c.Edit();
             c.FieldByName("NOM_EMPL").setAsString("X");
             c.Post();
         },
         dsBrowse,
         {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}},
        {"edit and cancel",
         [](ClientDataSet& c) {
             c.Edit();
             c.Cancel();
         },
         dsBrowse,
         {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}},
        {"insert",
         [](ClientDataSet& c) { c.Insert(); },
         dsInsert,
         {"BeforeInsert", "OnNewRecord", "AfterInsert"}},
        {"append and post",
         [](ClientDataSet& c) {
             c.Append();
             // COD_EMPL is a required field, so Post would raise without this value.
             c.FieldByName("COD_EMPL").setAsInteger(9);
             c.Post();
         },
         dsBrowse,
         {"BeforeInsert", "OnNewRecord", "AfterInsert", "BeforePost", "AfterPost"}},
        {"delete",
         [](ClientDataSet& c) { c.Delete(); },
         dsBrowse,
         {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
        {"delete while inserting cancels",
         [](ClientDataSet& c) {
             c.Insert();
             // The inserted record was never stored, so Delete takes the cancel path: no delete or
             // scroll events, and the stored records stay.
             c.Delete();
         },
         dsBrowse,
         {"BeforeInsert", "OnNewRecord", "AfterInsert", "BeforeCancel", "AfterCancel"}},
        {"moving posts a modified record",
         [](ClientDataSet& c) {
             c.Edit();
             // This write is what makes Next post; without it the same move cancels the edit, as
             // the following case shows.
             c.FieldByName("NOM_EMPL").setAsString("X");
             c.Next();
         },
         dsBrowse,
         {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
        {"moving cancels an untouched edit",
         [](ClientDataSet& c) {
             c.Edit();
             // Nothing was written since Edit, so there is nothing to post and Next cancels before
             // it scrolls.
             c.Next();
         },
         dsBrowse,
         {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"}},
    };
    for (const auto& c : cases) {
        // A new fixture for each case keeps edits and position from leaking into the next one.
        EmployeeFixture fx;
        EventLog log(fx.cds);
        c.act(fx.cds);
        EXPECT_EQ(fx.cds.State(), c.state) << c.name;
        EXPECT_EQ(log.events, c.events) << c.name;
    }
}

TEST(Editing, InsertGoesBeforeTheCurrentRecordAndAppendAtTheEnd) {
    EmployeeFixture fx;
    // Moves to COD 1 at position 2, which is where the inserted record has to land.
    fx.cds.Next();
    fx.cds.Insert();
    // A record that is not posted yet has no number.
    EXPECT_EQ(fx.cds.RecNo(), -1);
    fx.cds.FieldByName("COD_EMPL").setAsInteger(7);
    fx.cds.Post();
    // The new record took position 2 and pushed COD 1 to 3.
    EXPECT_EQ(fx.cds.RecNo(), 2);
    fx.cds.Append();
    fx.cds.FieldByName("COD_EMPL").setAsInteger(8);
    fx.cds.Post();
    EXPECT_EQ(column(fx.cds, "COD_EMPL"), QStringList({"3", "7", "1", "2", "5", "4", "8"}));
    // Two inserted records count as two changes; the fields written in them are not counted one by
    // one.
    EXPECT_EQ(fx.cds.ChangeCount(), 2);
}

TEST(Editing, CancelRestoresValuesAndPosition) {
    EmployeeFixture fx;
    fx.cds.Last();
    fx.cds.Edit();
    fx.cds.FieldByName("NOM_EMPL").setAsString("Otro");
    EXPECT_EQ(fx.cds.FieldByName("NOM_EMPL").AsString(), "Otro");
    // The pending text is what AsString reads, while OldValue still answers the stored one until
    // the edit ends.
    EXPECT_EQ(fx.cds.FieldByName("NOM_EMPL").OldValue().toString(), "Zapata");
    fx.cds.Cancel();
    EXPECT_EQ(fx.cds.FieldByName("NOM_EMPL").AsString(), "Zapata");
    fx.cds.Insert();
    // Insert was called from the last record, so cancelling must return to position 5 and leave no
    // trace in the log.
    fx.cds.Cancel();
    EXPECT_EQ(fx.cds.RecNo(), 5);
    EXPECT_EQ(fx.cds.ChangeCount(), 0);
}

TEST(Editing, RequiredFieldNamesTheField) {
    EmployeeFixture fx;
    // The error text uses the display label when one is set, not the field name.
    fx.cds.FieldByName("COD_EMPL").setDisplayLabel("Código");
    fx.cds.Append();
    fx.cds.FieldByName("NOM_EMPL").setAsString("Nuevo");
    try {
        fx.cds.Post();
        // Reached only if Post fails to raise; the same pattern guards the other expected errors.
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Field 'Código' must have a value");
    }
    // A refused Post keeps the record in insert mode with its values, so the user can fill in the
    // missing field and post again.
    EXPECT_EQ(fx.cds.State(), dsInsert);
    fx.cds.FieldByName("COD_EMPL").setAsInteger(10);
    fx.cds.Post();
    EXPECT_EQ(fx.cds.RecordCount(), 6);
}

TEST(Editing, WritingOutsideEditModeAndReadOnlyFieldsRaise) {
    EmployeeFixture fx;
    try {
        fx.cds.FieldByName("NOM_EMPL").setAsString("x");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Dataset not in edit or insert mode");
    }
    try {
        fx.cds.Post();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Dataset not in edit or insert mode");
    }
    fx.cds.FieldByName("SAL_BASI").setReadOnly(true);
    // Enters edit mode first, so that the two errors below come from the field and not from the
    // dataset state.
    fx.cds.Edit();
    try {
        fx.cds.FieldByName("SAL_BASI").setAsFloat(1);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Field 'SAL_BASI' cannot be modified");
    }
    try {
        // A text that cannot be converted is refused when it is assigned, before any Post.
        fx.cds.FieldByName("COD_EMPL").setAsString("abc");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "'abc' is not a valid integer value");
    }
}

TEST(Editing, TextSizeEmptyTextAndNullStayApart) {
    EmployeeFixture fx;
    fx.cds.Edit();
    // Forty characters go into a field that holds 30; the excess is cut without an error. The
    // letter ñ takes two bytes in UTF-8, so the limit is shown to count characters.
    fx.cds.FieldByName("NOM_EMPL").setAsString(QString(40, QChar(u'ñ')));
    EXPECT_EQ(fx.cds.FieldByName("NOM_EMPL").AsString(), QString(30, QChar(u'ñ')));
    // An empty string is a value for a text field, so it must not turn into Null.
    fx.cds.FieldByName("NOM_EMPL").setAsString("");
    // A number has no empty text, so setText with nothing clears the field to Null.
    fx.cds.FieldByName("SAL_BASI").setText("");
    fx.cds.Post();
    EXPECT_FALSE(fx.cds.FieldByName("NOM_EMPL").IsNull());
    EXPECT_TRUE(fx.cds.FieldByName("SAL_BASI").IsNull());
}

TEST(Editing, EditOnEmptyDatasetAppends) {
    ClientDataSet cds;
    cds.GetFieldDefs().Add("A", FieldType::Integer);
    cds.CreateDataSet();
    // There is no record to edit, so Edit starts a new one instead of raising.
    cds.Edit();
    EXPECT_EQ(cds.State(), dsInsert);
}

TEST(Editing, DeleteKeepsThePositionAndLoopsEndOnEof) {
    EmployeeFixture fx;
    // the usual loop that deletes some records and steps over the others
    while (!fx.cds.Eof()) {
        // Delete makes the following record current, so calling Next after it would skip one. Here
        // 3 is deleted, 1 stepped over, 2 and 5 deleted, 4 stepped over, and that last Next sets
        // Eof. Deleting the last record must also set Eof or the loop would not end.
        if (fx.cds.FieldByName("ACT_ESTA").AsBoolean())
            fx.cds.Delete();
        else
            fx.cds.Next();
    }
    EXPECT_EQ(column(fx.cds, "COD_EMPL"), QStringList({"1", "4"}));
    EXPECT_EQ(fx.cds.ChangeCount(), 3);
}

TEST(Editing, ReadOnlyDatasetRefusesChanges) {
    EmployeeFixture fx;
    fx.cds.setReadOnly(true);
    try {
        // The refusal comes on entering edit mode, before any field is written.
        fx.cds.Edit();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Cannot modify a read-only dataset");
    }
}

TEST(ChangeLog, CountsAndCancelsChanges) {
    EmployeeFixture fx;
    fx.cds.Edit();
    fx.cds.FieldByName("NOM_EMPL").setAsString("Cambiado");
    fx.cds.Post();
    // Edits the same record again; the log keeps one change per record, so the count below stays
    // at 1.
    fx.cds.Edit();
    fx.cds.FieldByName("NOM_EMPL").setAsString("Otra vez");
    fx.cds.Post();
    EXPECT_EQ(fx.cds.ChangeCount(), 1);
    fx.cds.Last();
    // Removes COD 4, the last record, which makes the second change; the append below is the
    // third.
    fx.cds.Delete();
    fx.cds.Append();
    fx.cds.FieldByName("COD_EMPL").setAsInteger(6);
    fx.cds.Post();
    EXPECT_EQ(fx.cds.ChangeCount(), 3);

    const Packet delta = fx.cds.Delta();
    // Three changes need four rows, because a modified record travels as a pair: its original
    // values, then the changed ones.
    ASSERT_EQ(delta.rows.size(), 4);
    EXPECT_EQ(delta.rowStatus, QList<RowStatus>({RowStatus::Original, RowStatus::Modified, RowStatus::Deleted,
                                                 RowStatus::Inserted}));
    EXPECT_EQ(delta.rows[0][1].toString(), "Pérez");
    EXPECT_EQ(delta.rows[1][1].toString(), "Otra vez");
    EXPECT_TRUE(delta.rows[1][0].isUnassigned());  // unchanged values travel as Unassigned
    // The deleted row carries the values of the record that went away, so the receiver can find
    // it.
    EXPECT_EQ(delta.rows[2][0].toInt(), 4);
    EXPECT_EQ(delta.rows[3][0].toInt(), 6);

    fx.cds.CancelUpdates();
    // The edit, the delete and the insert are undone together: the first name and Zapata are back,
    // and COD 6 is gone.
    EXPECT_EQ(fx.cds.ChangeCount(), 0);
    EXPECT_EQ(column(fx.cds, "NOM_EMPL"), QStringList({"Pérez", "Álvarez", "pérez", "<null>", "Zapata"}));
}

TEST(ChangeLog, EditingBackToTheOriginalIsNoChange) {
    EmployeeFixture fx;
    fx.cds.Edit();
    fx.cds.FieldByName("NOM_EMPL").setAsString("x");
    fx.cds.Post();
    fx.cds.Edit();
    // Writes the original text back. The record then equals its original, so the log drops it
    // although it was posted twice.
    fx.cds.FieldByName("NOM_EMPL").setAsString("Pérez");
    fx.cds.Post();
    EXPECT_EQ(fx.cds.ChangeCount(), 0);
}

TEST(ChangeLog, MergeKeepsValuesAndForgetsTheLog) {
    EmployeeFixture fx;
    fx.cds.Delete();
    // With COD 3 deleted the current record is COD 1, so the delete and this edit touch different
    // records.
    fx.cds.Edit();
    fx.cds.FieldByName("SAL_BASI").setAsFloat(1.25);
    fx.cds.Post();
    fx.cds.MergeChangeLog();
    EXPECT_EQ(fx.cds.ChangeCount(), 0);
    EXPECT_EQ(fx.cds.RecordCount(), 4);
    EXPECT_EQ(fx.cds.FieldByName("SAL_BASI").AsFloat(), 1.25);
    // After the merge the current data is the new base, so there is nothing left to undo and the
    // deleted record does not return.
    fx.cds.CancelUpdates();
    EXPECT_EQ(fx.cds.RecordCount(), 4);
}

TEST(ChangeLog, EmptyDataSetRemovesEverything) {
    EmployeeFixture fx;
    // Leaves one change pending, to show that emptying also clears the log and does not count the
    // removed records as deletes.
    fx.cds.Delete();
    fx.cds.EmptyDataSet();
    EXPECT_TRUE(fx.cds.Active());
    EXPECT_EQ(fx.cds.RecordCount(), 0);
    EXPECT_EQ(fx.cds.ChangeCount(), 0);
}

TEST(CreateDataSet, FromDefinitionsAndPersistentFields) {
    ClientDataSet log;
    log.GetFieldDefs()
        .Add("Fecha", FieldType::DateTime)
        .Add("Tipo", FieldType::String, 25)
        .Add("Mensaje", FieldType::String, 4000);
    log.CreateDataSet();
    log.Append();
    log.FieldByName("Tipo").setAsString("ERROR");
    log.Post();
    EXPECT_EQ(log.RecordCount(), 1);
    EXPECT_EQ(log.FieldByName("Tipo").Size(), 25);

    ClientDataSet empty;
    try {
        // With no definitions and no persistent fields there are no columns to build from.
        empty.CreateDataSet();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "No fields defined. Cannot create dataset");
    }
    try {
        log.CreateDataSet();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Cannot perform this operation on an open dataset");
    }
}

TEST(PersistentFields, KeepLabelsAcrossOpensAndNeedTheirColumns) {
    EmployeeFixture fx;
    fx.cds.Close();
    // Only the name and the look are given; the data type comes from the column on opening, as the
    // Integer check below shows.
    FieldDef cod;
    cod.Name = "COD_EMPL";
    cod.DisplayLabel = "Código";
    FieldDef nom;
    nom.Name = "NOM_EMPL";
    nom.DisplayLabel = "Nombre";
    nom.Visible = false;
    fx.cds.AddField(cod);
    fx.cds.AddField(nom);
    FieldDef doble;
    doble.Name = "DOBLE";
    doble.DataType = FieldType::Integer;
    // A calculated field has no column behind it; OnCalcFields fills it for each record, reading
    // COD_EMPL of that same record.
    doble.Kind = FieldKind::Calculated;
    fx.cds.AddField(doble);
    fx.cds.OnCalcFields = [](ClientDataSet& c) {
        c.FieldByName("DOBLE").setAsInteger(c.FieldByName("COD_EMPL").AsInteger() * 2);
    };
    // Opens twice because declared fields must survive a Close with their labels and visibility.
    for (int open = 0; open < 2; ++open) {
        fx.cds.Open();
        EXPECT_EQ(fx.cds.FieldCount(), 3);
        EXPECT_EQ(fx.cds.FieldByName("COD_EMPL").DisplayLabel(), "Código");
        EXPECT_FALSE(fx.cds.FieldByName("NOM_EMPL").Visible());
        EXPECT_EQ(fx.cds.FieldByName("COD_EMPL").DataType(), FieldType::Integer);
        EXPECT_EQ(fx.cds.FindField("SAL_BASI"), nullptr);  // only the declared fields show
        // Double the codes in arrival order: 3, 1, 2, 5, 4 give 6, 2, 4, 10, 8.
        EXPECT_EQ(column(fx.cds, "DOBLE"), QStringList({"6", "2", "4", "10", "8"}));
        fx.cds.Close();
    }
    FieldDef ghost;
    ghost.Name = "NO_ESTA";
    // A declared field that is neither calculated nor lookup needs a matching column, so the next
    // Open must fail and leave the dataset closed.
    fx.cds.AddField(ghost);
    try {
        fx.cds.Open();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Field 'NO_ESTA' not found");
    }
    EXPECT_FALSE(fx.cds.Active());
}

TEST(PersistentFields, LookupFieldReadsAnotherDataset) {
    EmployeeFixture names;
    ClientDataSet pay;
    pay.GetFieldDefs().Add("COD", FieldType::Integer).Add("VALOR", FieldType::Float);
    // Declares the plain columns as persistent fields too. Once one field is declared only
    // declared ones show, so NOMBRE alone would hide COD and VALOR.
    for (const auto& d : pay.GetFieldDefs().items()) pay.AddField(d);
    FieldDef name;
    name.Name = "NOMBRE";
    name.Kind = FieldKind::Lookup;
    // COD of this dataset is matched with COD_EMPL of the other one, and NOM_EMPL of the record
    // found becomes the value.
    name.KeyFields = "COD";
    name.LookupDataSet = &names.cds;
    name.LookupKeyFields = "COD_EMPL";
    name.LookupResultField = "NOM_EMPL";
    pay.AddField(name);
    pay.CreateDataSet();
    // Gives values for COD and VALOR only; NOMBRE is worked out, not stored.
    pay.AppendRecord({4, 10.0});
    pay.AppendRecord({42, 11.0});
    // Code 4 is found as Zapata; code 42 matches nobody and reads as Null instead of raising.
    EXPECT_EQ(column(pay, "NOMBRE"), QStringList({"Zapata", "<null>"}));
}
