/*
 * Checks what a DataLink hears from the dataset behind its DataSource. A fixture dataset, a source
 * and a link are chained, the dataset is driven, and the callbacks or values that reach the link
 * are compared. The recorded lists are compared whole, so the order and number of notifications
 * both count.
 */
#include "dataset_fixture.h"
#include "platform/data/data_source.h"

#include <gtest/gtest.h>

using namespace veltra;
using namespace veltra::data;
using namespace veltra::data::test;

namespace {

struct RecordingLink : DataLink {
    QStringList heard;
    void ActiveChanged() override { heard << QStringLiteral("active %1").arg(Active()); }
    void DataSetChanged() override { heard << "changed"; }
    void DataSetScrolled() override { heard << "scrolled"; }
    void RecordChanged(Field* f) override { heard << "record " + (f ? f->FieldName() : QStringLiteral("-")); }
    void EditingChanged() override { heard << QStringLiteral("editing %1").arg(Editing()); }
    void UpdateData() override { heard << "update"; }
};

}  // namespace

TEST(DataSource, LinksFollowTheDataset) {
    EmployeeFixture fx;
    DataSource ds(&fx.cds);
    RecordingLink link;
    link.setDataSource(&ds);
    // Drops whatever attaching reported, so the list holds only the effects of the five calls
    // below.
    link.heard.clear();
    fx.cds.Next();
    fx.cds.Edit();
    fx.cds.FieldByName("NOM_EMPL").setAsString("x");
    fx.cds.Post();
    fx.cds.Close();
    // Post accounts for three entries: it asks the link for its data first, then leaves edit mode,
    // then reports the change.
    EXPECT_EQ(link.heard, QStringList({"scrolled", "editing 1", "record NOM_EMPL", "update", "editing 0",
                                       "changed", "active 0"}));
}

TEST(DataSource, DisabledControlsHearOneChangeAtTheEnd) {
    EmployeeFixture fx;
    DataSource ds(&fx.cds);
    RecordingLink link;
    link.setDataSource(&ds);
    link.heard.clear();
    fx.cds.DisableControls();
    // Walks five records; the scrolls stay silent and collapse into one "changed".
    for (fx.cds.First(); !fx.cds.Eof(); fx.cds.Next()) {
    }
    EXPECT_TRUE(link.heard.isEmpty());
    fx.cds.EnableControls();
    EXPECT_EQ(link.heard, QStringList({"changed"}));
}

TEST(DataSource, FieldLinkWritesItsEditBeforePostAndAutoEdits) {
    EmployeeFixture fx;
    DataSource ds(&fx.cds);
    FieldDataLink link;
    QString shown, typed = "Escrito";
    link.OnDataChange = [&] { shown = link.GetField() ? link.GetField()->AsString() : QString(); };
    link.OnUpdateData = [&] { link.GetField()->setAsString(typed); };
    link.setDataSource(&ds);
    link.setFieldName("NOM_EMPL");
    EXPECT_EQ(shown, "Pérez");
    fx.cds.Next();
    EXPECT_EQ(shown, "Álvarez");
    ASSERT_TRUE(link.Edit());
    EXPECT_EQ(fx.cds.State(), dsEdit);
    // Marks the typed text as pending, so Post runs OnUpdateData and stores "Escrito".
    link.setModified();
    fx.cds.Post();
    EXPECT_EQ(fx.cds.FieldByName("NOM_EMPL").AsString(), "Escrito");
    EXPECT_EQ(shown, "Escrito");
    ds.setAutoEdit(false);
    EXPECT_FALSE(link.Edit());
}

TEST(DataSource, DestroyingEitherSideDetaches) {
    RecordingLink link;
    {
        auto cds = std::make_unique<EmployeeFixture>();
        DataSource ds(&cds->cds);
        link.setDataSource(&ds);
        // The dataset goes first while the source lives; the block's end then destroys the source
        // under the surviving link.
        cds.reset();
        EXPECT_EQ(ds.DataSet(), nullptr);
        EXPECT_FALSE(link.Active());
    }
    EXPECT_EQ(link.GetDataSource(), nullptr);
}
