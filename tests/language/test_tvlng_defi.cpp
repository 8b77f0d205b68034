// The language component on a real Qt form: the three passes, their keys (trimmed, without regard
// to case), list positions, field and label passes, a document without "campo", a second
// SetJsonText, and the control list.
#include "language/tvlng_defi.h"
#include "language/widgets/widget_component_access.h"
#include "platform/data/client_dataset.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

using namespace veltra;
using namespace veltra::language;

namespace {

// A document from {kind: [[original, translation], ...]}.
QString document(const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& parts) {
    // A kind that is left out of parts gets no key at all, which is how the tests build a document
    // without "campo" or "texto". Entries keep the order of their vector, and the dictionary test
    // needs that order because two of its entries share one key.
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (const auto& [kind, entries] : parts) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        // The braces of two string-keyed pairs make a JSON object, so {"uno", "One"} is appended
        // as {"original": "uno", "traducido": "One"}.
        for (const auto& [o, t] : entries) list.push_back({{"original", o}, {"traducido", t}});
        doc[kind] = {{"traducciones", list}};
    }
    return QString::fromStdString(doc.dump());
}

// A data-bound edit as the suite's data controls are: a DataField.
class FieldEdit : public QLineEdit, public DataAware {
  public:
    FieldEdit(const QString& field, QWidget* parent) : QLineEdit(parent), field_(field) {}
    QString DataField() const override { return field_; }

  private:
    QString field_;
};

// The raw pointers are not owned here: the widgets are children of form, directly or through the
// layout, and are deleted with it. Several captions differ from their dictionary keys in blanks or
// case on purpose, so changing a text here can empty a test of its meaning.
struct Form {
    QWidget form;
    QPushButton* ok;
    QLabel* hinted;
    QLineEdit* edit;
    QComboBox* combo;
    QListWidget* list;
    QGroupBox* group;
    QTabWidget* tabs;
    QTableWidget* grid;
    QLabel* boundLabel;
    QLabel* registered;
    QLabel* unregistered;
    data::ClientDataSet cds;

    Form() {
        auto* layout = new QVBoxLayout(&form);
        ok = new QPushButton(QStringLiteral("aceptar"), &form);
        hinted = new QLabel(QStringLiteral("Fecha Inicial"), &form);
        hinted->setToolTip(QStringLiteral(" fecha de inicio"));
        // Same word as the button, but in an editor: it matches the "Aceptar" key and must still
        // stay as it is.
        edit = new QLineEdit(QStringLiteral("Aceptar"), &form);
        combo = new QComboBox(&form);
        combo->addItems({QStringLiteral("Prenómina"), QStringLiteral("Otro"), QStringLiteral("Acumulados")});
        // A position other than 0, so that a list refilled without restoring its selection would
        // show up in the tests.
        combo->setCurrentIndex(2);
        list = new QListWidget(&form);
        list->addItems({QStringLiteral("Normal"), QStringLiteral("Vacaciones"), QStringLiteral("Primas")});
        list->setCurrentRow(1);
        group = new QGroupBox(QStringLiteral(" Tipos de Nómina "), &form);
        tabs = new QTabWidget(&form);
        tabs->addTab(new QWidget, QStringLiteral("Parámetros"));
        grid = new QTableWidget(0, 2, &form);
        grid->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nombre")});
        // The trailing blank and the lower case make this name differ from the "COD_EMPL" key, so
        // the bound label is translated only if the field name is trimmed and compared without
        // case.
        auto* bound = new FieldEdit(QStringLiteral("cod_empl "), &form);
        boundLabel = new QLabel(QStringLiteral("Empleado"), &form);
        // The buddy is the one link from this label to the data field. "Empleado" has no entry of
        // its own in kFull, so a translation of it can come only through the edit's DataField.
        boundLabel->setBuddy(bound);
        registered = new QLabel(QStringLiteral("cualquier cosa"), &form);
        registered->setObjectName(QStringLiteral("LblCodProt"));
        // Its text equals the object name of the registered label, while its own object name is
        // unset. It shows which pass touched it: "texto" finds it by caption, whereas "etiqueta"
        // has to leave it alone.
        unregistered = new QLabel(QStringLiteral("LblCodProt"), &form);
        for (QWidget* w : std::initializer_list<QWidget*>{ok, hinted, edit, combo, list, group, tabs, grid,
                                                          bound, boundLabel, registered, unregistered})
            layout->addWidget(w);
        // The two fields cover the two ways of relabelling. "Fecha" is a key of "texto" while
        // FEC_INGR is missing from "campo"; for cod_empl it is the reverse, its name being in
        // "campo" and its label in neither.
        data::FieldDef fecha;
        fecha.Name = QStringLiteral("FEC_INGR");
        fecha.DataType = data::FieldType::Date;
        fecha.DisplayLabel = QStringLiteral("Fecha");
        cds.AddField(fecha);
        data::FieldDef code;
        code.Name = QStringLiteral("cod_empl");
        code.DataType = data::FieldType::Integer;
        code.DisplayLabel = QStringLiteral("Código del empleado");
        cds.AddField(code);
        // The data set is a plain member and no child of the form; this component, parented to the
        // form, ties the two together under the name QryEmpl.
        new DataSetComponent(&form, QStringLiteral("QryEmpl"), &cds);
    }
};

const QString kFull = document({
    {"texto",
     {{"Aceptar ", "Accept"},
      {"fecha inicial", "Initial Date"},
      {"FECHA DE INICIO", "First day"},
      {"Prenómina", " Pre-payroll "},
      {"Acumulados", "Accumulated"},
      {"Vacaciones", "Vacation"},
      {"Tipos de Nómina", "Payroll Types"},
      {"Parámetros", "Parameters"},
      {"Código", "Code"},
      {"Fecha", "Date"},
      {"LblCodProt", "must not come from texto"}}},
    {"campo", {{"COD_EMPL", "Employee"}}},
    {"etiqueta", {{"lblcodprot", "Prototype code"}, {"uno", "One"}, {"tres", "Three"}}},
});

// A fresh fixture is built for each test, so the captions start untranslated. f is declared before
// lng because lng is constructed with the address of its form. The widget access is installed in
// SetUp, after both exist but before a test calls Translate.
class LanguageForm : public ::testing::Test {
  protected:
    void SetUp() override { widgets::installWidgetAccess(); }
    Form f;
    TVLngDefi lng{&f.form};
};

}  // namespace

TEST_F(LanguageForm, PlainTextPassComparesTrimmedWithoutCase) {
    lng.SetJsonText(kFull);
    lng.Translate(&f.form);
    EXPECT_EQ(f.ok->text(), "Accept");
    EXPECT_EQ(f.hinted->text(), "Initial Date");
    EXPECT_EQ(f.hinted->toolTip(), "First day");
    EXPECT_EQ(f.edit->text(), "Aceptar") << "an editor's text is no caption";
    EXPECT_EQ(f.group->title(), "Payroll Types");
    EXPECT_EQ(f.tabs->tabText(0), "Parameters");
    EXPECT_EQ(f.grid->horizontalHeaderItem(0)->text(), "Code");
    EXPECT_EQ(f.grid->horizontalHeaderItem(1)->text(), "Nombre");
    // No control is registered in this test, so the label is treated like other captions and its
    // text is looked up in "texto".
    EXPECT_EQ(f.unregistered->text(), "must not come from texto");
}

TEST_F(LanguageForm, TranslatedListsKeepTheirSelectedPosition) {
    lng.SetJsonText(kFull);
    lng.Translate(&f.form);
    // The dictionary value is " Pre-payroll "; its outer blanks are gone by the time it reaches
    // the item. "Otro" has no entry and keeps its text and its place.
    EXPECT_EQ(f.combo->itemText(0), "Pre-payroll");
    EXPECT_EQ(f.combo->itemText(1), "Otro");
    EXPECT_EQ(f.combo->itemText(2), "Accumulated");
    EXPECT_EQ(f.combo->currentIndex(), 2);
    EXPECT_EQ(f.list->item(1)->text(), "Vacation");
    EXPECT_EQ(f.list->currentRow(), 1);
}

TEST_F(LanguageForm, FieldsAreRelabelledByLabelAndByNameWithTheirBoundLabels) {
    lng.SetJsonText(kFull);
    lng.Translate(&f.form);
    // Found by the label "Fecha" in "texto". The next field is found by its name in "campo", and
    // the same entry then reaches the label whose buddy is bound to that field.
    EXPECT_EQ(f.cds.FindField("FEC_INGR")->DisplayLabel(), "Date");
    EXPECT_EQ(f.cds.FindField("cod_empl")->DisplayLabel(), "Employee");
    EXPECT_EQ(f.boundLabel->text(), "Employee");
}

TEST_F(LanguageForm, ADocumentWithoutCampoSkipsTheFieldPass) {
    lng.SetJsonText(document({{"texto", {{"Fecha", "Date"}}}}));
    lng.Translate(&f.form);
    // Relabelling by display label needs no more than "texto", so it still happens. What falls
    // away without "campo" is the lookup by field name, and with it the bound label.
    EXPECT_EQ(f.cds.FindField("FEC_INGR")->DisplayLabel(), "Date");
    EXPECT_EQ(f.cds.FindField("cod_empl")->DisplayLabel(), "Código del empleado");
    EXPECT_EQ(f.boundLabel->text(), "Empleado");
    EXPECT_TRUE(lng.campos().isEmpty());
}

TEST_F(LanguageForm, ASecondDocumentDoesNotRebuildTheDictionaries) {
    lng.SetJsonText(document({{"texto", {{"aceptar", "Accept"}}}}));
    lng.Translate(&f.form);
    lng.SetJsonText(document({{"texto", {{"Accept", "Again"}, {"Fecha Inicial", "Start"}}}}));
    lng.Translate(&f.form);
    // The first Translate built the dictionaries and the second one reused them. Had they been
    // rebuilt, "Accept" would have become "Again" and "Fecha Inicial" would read "Start". JsonText
    // does hold the new document, so it is no sign of what Translate uses.
    EXPECT_EQ(f.ok->text(), "Accept");
    EXPECT_EQ(f.hinted->text(), "Fecha Inicial");
    EXPECT_EQ(lng.JsonText().contains("Again"), true);
}

TEST_F(LanguageForm, LabelPassTranslatesRegisteredControlsOnly) {
    // No label key is given, so the item takes the control's object name, LblCodProt, which
    // matches "lblcodprot" without regard to case.
    lng.Controles().Add().setControl(f.registered);
    TVLngGdControlItem& off = lng.Controles().Add().setEtiqueta(QStringLiteral("lblcodprot"));
    off.setControl(f.unregistered);
    off.Activo = false;
    // The strings are keys by item position: "uno" gives item 0 "One" and "tres" gives item 2
    // "Three". "dos" has no entry, so item 1 stays "Otro", and "cuatro" has no fourth item to go
    // to.
    lng.Controles()
        .Add()
        .setControl(f.combo)
        .setEtiqueta(QStringLiteral("nada"))
        .setStrings(
            {QStringLiteral("uno"), QStringLiteral("dos"), QStringLiteral("tres"), QStringLiteral("cuatro")});
    lng.SetJsonText(
        document({{"etiqueta", {{"lblcodprot", "Prototype code"}, {"uno", "One"}, {"tres", "Three"}}}}));
    lng.Translate(&f.form);
    EXPECT_EQ(f.registered->text(), "Prototype code") << "whatever its caption was";
    EXPECT_EQ(f.unregistered->text(), "LblCodProt") << "an inactive item is no registration";
    EXPECT_EQ(f.combo->itemText(0), "One");
    EXPECT_EQ(f.combo->itemText(1), "Otro");
    EXPECT_EQ(f.combo->itemText(2), "Three");
    EXPECT_EQ(f.combo->currentIndex(), 2);
    EXPECT_EQ(f.ok->text(), "aceptar") << "no plain-text pass without \"texto\"";
}

// The last two cases fail differently: one is cut-off JSON, the other is valid JSON whose root is
// an array instead of an object. Neither may throw. Each document gets its own TVLngDefi, since
// dictionaries once built would outlast a new SetJsonText.
TEST_F(LanguageForm, BlankOrBrokenDocumentsTranslateNothing) {
    for (const QString& doc :
         {QString(), QStringLiteral("   "), QStringLiteral("{\"texto\": ["), QStringLiteral("[1, 2]")}) {
        TVLngDefi l(&f.form);
        l.SetJsonText(doc);
        l.Translate(&f.form);
        EXPECT_EQ(f.ok->text(), "aceptar") << doc.toStdString();
        EXPECT_FALSE(l.diccionariosCreados());
    }
}

TEST(TVLngDictionaries, LaterEntriesReplaceEarlierOnesAndValuesAreTrimmed) {
    TVLngDefi l;
    QObject owner;
    l.SetJsonText(document({{"texto", {{" uno ", "first "}, {"UNO", " second"}, {"", "ignored"}}}}));
    l.Translate(&owner);
    ASSERT_TRUE(l.diccionariosCreados());
    // " uno " and "UNO" both become the key "UNO", so the second entry overwrites the first and
    // one is left, with its value trimmed to "second".
    EXPECT_EQ(l.textoPlano().size(), 1);
    EXPECT_EQ(l.textoPlano().value("UNO").TRA_DUCC, "second");
    EXPECT_EQ(l.textoPlano().value("UNO").ToJson(), R"({"TRA_DUCC":"second"})");
}

TEST(TVLngControlList, ItemsNameTheirControlsAndCountTheActiveOnes) {
    QObject form;
    auto* label = new QObject(&form);
    label->setObjectName(QStringLiteral("LblCodProt"));
    TVLngGdControlList list;
    // With neither control nor label key, an item is named by its position in the list.
    EXPECT_EQ(list.Add().GetDisplayName(), "Control 0");
    TVLngGdControlItem& named = list.Add().setControl(label);
    // setControl fills in the label key from the object name when none was set. While the two are
    // equal the display name shows one of them; once they differ it shows the key with the object
    // name in brackets.
    EXPECT_EQ(named.Etiqueta(), "LblCodProt");
    EXPECT_EQ(named.GetDisplayName(), "LblCodProt");
    EXPECT_EQ(named.Owner(), &form);
    named.setEtiqueta(QStringLiteral("cod_prot"));
    EXPECT_EQ(named.GetDisplayName(), "cod_prot (LblCodProt)");
    list[0].Activo = false;
    EXPECT_EQ(list.CountActivos(), 1);
    EXPECT_EQ(list.activeItemOf(label), &named);
    // The item does not own its control. After the deletion it answers null instead of a dangling
    // pointer, so callers have to expect a null control.
    delete label;
    EXPECT_EQ(named.Control(), nullptr);
}

// Messages line by line: whole lines, labels before ": " with or without their colon in the
// dictionary, untranslated lines and line breaks kept, and a new document followed.
TEST(TVLngMessages, LinesAndLabelsAreTranslatedAndTheRestKept) {
    TVLngDefi l;
    l.SetJsonText(document({{"texto",
                             {{"Proceso terminado Exitosamente", "Process finished successfully"},
                              {"Tiempo de Ejecución:", "Run Time:"},
                              {"Resumen", "Summary"},
                              {"Descarga Terminada.", "Download finished."}}}}));
    const std::pair<const char*, const char*> cases[] = {
        {"Proceso terminado Exitosamente\rTiempo de Ejecución: 00:01:02",
         "Process finished successfully\rRun Time: 00:01:02"},
        {"descarga terminada.\r\nResumen: /tmp/a: b.pdf\nSin traducción: 3",
         "Download finished.\r\nSummary: /tmp/a: b.pdf\nSin traducción: 3"},
        {"Tiempo de Ejecución: ", "Run Time: "},
        {"\rProceso terminado Exitosamente\r", "\rProcess finished successfully\r"},
        {"Otra cosa", "Otra cosa"},
        {"", ""},
    };
    // "Resumen: /tmp/a: b.pdf" is split at its first ": ", so the label becomes "Summary" and the
    // rest, with its own colon, is copied. "Tiempo de Ejecución:" is stored with its colon and
    // still yields "Run Time: 00:01:02". The \r, \n and \r\n breaks come back as they were.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(l.TraducirMensaje(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // a form that changes company takes the new document for its messages
    l.SetJsonText(document({{"texto", {{"Otra cosa", "Something else"}}}}));
    // Messages follow the latest SetJsonText, unlike the form texts, whose dictionaries stay as
    // first built. An entry found just in the earlier document is no longer translated.
    EXPECT_EQ(l.TraducirMensaje(QStringLiteral("Otra cosa")), QStringLiteral("Something else"));
    EXPECT_EQ(l.TraducirMensaje(QStringLiteral("Descarga Terminada.")),
              QStringLiteral("Descarga Terminada."));
    l.SetJsonText(QString());
    EXPECT_EQ(l.TraducirMensaje(QStringLiteral("Otra cosa")), QStringLiteral("Otra cosa"));
}
