/*
 * Puts the controls on five tab pages and feeds them from client datasets that the window owns and
 * that reach the server through one borrowed connection. The constructor creates the shared
 * datasets and ties them to their data sources first, because the page builders then bind widgets
 * to them by pointer. The contracts set serves both the dates and the codes page, so choosing or
 * editing a contract on one shows on the other. Lookup validation runs through a query registered
 * at class level, which the constructor sets and the destructor withdraws.
 */
#include "gallery_window.h"

#include "controls/e_abort.h"
#include "controls/lov.h"
#include "controls/widgets/db_cmb_codigo_box.h"
#include "controls/widgets/veltra_db_grid.h"
#include "controls/widgets/vp_field.h"
#include "controls/widgets/vs_cmb_codigo.h"
#include "controls/widgets/vs_fecha.h"
#include "controls/widgets/vsdb_qbe.h"
#include "platform/datetime.h"
#include "platform/fmt.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/ui/application.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace gallery {

using namespace veltra;
using namespace veltra::controls;

namespace {

// Lays the widgets out from left to right; the closing stretch takes the spare width, so they keep
// to the left. The layout reparents them to the new row widget, whatever parent they were created
// with.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    for (QWidget* x : widgets) l->addWidget(x);
    l->addStretch();
    return w;
}

// Disabling the label only greys its text, which sets the explanation apart from the labels of the
// fields.
QLabel* note(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setEnabled(false);
    return l;
}

}  // namespace

GalleryWindow::GalleryWindow(rpc::DCOMConnection& conn, int company, QWidget* parent)
    : QWidget(parent), conn_(conn), company_(company) {
    setWindowTitle(QStringLiteral("Veltra - Galería de controles"));
    resize(760, 520);
    // The company is an int, so the text joined into the statements below is just its digits:
    // company 1 gives "WHERE COD_EMPR = 1 ORDER BY COD_EMPL".
    const QString empresa = QString::number(company_);
    contratos_ =
        dataSet(QStringLiteral("DtsPTemporal"),
                QStringLiteral("SELECT COD_EMPL, NRO_CONT, COD_CARG, TIP_SALA, FEC_INGR FROM NM_CONTR "
                               "WHERE COD_EMPR = ") +
                    empresa + QStringLiteral(" ORDER BY COD_EMPL"));
    // The contracts must be writable, since the date button writes FEC_INGR and the salary combo
    // writes TIP_SALA into the current record.
    contratos_->setReadOnly(false);
    contratos_->Open();
    contratosSrc_.setDataSet(contratos_.get());
    empleados_ =
        dataSet(QStringLiteral("DtsPTemporal"),
                QStringLiteral("SELECT COD_EMPL, NOM_EMPL, APE_EMPL, SEX_EMPL, FEC_NACI FROM BI_EMPLE"));
    empleadosSrc_.setDataSet(empleados_.get());
    notas_ =
        dataSet(QStringLiteral("DtsPGnNotas"),
                QStringLiteral("SELECT FOR_NOTA, RMT_NOTA, TEM_NOTA, PRI_ALER FROM GN_NOTAS WHERE FOR_NOTA = "
                               "'TFrmGaleria'"));
    // Overrides the setting dataSet() gives, so that the plain Post on the reconciliation page is
    // enough to send a note to the server.
    notas_->setAutoApply(true);
    notas_->Open();
    notasSrc_.setDataSet(notas_.get());
    validacion_ = dataSet(QStringLiteral("DtsPTemporal"), QString());
    // The lookup fields get a bare pointer, while the window keeps the ownership; the destructor
    // therefore has to take the pointer back.
    LookupField::setQuery(validacion_.get());

    auto* l = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    l->addWidget(pages_);
    // main() names its screenshots by tab index, 0 for the dates up to 4 for the reconciliation,
    // so a page added or moved here needs the same change in its list of names.
    pages_->addTab(datesPage(), QStringLiteral("&Fechas"));
    pages_->addTab(codesPage(), QStringLiteral("&Códigos"));
    pages_->addTab(lookupPage(), QStringLiteral("&Lista de valores"));
    pages_->addTab(qbePage(), QStringLiteral("&Consulta (QBE)"));
    pages_->addTab(reconcilePage(), QStringLiteral("Co&nciliación"));
}

// Both calls act on class-level state that outlives the window. A destructor's body runs before
// the members are destroyed, so the shared query pointer is withdrawn while validacion_ still
// exists.
GalleryWindow::~GalleryWindow() {
    LookupField::setQuery(nullptr);
    LookupField::resetRegistry();
}

// Returns a dataset that is set up but not open, so the caller can still change its read-only or
// auto-apply setting before Open. It keeps the address of the connection's provider, so the
// connection must outlive it.
std::unique_ptr<SClientDataSet> GalleryWindow::dataSet(const QString& provider, const QString& sql) {
    auto ds = std::make_unique<SClientDataSet>();
    ds->setRemoteServer(&conn_.Provider()).setProviderName(provider);
    ds->setAutoApply(false);
    ds->SetCommandText(sql);
    return ds;
}

QWidget* GalleryWindow::datesPage() {
    // Created without a parent, as in the other page builders; addTab in the constructor gives it
    // to the tab widget, which then owns it.
    auto* page = new QWidget;
    auto* f = new QFormLayout(page);
    auto* edit = new QLineEdit(fmt::dateToStr(dt::today()), page);
    edit->setFixedWidth(110);
    auto* fecha = new TVsFecha(page);
    // the host copies its edit into the button before the calendar opens, and back afterwards
    fecha->OnMouseDown = [edit, fecha] { fecha->setFecha(edit->text()); };
    // If the button still holds no known date after the calendar, the text typed in the edit stays
    // as it was.
    fecha->OnClick = [edit, fecha] {
        if (fecha->Fecha() != kFechaUnknown) edit->setText(fecha->Fecha());
    };
    f->addRow(QStringLiteral("Fecha &inicial:"), row(page, {edit, fecha}));

    auto* grid = new TVeltraDBgrid(page);
    grid->setDataSource(&contratosSrc_);
    auto* ingreso = new TVsFecha(page);
    // This button needs no handlers like those above: it is bound to the field and works on the
    // contract selected in the grid.
    ingreso->SetDataSource(&contratosSrc_).DarCampo(QStringLiteral("FEC_INGR"));
    f->addRow(QStringLiteral("Ingreso del contrato elegido:"), row(page, {ingreso}));
    f->addRow(note(QStringLiteral("El botón de la fila de arriba escribe en el cuadro de texto; el de abajo "
                                  "escribe la fecha de ingreso del contrato elegido en la grilla."),
                   page));
    f->addRow(grid);
    return page;
}

QWidget* GalleryWindow::codesPage() {
    auto* page = new QWidget;
    auto* f = new QFormLayout(page);
    auto* empresas = new TVsCmbCodigo(page);
    empresas->setMinimumWidth(280);
    // This dataset is local to the method: the loop copies names and codes into the combo as text,
    // so nothing needs it once the page is built.
    auto cds = dataSet(QStringLiteral("DtsPTemporal"),
                       QStringLiteral("SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE ORDER BY COD_EMPR"));
    cds->Open();
    for (cds->First(); !cds->Eof(); cds->Next())
        empresas->addItem(cds->FieldByName(QStringLiteral("NOM_EMPR")).AsString(),
                          cds->FieldByName(QStringLiteral("COD_EMPR")).AsString());
    auto* codigo = new QLabel(page);
    auto showCode = [empresas, codigo] { codigo->setText(QStringLiteral("código ") + empresas->Codigo()); };
    connect(empresas, &QComboBox::currentIndexChanged, codigo, showCode);
    empresas->setCodigo(QString::number(company_));
    // The signal comes only when the index changes. The first item added to an empty combo is
    // already current, so if the company is in the first row, selecting it changes nothing and the
    // label would stay blank without this call.
    showCode();
    f->addRow(QStringLiteral("&Empresa:"), row(page, {empresas, codigo}));

    auto* salario = new TDBCmbCodigoBox(page);
    // Names and codes pair up by position, so both lists must keep the same order and length: a
    // contract with TIP_SALA "I" shows "Integral".
    salario->SetItems({QStringLiteral("Fijo"), QStringLiteral("Integral")})
        .SetCodigos({QStringLiteral("F"), QStringLiteral("I")});
    salario->setDataSource(&contratosSrc_).setDataField(QStringLiteral("TIP_SALA"));
    salario->setMinimumWidth(160);
    f->addRow(QStringLiteral("&Tipo de salario:"), row(page, {salario}));
    auto* grid = new TVeltraDBgrid(page);
    grid->setDataSource(&contratosSrc_);
    f->addRow(
        note(QStringLiteral("El combo muestra el nombre y guarda el código (F, I) en la columna TIP_SALA "
                            "del contrato elegido al salir de él."),
             page));
    f->addRow(grid);
    return page;
}

QWidget* GalleryWindow::lookupPage() {
    auto* page = new QWidget;
    auto* f = new QFormLayout(page);
    auto* prototipo = new QLineEdit(page);
    prototipo->setFixedWidth(80);
    auto* nombre = new QLabel(page);
    auto* lupa = new TVPField(page);
    lupa->setName(QStringLiteral("VPFProtot"));
    lupa->SetServidor(&conn_);
    lupa->SetVariables({QStringLiteral("COD_PROT"), QStringLiteral("NOM_PROT")})
        .SetTitulos({QStringLiteral("Código"), QStringLiteral("Nombre")})
        .setTitulo(QStringLiteral(" Lista de Prototipos "));
    const QString empresa = QString::number(company_);
    lupa->OnClick = [prototipo, nombre, empresa](TVPField& b) {
        b.SetSQL(QStringLiteral(" SELECT COD_PROT, NOM_PROT  FROM NM_TPROT  WHERE (COD_EMPR = ") + empresa +
                 QStringLiteral(") "));
        try {
            // False means nothing was chosen, and both texts stay. The values follow the column
            // order of the SELECT: 0 is COD_PROT, 1 is NOM_PROT.
            if (LOVText(b)) {
                prototipo->setText(b.Valores().value(0));
                nombre->setText(b.Valores().value(1));
            }
        } catch (const std::exception& e) {
            ui::application().HandleException(e);
        }
    };
    f->addRow(QStringLiteral("&Prototipo:"), row(page, {prototipo, lupa, nombre}));

    // typed-code validation on a field of a local record
    cargo_ = std::make_unique<data::ClientDataSet>();
    cargo_->setName(QStringLiteral("QryCargo"));
    data::FieldDef def{QStringLiteral("COD_CARG"), data::FieldType::String, 6};
    def.DisplayLabel = QStringLiteral("Cargo");
    cargo_->AddField(def);
    // Builds the record in memory from the field definition, with no provider or statement. The
    // Append that follows supplies the one record into which the typed code is written.
    cargo_->CreateDataSet();
    cargo_->Append();
    auto* cargo = new QLineEdit(page);
    cargo->setFixedWidth(80);
    auto* cargoNombre = new QLabel(page);
    auto* valida = new TVPField(page);
    valida->setName(QStringLiteral("VPFCargo"));
    valida->SetServidor(&conn_).setDataBaseName(QStringLiteral("VELTRA")).SetDataSet(cargo_.get());
    valida->SetVariables({QStringLiteral("COD_CARG")}).SetDestino({QStringLiteral("COD_CARG")});
    valida->SetTitulos({QStringLiteral("Código"), QStringLiteral("Cargo")})
        .setTitulo(QStringLiteral(" Cargos "));
    valida->setLookUpField(QStringLiteral("NOM_CARG")).setValidate(true);
    valida->AssignSQL = [empresa](LookupField& l) {
        l.SetSQL(QStringLiteral("SELECT COD_CARG, NOM_CARG FROM BI_CARGO WHERE COD_EMPR = ") + empresa);
    };
    valida->OnClick = [cargo, empresa](TVPField& b) {
        // The statement is assigned here, before the list opens, because this handler sets no SQL
        // of its own as the prototype one does.
        b.AssignSQL(b);
        if (LOVText(b)) cargo->setText(b.Valores().value(0));
        // setText does not emit editingFinished, so it is emitted by hand and a picked code takes
        // the same validation path as a typed one. It is also emitted when the list is cancelled,
        // which checks the present text again.
        emit cargo->editingFinished();
    };
    LookupField::Conectar_Eventos();
    connect(cargo, &QLineEdit::editingFinished, cargoNombre, [this, cargo, cargoNombre, valida] {
        try {
            // The field has to hold the new code before the lookup asks for its name; " 12 " is
            // stored as "12".
            cargo_->FieldByName(QStringLiteral("COD_CARG")).setAsString(cargo->text().trimmed());
            cargoNombre->setText(valida->LookUpValue());
        } catch (const EAbort&) {
            // An abort shows no message here: the old name is cleared and the code selected, so
            // that the next keystroke replaces it. Other exceptions go to the application's
            // handler.
            cargoNombre->clear();
            cargo->selectAll();
        } catch (const std::exception& e) {
            ui::application().HandleException(e);
        }
    });
    f->addRow(QStringLiteral("C&argo (se valida al salir):"), row(page, {cargo, valida, cargoNombre}));
    f->addRow(
        note(QStringLiteral("El código escrito viaja como parámetro de la consulta; pruebe con comillas, "
                            "% o ; y verá que se rechaza como un valor más."),
             page));
    return page;
}

QWidget* GalleryWindow::qbePage() {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    auto* qbe = new qbe::TVSDBQbe(page);
    qbe->SetDataset(empleados_.get());
    qbe->setOwnerName(QStringLiteral("TFrmGaleria")).setPermiteFiltro(true);
    qbe->setFormatoFecha(fmt::settings().shortDateFormat);
    qbe->Inicializar(false);
    qbe->FCodEmpr = QString::number(company_);
    // The condition is never true, so the grid starts without employees until the user runs a
    // query from the dialog.
    qbe->Vquery(QStringLiteral(" AND 1=0"));
    auto* sentencia = new QLabel(page);
    sentencia->setWordWrap(true);
    sentencia->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* grid = new TVeltraDBgrid(page);
    grid->setDataSource(&empleadosSrc_);
    auto* text = new QLabel(QStringLiteral("Empleados (el botón abre el diálogo de consulta):"), page);
    l->addWidget(row(page, {text, qbe}));
    l->addWidget(grid, 1);
    l->addWidget(sentencia);
    // Set after the first Vquery, so it serves the later openings; the first statement is put in
    // the label by the line below.
    empleados_->AfterOpen = [sentencia](data::ClientDataSet& ds) { sentencia->setText(ds.CommandText()); };
    sentencia->setText(empleados_->CommandText());
    return page;
}

QWidget* GalleryWindow::reconcilePage() {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->addWidget(
        note(QStringLiteral("Las notas se graban en GN_NOTAS por el proveedor DtsPGnNotas. Una prioridad "
                            "fuera de 0, 1 y 2 la rechaza la base de datos y aparece el diálogo de "
                            "conciliación."),
             page));
    auto* grabar = new QPushButton(QStringLiteral("&Grabar una nota con prioridad 9"), page);
    l->addWidget(row(page, {grabar}));
    auto* grid = new TVeltraDBgrid(page);
    grid->setDataSource(&notasSrc_);
    l->addWidget(grid, 1);
    connect(grabar, &QPushButton::clicked, this, [this] {
        try {
            // Settles any edit still pending in the grid before a new record is started.
            notas_->CheckBrowseMode();
            // Counted before Append, so the new record is not included: with three notes loaded,
            // the next number is 4.
            const int next = notas_->RecordCount() + 1;
            notas_->Append();
            // Must match the FOR_NOTA condition of the constructor's query, or the note would not
            // belong to the set that the grid shows.
            notas_->FieldByName(QStringLiteral("FOR_NOTA")).setAsString(QStringLiteral("TFrmGaleria"));
            notas_->FieldByName(QStringLiteral("RMT_NOTA")).setAsInteger(next);
            notas_->FieldByName(QStringLiteral("TEM_NOTA")).setAsString(QStringLiteral("Nota de la galería"));
            // Deliberately outside 0, 1 and 2, so that the Post below provokes the rejection this
            // page demonstrates.
            notas_->FieldByName(QStringLiteral("PRI_ALER")).setAsString(QStringLiteral("9"));
            notas_->Post();
        } catch (const std::exception& e) {
            ui::application().HandleException(e);
        }
    });
    return page;
}

}  // namespace gallery
