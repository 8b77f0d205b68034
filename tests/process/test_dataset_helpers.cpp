#include "data/dataset_fixture.h"
#include "platform/data/data_source.h"
#include "platform/data/packet_xml.h"
#include "process/dataset_helpers.h"

#include <gtest/gtest.h>

using namespace veltra;
using namespace veltra::data;
using namespace veltra::data::test;
using namespace veltra::process;

TEST(DatasetHelpers, ChainAndGoToRecordNumber) {
    EmployeeFixture fx;
    EXPECT_EQ(xNext(xNext(xFirst(fx.cds))).RecNo(), 3);
    struct Case {
        int from, to, expected;
    } cases[] = {{1, 4, 4}, {5, 2, 2}, {3, 3, 3}, {2, 0, 2}, {2, 9, 5}};
    for (const auto& c : cases) {
        fx.cds.setRecNo(c.from);
        GotoRecNo(fx.cds, c.to);
        EXPECT_EQ(fx.cds.RecNo(), c.expected) << c.from << " to " << c.to;
    }
}

TEST(DatasetHelpers, CopyRecordAndMissingFields) {
    EmployeeFixture fx;
    Variant v;
    CopyRecord(fx.cds, "COD_EMPL;NO_HAY;NOM_EMPL", v);
    ASSERT_EQ(v.arrayLength(), 3);
    EXPECT_EQ(v[0].toInt(), 3);
    EXPECT_TRUE(v[1].isNull());
    EXPECT_EQ(v[2].toString(), "Pérez");
    EXPECT_EQ(CopyRecord(fx.cds, "", v).arrayLength(), 5);
    EXPECT_EQ(getCamposQueNoExisten(fx.cds, "COD_EMPL;X1; x2 "), "X1;x2");
    EXPECT_EQ(getCamposQueNoExisten(fx.cds, "cod_empl"), "");
    fx.cds.Close();
    EXPECT_EQ(CopyRecord(fx.cds, "COD_EMPL", v).arrayLength(), 0);
    EXPECT_TRUE(v.isArray());
    EXPECT_EQ(getCamposQueNoExisten(fx.cds, "X1"), "");
}

TEST(DatasetHelpers, CopyDataAppendsEverythingButIgnoredFields) {
    EmployeeFixture source;
    source.cds.setRecNo(3);
    ClientDataSet target;
    target.GetFieldDefs()
        .Add("COD_EMPL", FieldType::Integer)
        .Add("NOM_EMPL", FieldType::String, 30)
        .Add("OTRO", FieldType::String, 5);
    target.CreateDataSet();
    DataSource ds(&target);
    struct Link : DataLink {
        int changes = 0;
        void DataSetChanged() override { ++changes; }
    } link;
    link.setDataSource(&ds);
    CopyData(target, source.cds, " nom_empl ");
    EXPECT_EQ(link.changes, 1);  // display updates were suspended during the copy
    EXPECT_EQ(target.RecordCount(), 5);
    EXPECT_EQ(target.RecNo(), 1);
    EXPECT_EQ(source.cds.RecNo(), 3);
    EXPECT_EQ(column(target, "COD_EMPL"), QStringList({"3", "1", "2", "5", "4"}));
    EXPECT_EQ(column(target, "NOM_EMPL"), QStringList({"<null>", "<null>", "<null>", "<null>", "<null>"}));
}

TEST(DatasetHelpers, CopyCurrentRecordEditsWithoutPosting) {
    EmployeeFixture source, target;
    source.cds.Last();
    CopyCurrentRecord(target.cds, source.cds, "COD_EMPL");
    EXPECT_EQ(target.cds.State(), dsEdit);
    EXPECT_EQ(target.cds.FieldByName("NOM_EMPL").AsString(), "Zapata");
    EXPECT_EQ(target.cds.FieldByName("COD_EMPL").AsInteger(), 3);
}

TEST(DatasetHelpers, XmlDataOfARange) {
    EmployeeFixture fx;
    fx.cds.FieldByName("SAL_BASI").setReadOnly(true);
    fx.cds.setRecNo(5);
    const Packet p = packetFromXml(getXMLDataFromTo(fx.cds, 2, 4));
    ASSERT_EQ(p.rows.size(), 3);
    EXPECT_EQ(p.rows[0][0].toInt(), 1);
    EXPECT_EQ(p.rows[2][0].toInt(), 5);
    EXPECT_TRUE(p.rows[0][2].isNull());  // read-only fields are not copied
    EXPECT_EQ(fx.cds.RecNo(), 5);
    EXPECT_EQ(packetFromXml(getXMLDataFromTo(fx.cds, 4, 99)).rows.size(), 2);
    EXPECT_EQ(packetFromXml(getXMLDataFromTo(fx.cds, 7, 9)).rows.size(), 0);
    fx.cds.Close();
    EXPECT_EQ(getXMLDataFromTo(fx.cds, 1, 2), "");
}
