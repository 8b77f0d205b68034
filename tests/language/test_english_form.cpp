// Opening the module's form for demo company 2 shows it in English, company 1 in Spanish, end to
// end: the company's language and the service address come from the server's tables through the
// scratch provider, the dictionary through a real SOAP call to the server's translation service,
// and the language component translates a real form built from the payments tabulation form's
// texts. Both are written to build/screenshots/.
#include "language/tvlng_defi.h"
#include "language/widgets/widget_component_access.h"
#include "language/zorvi_client_object.h"
#include "platform/data/client_dataset.h"
#include "platform/data/provider_interface.h"
#include "support/appserver_fixture.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace veltra;
using namespace veltra::test;
using namespace veltra::language;

namespace {

// A line edit that reports a dataset field name through DataAware. The form uses it for one input,
// so that a label can be tied to a field and not only to its own text.
class FieldEdit : public QLineEdit, public DataAware {
  public:
    FieldEdit(const QString& field, QWidget* parent) : QLineEdit(parent), field_(field) {}
    QString DataField() const override { return field_; }

  private:
    QString field_;
};

// The employee query's fields with their display labels.
const QList<std::pair<const char*, const char*>> kFields = {
    {"COD_EMPL", "Identificación"}, {"NOM_EMPL", "Nombres"},          {"APE_EMPL", "Apellidos"},
    {"NRO_CONT", "Contrato"},       {"COD_CCOS", "Centro de Costos"}, {"SUE_BASI", "Sueldo Básico"},
    {"NOM_CARG", "Nombre Cargo"},   {"FEC_INGR", "Fecha Ingreso"},    {"COD_PROT", "Código"},
};

// A form with the payments tabulation form's texts.
class TabulationForm : public QWidget {
  public:
    // The order matters here: the fields go into cds first, because the table takes its column
    // count from kFields and the closing showGridTitles() reads the labels back from cds. A text
    // added to this form also needs an entry in the served dictionary, since the English test
    // demands that each text listed by texts() changes.
    TabulationForm() {
        setWindowTitle(QStringLiteral("FrmNmVadar - Virevevo de Zevez"));
        for (const auto& [name, label] : kFields) {
            data::FieldDef d;
            // Field names are plain ASCII, so Latin-1 is enough; the labels carry accents and must
            // be decoded as UTF-8.
            d.Name = QString::fromLatin1(name);
            d.DisplayLabel = QString::fromUtf8(label);
            cds.AddField(d);
        }
        // The component works on the form's own cds by address, so labels translated through it
        // are the ones showGridTitles() and texts() read afterwards.
        new DataSetComponent(this, QStringLiteral("QryNmVadar"), &cds);

        auto* root = new QVBoxLayout(this);
        tabs = new QTabWidget(this);
        root->addWidget(tabs);

        auto* params = new QWidget;
        auto* grid = new QGridLayout(params);
        auto* dates = new QFormLayout;
        dates->addRow(QStringLiteral("Fecha Inicial"), new QLineEdit(QStringLiteral("01/03/2024")));
        dates->addRow(QStringLiteral("Fecha Final"), new QLineEdit(QStringLiteral("31/03/2024")));
        grid->addLayout(dates, 0, 0);

        // The outer blanks belong to the caption. The served dictionary holds "Tipos de Nómina"
        // without them, and the English test still expects this title to change.
        auto* types = new QGroupBox(QStringLiteral(" Tipos de Nómina "));
        auto* tl = new QGridLayout(types);
        const char* names[] = {"Normal",    "Vacaciones",          "Definitiva",  "Adicional",
                               "Cesantías", "Primas Extralegales", "Extranómina", "Primas"};
        // Fills two columns row by row: i = 5, "Primas Extralegales", lands in row 2, column 1.
        // The bound must stay equal to the length of names.
        for (int i = 0; i < 8; ++i) {
            auto* box = new QCheckBox(QString::fromUtf8(names[i]));
            box->setChecked(true);
            tl->addWidget(box, i / 2, i % 2);
        }
        grid->addWidget(types, 1, 0);

        auto* source = new QGroupBox(QStringLiteral(" Fuente de Datos "));
        auto* sl = new QVBoxLayout(source);
        sl->addWidget(new QRadioButton(QStringLiteral("Prenómina")));
        auto* acumulados = new QRadioButton(QStringLiteral("Acumulados"));
        acumulados->setChecked(true);
        sl->addWidget(acumulados);
        grid->addWidget(source, 0, 1);

        auto* options = new QGroupBox(QStringLiteral("Opciones"));
        auto* ol = new QVBoxLayout(options);
        ol->addWidget(new QCheckBox(QStringLiteral("Envía Correo")));
        ol->addWidget(new QCheckBox(QStringLiteral("Calcula Salario por Dia")));
        grid->addWidget(options, 1, 1);

        auto* proto = new QGroupBox(QStringLiteral(" Prototipo para Excluir Conceptos "));
        auto* pl = new QHBoxLayout(proto);
        // The field name is in lower case while cds declares COD_PROT, so finding its label takes
        // a match that ignores case.
        auto* code = new FieldEdit(QStringLiteral("cod_prot"), proto);
        code->setText(QStringLiteral("2"));
        codeLabel = new QLabel(QStringLiteral("Código"));
        // The buddy is the only link from this label to the cod_prot edit. The test reads
        // codeLabel to check a label bound to a field.
        codeLabel->setBuddy(code);
        pl->addWidget(codeLabel);
        pl->addWidget(code);
        pl->addWidget(new QLabel(QStringLiteral("Nombre")));
        pl->addWidget(new QLineEdit(QStringLiteral("Sin descuentos")));
        grid->addWidget(proto, 2, 0, 1, 2);
        grid->addWidget(new QCheckBox(QStringLiteral("Simular Self Services")), 3, 0);
        tabs->addTab(params, QStringLiteral("Parámetros"));

        auto* employees = new QWidget;
        auto* el = new QVBoxLayout(employees);
        el->addWidget(new QLabel(QStringLiteral("Nro. Registros ( 0 )")));
        // No rows are needed, as only the header is compared. The column count must match the
        // fields in cds, or showGridTitles() would leave columns without a title or drop titles.
        table = new QTableWidget(0, int(kFields.size()));
        el->addWidget(table);
        tabs->addTab(employees, QStringLiteral("Empleados a Procesar"));
        auto* progress = new QWidget;
        auto* pg = new QFormLayout(progress);
        // addRow() with a string creates the label itself, so the text still turns up among the
        // form's children. The empty label beside it adds nothing to texts(), which skips blank
        // captions.
        pg->addRow(QStringLiteral("Último Registro Procesado:"), new QLabel);
        pg->addRow(QStringLiteral("Tiempo Transcurrido:"), new QLabel);
        pg->addRow(new QLabel(QStringLiteral("Procesando...")), new QLabel(QStringLiteral("0 de 0")));
        pg->addRow(new QPushButton(QStringLiteral("Actualizar")),
                   new QPushButton(QStringLiteral("Cancelar")));
        tabs->addTab(progress, QStringLiteral("Estadísticas del Proceso"));

        auto* buttons = new QHBoxLayout;
        auto* select = new QPushButton(QStringLiteral("&Selección"));
        select->setToolTip(QStringLiteral("Selección y ordenamientos"));
        auto* accept = new QPushButton(QStringLiteral("&Aceptar"));
        accept->setToolTip(QStringLiteral("Aceptar proceso"));
        buttons->addStretch();
        for (QPushButton* b : {select, accept, new QPushButton(QStringLiteral("&Errores"))})
            buttons->addWidget(b);
        // The buttons were created without a parent. Adding this layout to the form's root layout
        // makes them children of the form, which then owns them and lets findChildren() reach
        // them.
        root->addLayout(buttons);
        showGridTitles();
        resize(640, 420);
    }

    // The grid shows the dataset's display labels, as a data grid does.
    void showGridTitles() {
        // The header receives copies of the labels, so it doesn't follow later changes in cds.
        // After a translation this must run again, as openInLanguageOfCompany() does.
        QStringList titles;
        for (int i = 0; i < cds.FieldCount(); ++i) titles << cds.Fields(i).DisplayLabel();
        table->setHorizontalHeaderLabels(titles);
    }

    // Every caption, hint and list item of the form.
    QStringList texts() const {
        // Two forms built by the same constructor list their children in the same order, which
        // lets the test compare the lists index by index. findChildren() doesn't return the form
        // itself, so the window title isn't part of the result.
        QStringList out;
        const ComponentAccess& a = ComponentAccess::current();
        for (QObject* c : findChildren<QObject*>()) {
            // Trimming serves only to skip blank texts; what goes into the list keeps its outer
            // blanks, so a change in them would show up as a difference too.
            if (auto caption = a.caption(c); caption && !caption->trimmed().isEmpty()) out << *caption;
            if (auto hint = a.hint(c); hint && !hint->trimmed().isEmpty()) out << *hint;
            if (auto items = a.items(c)) out += *items;
        }
        // Dataset fields aren't QObject children found above, so their labels are appended last,
        // in field order.
        for (int i = 0; i < cds.FieldCount(); ++i) out << cds.Fields(i).DisplayLabel();
        return out;
    }

    // Public because the test and showGridTitles() callers work on the form directly. The pointers
    // below don't own their widgets: Qt's parent chain does, so they are valid as long as the form
    // lives.
    data::ClientDataSet cds;
    QTabWidget* tabs;
    QTableWidget* table;
    QLabel* codeLabel;
};

// The ancestor form's language steps, on the session's scratch provider.
QString firstText(data::IProvider& p, const QString& sql, const data::ParamValue& param) {
    // Returns the first column of the first row where it isn't null or blank, untrimmed. With no
    // such row the result is an empty string, which the caller turns into language 0 or into a
    // missing address, and both mean that no dictionary is requested.
    const data::Packet r = p.getRecords(QStringLiteral("DtsPTemporal"), sql, {param});
    for (const VariantArray& row : r.rows)
        if (!row.value(0).isEmptyOrNull() && !row.value(0).toString().trimmed().isEmpty())
            return row.value(0).toString();
    return QString();
}

// Looks up the company's language, then the service address, fetches the dictionary and
// translates. Translate() runs even when no dictionary was obtained, and the Spanish case relies
// on the texts staying as they are then.
void openInLanguageOfCompany(TabulationForm& form, TVLngDefi& lng, rpc::DCOMConnection& c, int company) {
    // UPPER of a number is text on SQLite: the code goes as text to compare equal
    const int language =
        firstText(
            c.Provider(),
            QStringLiteral("SELECT COD_LANG\r\nFROM GN_EMPRE\r\nWHERE UPPER(COD_EMPR) = :PSM_COD_EMPR"),
            {QStringLiteral("PSM_COD_EMPR"), data::FieldType::String, Variant(QString::number(company))})
            .toInt();
    // A wrong language is recorded but doesn't stop the function, so the remaining steps still run
    // with the value that was read.
    EXPECT_EQ(language, company == 2 ? 2 : 1);
    const QString address =
        firstText(c.Provider(),
                  QStringLiteral("SELECT WES_URLU\r\nFROM GN_WEBSE\r\nWHERE UPPER(TIP_SERV) = :PST_TIP_SERV"),
                  {QStringLiteral("PST_TIP_SERV"), data::FieldType::String, Variant("EML")});
    if (language > 0 && !address.trimmed().isEmpty()) {
        TZORVIClientObject client(address.trimmed());
        // The address in the table may be relative, so the client needs the connection's server to
        // complete it before the call is made.
        client.setAppServer(TZORVIClientObject::appServerOf(c));
        Variant out;
        QString error;
        // Only result 0 brings a dictionary, as JSON text in out[0]. Any other result leaves lng
        // without one and error goes unreported here; for company 2 the failure then shows in the
        // test's check of diccionariosCreados().
        if (client.Especificacion(Variant(VariantArray{Variant(language), Variant("VNmVadar")}), out,
                                  error) == 0)
            lng.SetJsonText(out[0].toString());
    }
    lng.Translate(&form);
    // The grid header still holds the titles copied by the constructor, so it is refreshed from
    // the labels in cds.
    form.showGridTitles();
}

void screenshot(QWidget& w, const QString& name) {
    const QString dir = QDir(binaryDir()).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    // The window is shown and its pending events are processed before the grab, so layout and
    // painting have taken place. Without a writable directory the save returns false and the test
    // fails.
    w.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
}

}  // namespace

TEST(EnglishForm, CompanyTwoOpensInEnglishAndCompanyOneInSpanish) {
    // texts() and the translation reach widgets through ComponentAccess::current(), so the widget
    // access has to be installed before the first form is read.
    widgets::installWidgetAccess();
    QString reason;
    AppServerFixture* s = sharedAppServer(ServerDb::SQLite, &reason);
    ASSERT_TRUE(s) << reason.toStdString();

    TabulationForm spanish;
    // Taken before any language step, this list is the baseline for both halves: the Spanish form
    // must still equal it after opening, and the English one must differ from it in each position.
    const QStringList original = spanish.texts();
    auto c1 = s->session(QStringLiteral("SUPERVIS"), 1);
    TVLngDefi lng1(&spanish);
    openInLanguageOfCompany(spanish, lng1, *c1, 1);
    EXPECT_EQ(spanish.texts(), original);
    EXPECT_FALSE(lng1.diccionariosCreados());
    screenshot(spanish, QStringLiteral("language_form_es"));

    TabulationForm english;
    auto c2 = s->session(QStringLiteral("SUPERVIS"), 2);
    TVLngDefi lng2(&english);
    openInLanguageOfCompany(english, lng2, *c2, 2);
    // Fatal on purpose: without a dictionary each comparison below would fail and bury the real
    // cause.
    ASSERT_TRUE(lng2.diccionariosCreados());
    const QStringList translated = english.texts();
    // The loop indexes both lists with one counter, so equal sizes are a precondition and not just
    // another check.
    ASSERT_EQ(translated.size(), original.size());
    // A text spelled alike in both languages would fail here. "Normal", for instance, needs a
    // dictionary entry with a different English wording.
    for (int i = 0; i < original.size(); ++i)
        EXPECT_NE(translated[i], original[i]) << "not translated: " << original[i].toStdString();
    EXPECT_EQ(english.tabs->tabText(0), "Parameters");
    EXPECT_EQ(english.codeLabel->text(), "Code") << "the label bound to cod_prot";
    // Reads the header and not cds, so it also proves that the titles were refreshed after the
    // translation.
    EXPECT_EQ(english.table->horizontalHeaderItem(0)->text(), "Identification");
    screenshot(english, QStringLiteral("language_form_en"));
}
