// The code combo boxes: items shown, codes stood for. The data-aware one shows the item of the
// field's code (none for an unknown code), writes the chosen code (not the description) when the
// user leaves it, follows the field back, re-selects when its codes are replaced, and ignores
// arrow keys while the dataset cannot be edited.
#include "controls/s_data_source.h"
#include "controls/widgets/db_cmb_codigo_box.h"
#include "controls/widgets/vs_cmb_codigo.h"
#include "widget_test_support.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace veltra;
using namespace veltra::controls;

namespace {

// The notes' alert priority: "Alta", "Media", "Baja" for the codes "0", "1", "2" of PRI_ALER.
struct Prioridad {
    // The order of these members matters. The host is destroyed first and deletes its child
    // controls while the data source and the dataset they are bound to still exist; box and other
    // are therefore plain pointers that nobody deletes.
    data::ClientDataSet cds;
    SDataSource ds{&cds};
    QWidget host;
    TDBCmbCodigoBox* box;
    QLineEdit* other;
    // The code becomes the PRI_ALER value of the single record, so each test picks the item the
    // box starts on.
    explicit Prioridad(const QString& code) {
        cds.GetFieldDefs()
            .Add("PRI_ALER", data::FieldType::FixedChar, 1)
            .Add("TEM_NOTA", data::FieldType::String, 50);
        cds.CreateDataSet();
        cds.AppendRecord({Variant(code), Variant(QStringLiteral("Revisar contrato"))});
        auto* l = new QVBoxLayout(&host);
        box = new TDBCmbCodigoBox(&host);
        other = new QLineEdit(&host);
        l->addWidget(box);
        l->addWidget(other);
        // Items and codes are paired by position: "Alta" with "0", "Media" with "1", "Baja" with
        // "2".
        box->SetItems({"Alta", "Media", "Baja"}).SetCodigos({"0", "1", "2"});
        box->setDataSource(&ds).setDataField("PRI_ALER");
        host.show();
        host.activateWindow();
        // The window has to be active, or the focus changes that make the box write its code would
        // not arrive. EXPECT is used because the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host)) << "the form did not become active";
    }
    // Reads the dataset and not the box, so a test can see the moment when the two differ.
    QString field() const { return cds.FieldByName("PRI_ALER").AsString(); }
};

}  // namespace

// Both an unknown code and an empty one select nothing, index -1, and never fall back to the first
// item.
TEST(TDBCmbCodigoBox, ShowsTheItemOfTheFieldsCode) {
    struct Case {
        const char* code;
        int index;
        const char* text;
    } cases[] = {{"0", 0, "Alta"}, {"1", 1, "Media"}, {"2", 2, "Baja"}, {"7", -1, ""}, {"", -1, ""}};
    for (const Case& c : cases) {
        Prioridad p(c.code);
        EXPECT_EQ(p.box->currentIndex(), c.index) << c.code;
        EXPECT_EQ(p.box->currentText(), c.text) << c.code;
        // GetComboText() gives the code of the selected item, not its description. For the unknown
        // "7" it is empty and does not echo the field's value.
        EXPECT_EQ(p.box->model().GetComboText(), c.index < 0 ? QString() : QString(c.code)) << c.code;
    }
}

// The key press does two things at once, moving from "Media" to "Baja" and putting the dataset in
// edit state, but the field keeps "1" until the focus goes to the other control. Posting before
// that would not be the path tested here.
TEST(TDBCmbCodigoBox, AChoiceWritesItsCodeWhenLeavingAndFollowsTheFieldBack) {
    Prioridad p("1");
    p.box->setFocus();
    QTest::keyClick(p.box, Qt::Key_Down);
    EXPECT_EQ(p.box->currentText(), "Baja");
    EXPECT_EQ(p.cds.State(), data::dsEdit);
    EXPECT_EQ(p.field(), "1");  // written when leaving the control
    veltra::test::screenshot(&p.host, "tdbcmbcodigobox");
    p.other->setFocus();
    EXPECT_EQ(p.field(), "2");
    p.cds.Post();
    EXPECT_EQ(p.field(), "2");

    p.cds.Edit();
    // A value set by the program shows in the box at once, with no focus change needed, and an
    // unknown code clears the selection.
    p.cds.FieldByName("PRI_ALER").setAsString("0");
    EXPECT_EQ(p.box->currentText(), "Alta");
    p.cds.FieldByName("PRI_ALER").setAsString("5");
    EXPECT_EQ(p.box->currentIndex(), -1);
}

// The arrow key has already opened the edit when Escape comes. Leaving the box afterwards must
// write nothing of the abandoned choice, so the field stays at "0".
TEST(TDBCmbCodigoBox, EscapeShowsTheFieldAgain) {
    Prioridad p("0");
    p.box->setFocus();
    QTest::keyClick(p.box, Qt::Key_Down);
    EXPECT_EQ(p.box->currentText(), "Media");
    QTest::keyClick(p.box, Qt::Key_Escape);
    EXPECT_EQ(p.box->currentText(), "Alta");
    p.other->setFocus();
    EXPECT_EQ(p.field(), "0");
}

TEST(TDBCmbCodigoBox, ReplacingTheCodesReselectsTheFieldsItem) {
    Prioridad p("2");
    EXPECT_EQ(p.box->currentText(), "Baja");
    // The field still holds "2", which is now the first code, so the selection moves to the first
    // item, "Alta". Replacing the items afterwards keeps that position and shows "Urgente".
    p.box->SetCodigos({"2", "1", "0"});
    EXPECT_EQ(p.box->currentText(), "Alta");
    p.box->SetItems({"Urgente", "Normal", "Cuando se pueda"});
    EXPECT_EQ(p.box->currentText(), "Urgente");
}

TEST(TDBCmbCodigoBox, ArrowKeysDoNothingWhileTheDatasetCannotBeEdited) {
    // Two separate reasons not to edit, a read-only control and a read-only dataset, have to give
    // the same result.
    for (bool readOnlyControl : {false, true}) {
        Prioridad p("1");
        if (readOnlyControl)
            p.box->setReadOnly(true);
        else
            p.cds.setReadOnly(true);
        p.box->setFocus();
        // One Down and two Ups do not cancel out: if the keys worked, the box would go from
        // "Media" to "Baja", back to "Media" and on to "Alta", and the check on the text would
        // fail.
        QTest::keyClick(p.box, Qt::Key_Down);
        QTest::keyClick(p.box, Qt::Key_Up);
        QTest::keyClick(p.box, Qt::Key_Up);
        EXPECT_EQ(p.box->currentText(), "Media") << readOnlyControl;
        EXPECT_EQ(p.cds.State(), data::dsBrowse) << readOnlyControl;
        // a choice made in the list is taken back
        p.box->setCurrentIndex(0);
        // Setting the index from code does not emit activated, which Qt keeps for the user's own
        // choices, so the signal is emitted by hand to play a click in the list.
        emit p.box->activated(0);
        EXPECT_EQ(p.box->currentText(), "Media") << readOnlyControl;
        p.other->setFocus();
        EXPECT_EQ(p.field(), "1") << readOnlyControl;
    }
}

// The field's type decides which characters are accepted. In "1a2" the letter is dropped with one
// beep and "12" remains, while the "e" of "-15e3" passes in a real field. Text fields filter
// nothing, and a date field takes the slash.
TEST(TDBCmbCodigoBox, ACharacterTheFieldDoesNotTakeBeepsAndIsDropped) {
    struct Case {
        const char* name;
        data::FieldType type;
        const char* typed;
        const char* shown;
        int beeps;
    } cases[] = {
        {"integer digits and sign", data::FieldType::Integer, "-12", "-12", 0},
        {"integer letters", data::FieldType::Integer, "1a2", "12", 1},
        {"small integer point", data::FieldType::SmallInt, "3.5", "35", 1},
        {"large integer blank", data::FieldType::LargeInt, "4 4", "44", 1},
        {"real exponent", data::FieldType::Float, "-15e3", "-15e3", 0},
        {"real letters", data::FieldType::Float, "2x", "2", 1},
        {"currency letters", data::FieldType::Currency, "7$5", "75", 1},
        {"text takes anything", data::FieldType::String, "Dia 2x!", "Dia 2x!", 0},
        {"fixed text", data::FieldType::FixedChar, "#-a", "#-a", 0},
        {"date", data::FieldType::Date, "1/3", "1/3", 0},
    };
    for (const Case& c : cases) {
        data::ClientDataSet cds;
        SDataSource ds{&cds};
        // Only the text types need a size; 20 leaves room for the longest text typed, "Dia 2x!".
        const bool texto = c.type == data::FieldType::String || c.type == data::FieldType::FixedChar;
        cds.GetFieldDefs().Add("CODIGO", c.type, texto ? 20 : 0);
        cds.CreateDataSet();
        // A new record puts the dataset in a state that accepts input; otherwise the keys could be
        // refused for a reason other than their character.
        cds.Append();
        QWidget host;
        auto* l = new QVBoxLayout(&host);
        auto* box = new TDBCmbCodigoBox(&host);
        l->addWidget(box);
        // The drop-down style gives the box a line edit to type in, which the check on the shown
        // text reads.
        box->SetStyle(TDBCmbCodigoBox::csDropDown);
        box->setDataSource(&ds).setDataField("CODIGO");
        int beeps = 0;
        box->model().OnBeep = [&beeps] { ++beeps; };
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        box->setFocus();
        QTest::keyClicks(box, QString::fromUtf8(c.typed));
        EXPECT_EQ(box->lineEdit()->text(), QString::fromUtf8(c.shown)) << c.name;
        EXPECT_EQ(beeps, c.beeps) << c.name;
    }
}

// The rows are copied out before closing, since they are needed to fill the dataset again. The box
// follows both steps through its data source without being bound anew.
TEST(TDBCmbCodigoBox, AClosedDatasetShowsNoItem) {
    Prioridad p("1");
    const data::Packet rows = p.cds.Data();
    p.cds.Close();
    EXPECT_EQ(p.box->currentIndex(), -1);
    p.cds.setData(rows);
    EXPECT_EQ(p.box->currentText(), "Media");
}

// The first item added to an empty combo becomes the current one, hence the code "1" before
// anything is chosen. Asking for an unknown code returns false and also clears the selection, so
// the previous code "15" does not linger.
TEST(TVsCmbCodigo, TheSelectedItemStandsForItsCode) {
    TVsCmbCodigo c;
    c.addItem("Empresa de Demostración", "1").addItem("Servicios Andinos", "2").addItem("Textiles", "15");
    EXPECT_EQ(c.Codigo(), "1");
    EXPECT_TRUE(c.setCodigo("15"));
    EXPECT_EQ(c.currentText(), "Textiles");
    EXPECT_FALSE(c.setCodigo("99"));
    EXPECT_EQ(c.Codigo(), "");
    c.setCurrentIndex(1);
    EXPECT_EQ(c.Codigo(), "2");
    c.setCodigos({"1"});  // a shorter code list: the item stands for no code
    EXPECT_EQ(c.Codigo(), "");
    c.setFixedWidth(240);
    c.setCurrentIndex(0);
    veltra::test::screenshot(&c, "tvscmbcodigo");
}
