/*
 * Pins down how a ClientDataSet moves, opens and closes, and how its fields and parameters are
 * read. Most tests start from the open EmployeeFixture with five records; the others use a dataset
 * that is empty or was never opened. Position is judged by RecNo, Bof and Eof together, because
 * the end flags tell how the cursor got there and not just which record is current. Later tests
 * follow parameters to the provider and check typed field access.
 */
#include "dataset_fixture.h"
#include "platform/error.h"

#include <gtest/gtest.h>

using namespace veltra;
using namespace veltra::data;
using namespace veltra::data::test;

namespace {

struct Position {
    int recNo;
    bool bof, eof;
    // Zero works as a marker because the fixture's codes run from 1 to 5.
    int cod;  // 0: no record
};

// Takes the position in one reading and does not move the cursor.
Position where(ClientDataSet& cds) {
    Field& f = cds.FieldByName("COD_EMPL");
    return {cds.RecNo(), cds.Bof(), cds.Eof(), f.IsNull() ? 0 : f.AsInteger()};
}

}  // namespace

TEST(Navigation, MovesAcrossBothEnds) {
    struct Case {
        const char* name;
        std::function<void(ClientDataSet&)> move;
        // The flags show the rule: opening and First set Bof, Last sets Eof, and a move that hits
        // an end sets that end's flag. A move that lands inside leaves both false.
        Position expected;
    } cases[] = {
        {"just opened", [](ClientDataSet&) {}, {1, true, false, 3}},
        {"next", [](ClientDataSet& c) { c.Next(); }, {2, false, false, 1}},
        {"last", [](ClientDataSet& c) { c.Last(); }, {5, false, true, 4}},
        {"next past the last",
         [](ClientDataSet& c) {
             c.Last();
             // Already on the last record: the position stays at 5 and Eof stays set.
             c.Next();
         },
         {5, false, true, 4}},
        {"prior before the first", [](ClientDataSet& c) { c.Prior(); }, {1, true, false, 3}},
        {"prior from the last",
         [](ClientDataSet& c) {
             c.Last();
             // Moving back from the end must clear Eof, or a backward walk would look finished.
             c.Prior();
         },
         {4, false, false, 5}},
        {"move by 3", [](ClientDataSet& c) { c.MoveBy(3); }, {4, false, false, 5}},
        {"move by 10", [](ClientDataSet& c) { c.MoveBy(10); }, {5, false, true, 4}},
        {"move by -10 from the last",
         [](ClientDataSet& c) {
             c.Last();
             // A distance beyond the start stops at record 1 with Bof set.
             c.MoveBy(-10);
         },
         {1, true, false, 3}},
        {"first after last",
         [](ClientDataSet& c) {
             c.Last();
             c.First();
         },
         {1, true, false, 3}},
        {"record number 3", [](ClientDataSet& c) { c.setRecNo(3); }, {3, false, false, 2}},
        {"record number out of range", [](ClientDataSet& c) { c.setRecNo(9); }, {1, true, false, 3}},
    };
    for (const auto& c : cases) {
        EmployeeFixture fx;
        c.move(fx.cds);
        // In the last case setRecNo(9) is ignored without an error, so the position is still that
        // of a newly opened dataset.
        const Position p = where(fx.cds);
        EXPECT_EQ(p.recNo, c.expected.recNo) << c.name;
        EXPECT_EQ(p.bof, c.expected.bof) << c.name;
        EXPECT_EQ(p.eof, c.expected.eof) << c.name;
        EXPECT_EQ(p.cod, c.expected.cod) << c.name;
    }
}

TEST(Navigation, MoveByAnswersTheDistanceMoved) {
    EmployeeFixture fx;
    // The answers trace one walk: 1 to 3 moves 2, 3 to 5 moves only 2 of the 10 asked, and 5 back
    // to 1 moves -4.
    EXPECT_EQ(fx.cds.MoveBy(2), 2);
    EXPECT_EQ(fx.cds.MoveBy(10), 2);
    EXPECT_EQ(fx.cds.MoveBy(-10), -4);
    EXPECT_EQ(fx.cds.MoveBy(0), 0);
}

TEST(Navigation, WalksEveryRecordOnce) {
    EmployeeFixture fx;
    // This arrival order is the base of the positions expected elsewhere; it is not sorted by
    // code.
    EXPECT_EQ(column(fx.cds, "COD_EMPL"), QStringList({"3", "1", "2", "5", "4"}));
    EXPECT_EQ(fx.cds.RecordCount(), 5);
}

TEST(Navigation, EmptyDatasetIsAtBothEnds) {
    ClientDataSet cds;
    cds.GetFieldDefs().Add("A", FieldType::Integer);
    cds.CreateDataSet();
    int scrolls = 0;
    cds.AfterScroll = [&](ClientDataSet&) { ++scrolls; };
    // The plus sign turns each lambda into a plain function pointer, so the list has a single
    // element type.
    for (auto move : {+[](ClientDataSet& c) { c.First(); }, +[](ClientDataSet& c) { c.Next(); },
                      +[](ClientDataSet& c) { c.Prior(); }, +[](ClientDataSet& c) { c.Last(); }}) {
        move(cds);
        EXPECT_TRUE(cds.Bof());
        EXPECT_TRUE(cds.Eof());
        EXPECT_TRUE(cds.IsEmpty());
        // With no current record the number is -1, not 0.
        EXPECT_EQ(cds.RecNo(), -1);
        EXPECT_EQ(cds.RecordCount(), 0);
        // Reading a field without a record answers Null instead of raising.
        EXPECT_TRUE(cds.FieldByName("A").IsNull());
    }
    EXPECT_EQ(scrolls, 4);  // the platform signals a scroll even when nothing moves
    EXPECT_EQ(cds.MoveBy(5), 0);
    try {
        // Moves are harmless on an empty dataset, but Delete needs a record and raises.
        cds.Delete();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Cannot perform this operation on an empty dataset");
    }
}

TEST(Navigation, ClosedDatasetRefusesToMove) {
    ClientDataSet cds;
    EXPECT_FALSE(cds.Active());
    // Asking a closed dataset for its state gives the same answers as an empty one; only moving
    // and editing raise.
    EXPECT_EQ(cds.RecordCount(), 0);
    EXPECT_EQ(cds.RecNo(), -1);
    EXPECT_TRUE(cds.Bof());
    EXPECT_TRUE(cds.Eof());
    EXPECT_TRUE(cds.IsEmpty());
    for (auto move : {+[](ClientDataSet& c) { c.First(); }, +[](ClientDataSet& c) { c.Next(); },
                      +[](ClientDataSet& c) { c.Last(); }, +[](ClientDataSet& c) { c.Edit(); },
                      +[](ClientDataSet& c) { c.Append(); }}) {
        try {
            move(cds);
            ADD_FAILURE();
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), "Cannot perform this operation on a closed dataset");
        }
    }
}

TEST(Navigation, OpenWithoutProviderNamesTheMissingProvider) {
    ClientDataSet cds;
    try {
        // There are no field definitions, data or provider here, so Open has nowhere to get
        // records from.
        cds.Open();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Missing data provider or data packet");
    }
    EXPECT_FALSE(cds.Active());
}

TEST(Navigation, OpenAndCloseEventsInOrder) {
    EmployeeFixture fx;
    // The fixture starts open; closing before the handlers are set keeps this Close out of the
    // list.
    fx.cds.Close();
    QStringList events;
    fx.cds.BeforeOpen = [&](ClientDataSet&) { events << "BeforeOpen"; };
    fx.cds.AfterOpen = [&](ClientDataSet& c) {
        // The count of 5 proves that the records are already loaded when AfterOpen runs.
        events << QStringLiteral("AfterOpen %1").arg(c.RecordCount());
    };
    fx.cds.AfterScroll = [&](ClientDataSet&) { events << "AfterScroll"; };
    fx.cds.BeforeClose = [&](ClientDataSet& c) {
        // Active still prints as 1 here and as 0 in AfterClose, so BeforeClose can still read the
        // data.
        events << QStringLiteral("BeforeClose %1").arg(c.Active());
    };
    fx.cds.AfterClose = [&](ClientDataSet& c) { events << QStringLiteral("AfterClose %1").arg(c.Active()); };
    fx.cds.Open();
    fx.cds.Open();  // already open: nothing
    fx.cds.Close();
    EXPECT_EQ(events,
              QStringList({"BeforeOpen", "AfterOpen 5", "AfterScroll", "BeforeClose 1", "AfterClose 0"}));
}

TEST(Navigation, ParamsTravelWithTheCommand) {
    EmployeeFixture fx;
    fx.cds.Close();
    fx.cds.GetParams().CreateParam(FieldType::String, "PST_CODI_EMPR").setAsString("01");
    // Created without a value, to see that the parameter is still sent, as Unassigned, and keeps
    // its place after the first.
    fx.cds.GetParams().CreateParam(FieldType::Integer, "PIN_ANO");
    fx.cds.Open();
    const auto sent = fx.provider.lastParams();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].name, "PST_CODI_EMPR");
    EXPECT_EQ(sent[0].value.toString(), "01");
    EXPECT_TRUE(sent[1].value.isUnassigned());
    // Parameter names are found in any case, like field names.
    EXPECT_TRUE(fx.cds.GetParams().ParamByName("pin_ano").IsCleared());
    EXPECT_EQ(fx.provider.lastCommandText(), "SELECT * FROM EMPL");
    try {
        fx.cds.ParamByName("PIN_MES");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Parameter 'PIN_MES' not found");
    }
}

TEST(Navigation, CommandTextClosesTheDataset) {
    EmployeeFixture fx;
    // The open records belong to the old command, so a new text closes the dataset and it must be
    // opened again.
    fx.cds.setCommandText("SELECT COD_EMPL FROM EMPL");
    EXPECT_FALSE(fx.cds.Active());
}

TEST(Fields, FieldByNameIgnoresCaseAndNamesTheMissingField) {
    EmployeeFixture fx;
    EXPECT_EQ(fx.cds.FieldByName("nom_empl").AsString(), "Pérez");
    // FindField answers nullptr for an unknown name, where FieldByName raises; use it when the
    // field is optional.
    EXPECT_EQ(fx.cds.FindField("NO_EXISTE"), nullptr);
    try {
        fx.cds.FieldByName("NO_EXISTE");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Field 'NO_EXISTE' not found");
    }
    EXPECT_EQ(fx.cds.FieldCount(), 5);
    EXPECT_EQ(fx.cds.FieldNames(), QStringList({"COD_EMPL", "NOM_EMPL", "SAL_BASI", "FEC_INGR", "ACT_ESTA"}));
}

TEST(Fields, TypedAccessFollowsThePlatform) {
    EmployeeFixture fx;
    fx.cds.setRecNo(4);  // COD 5: Null name and date
    ClientDataSet& c = fx.cds;
    EXPECT_EQ(c.FieldByName("COD_EMPL").AsString(), "5");
    EXPECT_EQ(c.FieldByName("COD_EMPL").AsFloat(), 5.0);
    EXPECT_TRUE(c.FieldByName("NOM_EMPL").IsNull());
    // Null reads as an empty text here and as 0.0 for the date below, so IsNull is the only way to
    // tell them apart from real values.
    EXPECT_EQ(c.FieldByName("NOM_EMPL").AsString(), "");
    EXPECT_EQ(c.FieldByName("FEC_INGR").AsDateTime(), 0.0);
    EXPECT_TRUE(c.FieldByName("ACT_ESTA").AsBoolean());
    EXPECT_EQ(c.FieldByName("ACT_ESTA").AsString(), "True");
    c.First();
    EXPECT_EQ(c.FieldByName("FEC_INGR").AsDateTime(), dt::encodeDate(2020, 1, 15));
    // With no label set, the field name serves as the label.
    EXPECT_EQ(c.FieldByName("NOM_EMPL").DisplayLabel(), "NOM_EMPL");
    // Several names separated by semicolons give an array with the values in that same order.
    EXPECT_EQ(c.FieldValues("COD_EMPL;NOM_EMPL").toArray(), VariantArray({3, "Pérez"}));
}
