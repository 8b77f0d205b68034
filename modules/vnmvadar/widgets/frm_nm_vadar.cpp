/*
 * Draws the payments tabulation window and ties it to its engine, NmVadar, which holds the state
 * and takes the decisions. What the clerk does is written into estadoNmVadar first and then passed
 * to an engine handler, mostly inside ejecutar() so that an error is shown to the clerk; the
 * engine announces a change with estadoNmVadarCambiado and refrescar() copies the whole state back
 * to the widgets. In the other direction the engine calls the window as its NmVadarVista for
 * dialogs, lists and focus. Three flags keep these paths apart: refrescando_ while the state is
 * being drawn, saliendo_ while a date's exit check runs, and cerrar_ once the window may close.
 */
#include "modules/vnmvadar/widgets/frm_nm_vadar.h"

#include "controls/lookup_field.h"
#include "controls/lov.h"
#include "controls/s_client_dataset.h"
#include "controls/widgets/veltra_db_grid.h"
#include "controls/widgets/vp_field.h"
#include "controls/widgets/vqbe.h"
#include "controls/widgets/vs_cmb_codigo.h"
#include "controls/widgets/vs_fecha.h"
#include "controls/widgets/vsdb_qbe.h"
#include "forms/form_language.h"
#include "forms/widgets/form_icons.h"
#include "language/widgets/widget_component_access.h"
#include "modules/vnmvadar/widgets/frm_nm_tx_mai.h"
#include "platform/data/data_source.h"
#include "platform/fmt.h"
#include "process/widgets/proceso_debug_menu.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltra::forms {

namespace {

// Fields of the employee query that the grid leaves visible. The list is used for membership
// alone, so its order does not set the column order, and a field added to the query stays hidden
// until its name is added here.
const QStringList kColumnas = {
    QStringLiteral("COD_EMPL"), QStringLiteral("NOM_EMPL"), QStringLiteral("APE_EMPL"),
    QStringLiteral("NRO_CONT"), QStringLiteral("IND_ACTI"), QStringLiteral("COD_TNOM"),
    QStringLiteral("COD_CCOS"), QStringLiteral("COD_CENP"), QStringLiteral("COD_GPRO"),
    QStringLiteral("SUE_BASI"), QStringLiteral("CON_FIJ1"), QStringLiteral("CON_FIJ2"),
    QStringLiteral("CON_FIJ3"), QStringLiteral("COD_INTE"), QStringLiteral("COD_CARG"),
    QStringLiteral("NOM_CARG"), QStringLiteral("RMT_NIVE"), QStringLiteral("COD_NIV1"),
    QStringLiteral("COD_NIV2"), QStringLiteral("COD_NIV3"), QStringLiteral("COD_NIV4"),
    QStringLiteral("COD_NIV5"), QStringLiteral("COD_NIV6"), QStringLiteral("COD_NIV7"),
    QStringLiteral("TIP_SALA"), QStringLiteral("FEC_INGR"), QStringLiteral("REL_EMPL")};

// StrongFocus lets the button be reached with Tab and also take the focus on a click;
// eventFilter() relies on the latter to see that a date was left for a calendar button.
controls::TVsFecha* botonFecha(const QString& name, QWidget* parent) {
    auto* b = new controls::TVsFecha(parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// setText() moves the cursor to the end and drops the selection and the undo history. A typed
// character goes to the state and can come straight back through refrescar(), so an equal text is
// left alone and the clerk can go on typing in the middle of a field.
void ponerTexto(QLineEdit* e, const QString& t) {
    if (e->text() != t) e->setText(t);
}

}  // namespace

// The engine is created here but owned by the base class; nm_ is the same object under its real
// type, which makes the downcast valid. The pages are built before conectar(), because the
// connections and refrescar() use their widgets, and the closing refrescar() replaces the initial
// values set while building with those of the state.
TFrmNmVadar::TFrmNmVadar(SessionContext& session, TDtmNmVadar& dtm, QWidget* parent)
    : TFrmFormaProcesos(std::make_unique<NmVadar>(session, dtm), parent),
      nm_(static_cast<NmVadar&>(engine())) {
    setObjectName(QStringLiteral("FrmNmVadar"));
    setWindowTitle(QStringLiteral("FrmNmVadar - Virevevo de Zevez"));
    nm_.setVista(this);
    controls::instalarListaDeValores();

    PgeProceso = new QTabWidget(this);
    PgeProceso->setObjectName(QStringLiteral("PgeProceso"));
    // The order of these calls has to match the values of PaginaNmVadar (Parametros 0, Registros
    // 1, WS 2, Progreso 3): refrescar() and the tab signal convert between index and enum with a
    // plain cast, so a page inserted in between would shift the ones after it.
    PgeProceso->addTab(crearParametros(), QStringLiteral("Parámetros"));
    PgeProceso->addTab(crearRegistros(), QStringLiteral("Empleados a Procesar"));
    PgeProceso->addTab(crearWS(), QStringLiteral("Parametrizacion SW"));
    PgeProceso->addTab(crearProgreso(), QStringLiteral("Estadísticas del Proceso"));
    areaForma()->addWidget(PgeProceso);

    BitBtnErrores = new QPushButton(FormIcons::errores(), QStringLiteral("&Errores"), PnlOkCancel);
    BitBtnErrores->setObjectName(QStringLiteral("BitBtnErrores"));
    BitBtnErrores->setIconSize(QSize(20, 20));
    BitBtnErrores->setMinimumSize(100, 32);
    BitBtnErrores->setEnabled(false);
    // Inserted before the last item of the button row, which keeps its place at the end.
    botonera()->insertWidget(botonera()->count() - 1, BitBtnErrores);
    // shown after a run that ended with errors, beside "&Errores"
    BitBtnReintentar =
        new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), textos::kReintentar, PnlOkCancel);
    BitBtnReintentar->setObjectName(QStringLiteral("BitBtnReintentar"));
    BitBtnReintentar->setIconSize(QSize(20, 20));
    BitBtnReintentar->setMinimumSize(100, 32);
    BitBtnReintentar->setVisible(false);
    botonera()->insertWidget(botonera()->indexOf(BitBtnErrores) + 1, BitBtnReintentar);

    // Reading order: the parameters from the first date to the prototype, then the buttons.
    setTabOrder(EdtFecInic, VsFecInic);
    setTabOrder(VsFecInic, EdtFecFina);
    setTabOrder(EdtFecFina, VsFecFina);
    QWidget* previo = VsFecFina;
    // Each setTabOrder() call places one widget right after another, so the sequence is a chain in
    // which previo carries the last link. A new control must be inserted at its reading position.
    // The calls come after the pages were added to the tabs because Qt wants both widgets of a
    // pair in the same window.
    for (QWidget* w : std::initializer_list<QWidget*>{ChkNomNorm,
                                                      ChkNomVaca,
                                                      ChkNomDefi,
                                                      ChkNomAdic,
                                                      ChkNomCesa,
                                                      ChkNomPrix,
                                                      ChkNomExtr,
                                                      ChkNomPrim,
                                                      RdgFuenteItems->button(0),
                                                      RdgFuenteItems->button(1),
                                                      chkCorreo,
                                                      chkSalarioDia,
                                                      EdtCodProt,
                                                      VPFieldCodProt,
                                                      EdtNomProt,
                                                      chkSelf,
                                                      VSDBQbe1,
                                                      BitBtnAcepta,
                                                      BitBtnErrores,
                                                      BitBtnReintentar}) {
        setTabOrder(previo, w);
        previo = w;
    }
    // Connecting after the tabs were added keeps the page change that the first addTab() signals
    // from reaching the engine as a choice of the clerk.
    conectar();
    resize(760, 600);
    refrescar();
}

// The base destroys the engine after this class's part of the window is gone, so the engine must
// not keep a view pointer to it.
TFrmNmVadar::~TFrmNmVadar() {
    nm_.setVista(nullptr);
}

// Builds the parameters page without a parent; addTab() takes ownership of it. Checks and texts
// set here are starting values that the first refrescar() overwrites from the state.
QWidget* TFrmNmVadar::crearParametros() {
    TbsParametros = new QWidget;
    TbsParametros->setObjectName(QStringLiteral("TbsParametros"));
    auto* root = new QVBoxLayout(TbsParametros);

    auto* fechas = new QHBoxLayout;
    auto* lblInic = new QLabel(QStringLiteral("Fecha Inicial"), TbsParametros);
    EdtFecInic = new QLineEdit(TbsParametros);
    EdtFecInic->setObjectName(QStringLiteral("EdtFecInic"));
    // The limit also cuts texts set from code. Were the state to hold a longer one, ponerTexto()
    // would find a difference on each refresh and set it again.
    EdtFecInic->setMaxLength(10);
    EdtFecInic->setFixedWidth(96);
    lblInic->setBuddy(EdtFecInic);
    VsFecInic = botonFecha(QStringLiteral("VsFecInic"), TbsParametros);
    auto* lblFina = new QLabel(QStringLiteral("Fecha Final"), TbsParametros);
    EdtFecFina = new QLineEdit(TbsParametros);
    EdtFecFina->setObjectName(QStringLiteral("EdtFecFina"));
    EdtFecFina->setMaxLength(10);
    EdtFecFina->setFixedWidth(96);
    lblFina->setBuddy(EdtFecFina);
    VsFecFina = botonFecha(QStringLiteral("VsFecFina"), TbsParametros);
    fechas->addWidget(lblInic);
    fechas->addWidget(EdtFecInic);
    fechas->addWidget(VsFecInic);
    fechas->addSpacing(24);
    fechas->addWidget(lblFina);
    fechas->addWidget(EdtFecFina);
    fechas->addWidget(VsFecFina);
    fechas->addStretch(1);
    root->addLayout(fechas);

    auto* tipos = new QGroupBox(QStringLiteral(" Tipos de Nómina "), TbsParametros);
    tipos->setObjectName(QStringLiteral("GrpTiposNomina"));
    auto* tiposGrid = new QGridLayout(tipos);
    // The member pointer comes in by reference, so the call both creates the box and fills the
    // member that conectar() and refrescar() use later.
    auto caja = [&](QCheckBox*& box, const char* name, const QString& caption, int row, int col) {
        box = new QCheckBox(caption, tipos);
        box->setObjectName(QLatin1String(name));
        box->setChecked(true);
        tiposGrid->addWidget(box, row, col);
    };
    caja(ChkNomNorm, "ChkNomNorm", QStringLiteral("Normal"), 0, 0);
    caja(ChkNomVaca, "ChkNomVaca", QStringLiteral("Vacaciones"), 0, 1);
    caja(ChkNomDefi, "ChkNomDefi", QStringLiteral("Definitiva"), 0, 2);
    caja(ChkNomAdic, "ChkNomAdic", QStringLiteral("Adicional"), 0, 3);
    caja(ChkNomCesa, "ChkNomCesa", QStringLiteral("Cesantías"), 1, 0);
    caja(ChkNomPrix, "ChkNomPrix", QStringLiteral("Primas Extralegales"), 1, 1);
    caja(ChkNomExtr, "ChkNomExtr", QStringLiteral("Extranómina"), 1, 2);
    caja(ChkNomPrim, "ChkNomPrim", QStringLiteral("Primas"), 1, 3);
    root->addWidget(tipos);

    auto* fila = new QHBoxLayout;
    RdgFuente = new QGroupBox(QStringLiteral(" Fuente de Datos "), TbsParametros);
    RdgFuente->setObjectName(QStringLiteral("RdgFuente"));
    auto* fuente = new QVBoxLayout(RdgFuente);
    RdgFuenteItems = new QButtonGroup(this);
    auto* pre = new QRadioButton(QStringLiteral("Prenómina"), RdgFuente);
    pre->setObjectName(QStringLiteral("RdgFuente0"));
    auto* acu = new QRadioButton(QStringLiteral("Acumulados"), RdgFuente);
    acu->setObjectName(QStringLiteral("RdgFuente1"));
    acu->setChecked(true);
    // The button ids are the values of EstadoNmVadar::RdgFuente: idClicked delivers them to the
    // state and refrescar() finds the button by them.
    RdgFuenteItems->addButton(pre, 0);
    RdgFuenteItems->addButton(acu, 1);
    fuente->addWidget(pre);
    fuente->addWidget(acu);
    fila->addWidget(RdgFuente, 1);
    auto* opciones = new QGroupBox(QStringLiteral("Opciones"), TbsParametros);
    opciones->setObjectName(QStringLiteral("GrpOpciones"));
    auto* opc = new QVBoxLayout(opciones);
    chkCorreo = new QCheckBox(QStringLiteral("Envía Correo"), opciones);
    chkCorreo->setObjectName(QStringLiteral("chkCorreo"));
    chkSalarioDia = new QCheckBox(QStringLiteral("Calcula Salario por Dia"), opciones);
    chkSalarioDia->setObjectName(QStringLiteral("chkSalarioDia"));
    opc->addWidget(chkCorreo);
    opc->addWidget(chkSalarioDia);
    fila->addWidget(opciones, 1);
    root->addLayout(fila);

    auto* proto = new QGroupBox(QStringLiteral(" Prototipo para Excluir Conceptos "), TbsParametros);
    proto->setObjectName(QStringLiteral("GrpPrototipo"));
    auto* p = new QHBoxLayout(proto);
    LblCodProt = new QLabel(QStringLiteral("Código"), proto);
    LblCodProt->setObjectName(QStringLiteral("LblCodProt"));
    EdtCodProt = new QLineEdit(proto);
    EdtCodProt->setObjectName(QStringLiteral("EdtCodProt"));
    // Up to five digits: 12345 can be typed, while a sixth digit or a letter is refused at the
    // keystroke. The empty text has to match too, because QLineEdit holds back editingFinished
    // while its validator rejects the content, and then EdtCodProtExit() would not run after the
    // code was cleared.
    EdtCodProt->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), EdtCodProt));
    EdtCodProt->setFixedWidth(64);
    LblCodProt->setBuddy(EdtCodProt);
    VPFieldCodProt = new controls::TVPField(proto);
    VPFieldCodProt->setObjectName(QStringLiteral("VPFieldCodProt"));
    VPFieldCodProt->setFocusPolicy(Qt::StrongFocus);
    VPFieldCodProt->setToolTip(textos::kListaPrototipos);
    auto* lblNom = new QLabel(QStringLiteral("Nombre"), proto);
    EdtNomProt = new QLineEdit(proto);
    EdtNomProt->setObjectName(QStringLiteral("EdtNomProt"));
    EdtNomProt->setReadOnly(true);
    {
        // The name is filled by the engine and cannot be typed, so it takes the button colour as
        // its background. It is read-only rather than disabled, so it can still get the focus and
        // its text can be copied.
        QPalette pal = EdtNomProt->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        EdtNomProt->setPalette(pal);
    }
    lblNom->setBuddy(EdtNomProt);
    p->addWidget(LblCodProt);
    p->addWidget(EdtCodProt);
    p->addWidget(VPFieldCodProt);
    p->addSpacing(12);
    p->addWidget(lblNom);
    p->addWidget(EdtNomProt, 1);
    root->addWidget(proto);

    chkSelf = new QCheckBox(QStringLiteral("Simular Self Services"), TbsParametros);
    chkSelf->setObjectName(QStringLiteral("chkSelf"));
    root->addWidget(chkSelf);
    root->addStretch(1);

    // Both dates go through eventFilter(), which checks typed characters, makes Enter move on and
    // notices when the clerk leaves the edit.
    for (QLineEdit* e : {EdtFecInic, EdtFecFina}) e->installEventFilter(this);
    for (QWidget* w : std::initializer_list<QWidget*>{VsFecInic, VsFecFina, VPFieldCodProt}) seguirHints(w);
    return TbsParametros;
}

QWidget* TFrmNmVadar::crearRegistros() {
    TbsRegistros = new QWidget;
    TbsRegistros->setObjectName(QStringLiteral("TbsRegistros"));
    auto* root = new QVBoxLayout(TbsRegistros);
    LblNroReg = new QLabel(QStringLiteral("Nro. Registros ( 0 )"), TbsRegistros);
    LblNroReg->setObjectName(QStringLiteral("LblNroReg"));
    root->addWidget(LblNroReg);
    // The form owns the data source, but the dataset behind it belongs to the data module, which
    // therefore has to outlive the window.
    DtsFrm_ = std::make_unique<data::DataSource>(&nm_.dtm().QryNmVadar());
    DBGFrm = new controls::TVeltraDBgrid(TbsRegistros);
    DBGFrm->setObjectName(QStringLiteral("DBGFrm"));
    DBGFrm->setDataSource(DtsFrm_.get());
    DBGFrm->verticalHeader()->setDefaultSectionSize(22);
    DBGFrm->horizontalHeader()->setSectionsClickable(true);
    DBGFrm->horizontalHeader()->setSortIndicatorShown(true);
    // A click on a heading orders the records by that field.
    connect(DBGFrm->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A column with no field behind it gives an empty name and cannot be ordered by.
        const QString campo = DBGFrm->tableModel()->fieldNameOf(column);
        if (campo.isEmpty()) return;
        nm_.dtm().QryNmVadar().setIndexFieldNames(campo);
        // QHeaderView turns its arrow round when the same heading is clicked again, whereas the
        // records are put in the same order each time; setting the indicator makes the arrow agree
        // with them.
        DBGFrm->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
    });
    // A model reset can bring other fields at the same positions, so the hidden columns are worked
    // out again. The direct call further down covers the columns that exist already.
    connect(DBGFrm->tableModel(), &QAbstractItemModel::modelReset, this, [this] { ocultarColumnas(); });
    root->addWidget(DBGFrm, 1);
    ocultarColumnas();
    return TbsRegistros;
}

// Builds the web-service page. Its tab is shown or hidden by refrescar() from tabWSVisible, so the
// page exists even when the clerk cannot see it.
QWidget* TFrmNmVadar::crearWS() {
    tbsWS = new QWidget;
    tbsWS->setObjectName(QStringLiteral("tbsWS"));
    auto* root = new QVBoxLayout(tbsWS);
    auto* grupo = new QGroupBox(QStringLiteral("Servicio Web"), tbsWS);
    auto* g = new QGridLayout(grupo);
    auto* lbl = new QLabel(QStringLiteral("URL servicio desprendibles"), grupo);
    edtURL = new QLineEdit(grupo);
    edtURL->setObjectName(QStringLiteral("edtURL"));
    lbl->setBuddy(edtURL);
    btnGuardar = new QPushButton(QStringLiteral("Guardar"), grupo);
    btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
    btnPing = new QPushButton(QStringLiteral("Probar Conexión"), grupo);
    btnPing->setObjectName(QStringLiteral("btnPing"));
    g->addWidget(lbl, 0, 0, 1, 3);
    g->addWidget(edtURL, 1, 0, 1, 3);
    g->addWidget(btnGuardar, 2, 1);
    g->addWidget(btnPing, 2, 2);
    // The empty first column takes the spare width and pushes the two buttons to the right, under
    // a URL edit that spans the three columns.
    g->setColumnStretch(0, 1);
    root->addWidget(grupo);
    root->addStretch(1);
    return tbsWS;
}

// Builds the statistics page. A name with one trailing underscore is the Qt label, and the same
// name with two is the process library's object that gets bound to it at the end of this method.
// Those bindings need the widgets, so they come last.
QWidget* TFrmNmVadar::crearProgreso() {
    TbsProgreso = new QWidget;
    TbsProgreso->setObjectName(QStringLiteral("TbsProgreso"));
    auto* root = new QVBoxLayout(TbsProgreso);
    lblSubProceso_ = new QLabel(QStringLiteral("Procesando..."), TbsProgreso);
    lblSubProceso_->setObjectName(QStringLiteral("lblSubProceso"));
    {
        QFont f = lblSubProceso_->font();
        f.setBold(true);
        lblSubProceso_->setFont(f);
    }
    root->addWidget(lblSubProceso_);
    auto* form = new QFormLayout;
    LblNomEmpl_ = new QLabel(TbsProgreso);
    LblNomEmpl_->setObjectName(QStringLiteral("LblNomEmpl"));
    LblEllapsed_ = new QLabel(TbsProgreso);
    LblEllapsed_->setObjectName(QStringLiteral("LblEllapsed"));
    // the labels' names are their changing texts; what they are goes in their descriptions
    LblEllapsed_->setAccessibleDescription(QStringLiteral("Tiempo Transcurrido"));
    LblNomEmpl_->setAccessibleDescription(QStringLiteral("Último Registro Procesado"));
    form->addRow(QStringLiteral("Último Registro Procesado:"), LblNomEmpl_);
    form->addRow(QStringLiteral("Tiempo Transcurrido:"), LblEllapsed_);
    root->addLayout(form);
    LblItemActual_ = new QLabel(QStringLiteral("0 de 0"), TbsProgreso);
    LblItemActual_->setObjectName(QStringLiteral("LblItemActual"));
    LblItemActual_->setAccessibleDescription(QStringLiteral("Registros procesados"));
    LblItemActual_->setAlignment(Qt::AlignCenter);
    root->addWidget(LblItemActual_);
    GgePorProc_ = new QProgressBar(TbsProgreso);
    GgePorProc_->setObjectName(QStringLiteral("GgePorProc"));
    GgePorProc_->setMinimumHeight(24);
    // the percentage inside the bar, not over its frame
    GgePorProc_->setAlignment(Qt::AlignCenter);
    root->addWidget(GgePorProc_);
    auto* botones = new QHBoxLayout;
    BitBtnActualizar = new QPushButton(QStringLiteral("Actualizar"), TbsProgreso);
    BitBtnActualizar->setObjectName(QStringLiteral("BitBtnActualizar"));
    BitBtn1 = new QPushButton(QStringLiteral("Cancelar"), TbsProgreso);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Shown by refrescar() while BitBtn1Visible is set in the state.
    BitBtn1->hide();
    for (QPushButton* b : {BitBtnActualizar, BitBtn1}) b->setMinimumSize(100, 30);
    botones->addStretch(1);
    botones->addWidget(BitBtnActualizar);
    botones->addWidget(BitBtn1);
    botones->addStretch(1);
    root->addLayout(botones);
    root->addStretch(1);
    gauge_.setBar(GgePorProc_);
    lblSubProceso__.setLabel(lblSubProceso_);
    lblItemActual__.setLabel(LblItemActual_);
    lblEllapsed__.setLabel(LblEllapsed_);
    lblNomEmpl__.setLabel(LblNomEmpl_);
    return TbsProgreso;
}

// Sets the flag both ways, not just to hide: after a reset, position 3 may hold a listed field
// where it held an unlisted one before, and it must then appear again. A column without a field
// name is not in the list and stays hidden.
void TFrmNmVadar::ocultarColumnas() {
    // The grid shows the selection's own columns; the company and the audit fields stay out.
    for (int c = 0; c < DBGFrm->tableModel()->columnCount(); ++c)
        DBGFrm->setColumnHidden(c, !kColumnas.contains(DBGFrm->tableModel()->fieldNameOf(c)));
}

// Wires the widgets to the engine. The reference e names the engine's own state object, so the
// lambdas that capture it stay valid after this method returns, for as long as the engine lives.
void TFrmNmVadar::conectar() {
    EstadoNmVadar& e = nm_.estadoNmVadar;
    const std::pair<QCheckBox*, bool TiposNomina::*> tipos[] = {
        {ChkNomNorm, &TiposNomina::normal},      {ChkNomVaca, &TiposNomina::vacaciones},
        {ChkNomDefi, &TiposNomina::definitiva},  {ChkNomAdic, &TiposNomina::adicional},
        {ChkNomCesa, &TiposNomina::cesantias},   {ChkNomPrix, &TiposNomina::primasExtralegales},
        {ChkNomExtr, &TiposNomina::extranomina}, {ChkNomPrim, &TiposNomina::primas}};
    // One lambda serves the eight boxes through a pointer to member: unticking "Vacaciones" sets
    // e.tipos.vacaciones to false and then calls ChkNomNormClick(), which finds the new value in
    // the state. The signal is clicked, which setChecked() does not emit, so a refresh cannot set
    // it off. The copy member = member is there because a structured binding cannot be captured
    // directly in C++17.
    for (const auto& [box, member] : tipos)
        connect(box, &QCheckBox::clicked, this, [this, &e, member = member](bool checked) {
            e.tipos.*member = checked;
            ejecutar([this] { nm_.ChkNomNormClick(); });
        });
    connect(RdgFuenteItems, &QButtonGroup::idClicked, this, [this, &e](int id) {
        e.RdgFuente = id;
        ejecutar([this] { nm_.RdgFuenteClick(); });
    });
    // These three just record the choice and call no handler. Unlike clicked, toggled also fires
    // when code changes the box, which is why refrescar() blocks the signals of these boxes.
    connect(chkCorreo, &QCheckBox::toggled, this, [&e](bool on) { e.chkCorreo = on; });
    connect(chkSalarioDia, &QCheckBox::toggled, this, [&e](bool on) { e.chkSalarioDia = on; });
    connect(chkSelf, &QCheckBox::toggled, this, [&e](bool on) { e.chkSelf = on; });
    // textEdited reports typing alone; textChanged would also fire when ponerTexto() writes the
    // state into the edit.
    connect(EdtFecInic, &QLineEdit::textEdited, this, [&e](const QString& t) { e.EdtFecInic = t; });
    connect(EdtFecFina, &QLineEdit::textEdited, this, [&e](const QString& t) { e.EdtFecFina = t; });
    connect(EdtCodProt, &QLineEdit::textEdited, this, [this, &e](const QString& t) {
        e.EdtCodProt = t;
        ejecutar([this] { nm_.EdtCodProtChange(); });
    });
    // Comes on Enter as well as when the focus leaves, so the exit handler can run while the clerk
    // is still in the edit.
    connect(EdtCodProt, &QLineEdit::editingFinished, this,
            [this] { ejecutar([this] { nm_.EdtCodProtExit(); }); });
    connect(edtURL, &QLineEdit::textEdited, this, [&e](const QString& t) { e.edtURL = t; });
    // Mouse down loads the date into the button before its calendar opens; the click arrives with
    // the calendar already closed and its answer in the button.
    VsFecInic->OnMouseDown = [this] { fechaMouseDown(ControlNmVadar::EdtFecInic); };
    VsFecInic->OnClick = [this] { fechaClick(ControlNmVadar::EdtFecInic); };
    VsFecFina->OnMouseDown = [this] { fechaMouseDown(ControlNmVadar::EdtFecFina); };
    VsFecFina->OnClick = [this] { fechaClick(ControlNmVadar::EdtFecFina); };
    VPFieldCodProt->OnClick = [this](controls::TVPField&) {
        ejecutar([this] { nm_.VPFieldCodProtClick(); });
    };
    // The button shows its dialog itself once the host's part has run; an error there stops it.
    VSDBQbe1->OnClick = [this](qbe::TVSDBQbe&) { nm_.VSDBQbe1Antes(); };
    // Using the view's own method gives the button's dialog the same translation as one that the
    // engine asks for.
    VSDBQbe1->Presentar = [this](qbe::QbeDialogModel& m) { return dialogoSeleccion(m); };
    connect(BitBtnAcepta, &QPushButton::clicked, this,
            [this] { ejecutar([this] { nm_.BitBtnAceptaClick(); }); });
    connect(BitBtnErrores, &QPushButton::clicked, this,
            [this] { ejecutar([this] { nm_.BitBtnErroresClick(); }); });
    connect(BitBtnReintentar, &QPushButton::clicked, this,
            [this] { ejecutar([this] { nm_.BitBtnReintentarClick(); }); });
    connect(BitBtnActualizar, &QPushButton::clicked, this, [this] { nm_.BitBtnActualizarClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { nm_.BitBtn1Click(); });
    connect(btnGuardar, &QPushButton::clicked, this, [this] { ejecutar([this] { nm_.btnGuardarClick(); }); });
    connect(btnPing, &QPushButton::clicked, this, [this] { ejecutar([this] { nm_.btnPingClick(); }); });
    // A tab the clerk clicks is the engine's page from then on: a later refresh keeps it.
    connect(PgeProceso, &QTabWidget::currentChanged, this, [this](int index) {
        // Hiding a tab or selecting a page in refrescar() also emits currentChanged. Without the
        // flag, hiding the current statistics tab would report the neighbour Qt falls back to as
        // the clerk's choice and overwrite the page that the refresh is about to select. The index
        // is -1 when there is no current tab.
        if (!refrescando_ && index >= 0) nm_.PgeProcesoChange(PaginaNmVadar(index));
    });
    connect(&nm_, &NmVadar::estadoNmVadarCambiado, this, [this] { refrescar(); });
    connect(&nm_, &NmVadar::procesoTerminado, this, [this] {
        // The run ends long after the click that started it, so its error cannot travel back
        // through that call. It is collected here and rethrown inside ejecutar() to be shown like
        // that of any handler; errorDelFin() empties itself, so it appears once.
        if (std::exception_ptr e = nm_.errorDelFin()) ejecutar([e] { std::rethrow_exception(e); });
    });
    connect(&nm_, &NmVadar::cierrePermitido, this, [this] {
        // The flag goes up first so that closeEvent() does not ask again. The close itself waits
        // for the event loop, because the signal is emitted from inside the engine and closing
        // there would run the form's closing steps in the middle of the engine's own method.
        cerrar_ = true;
        QTimer::singleShot(0, this, &QWidget::close);
    });
}

// The base's part runs first, and the debug menu is attached after it if the engine has a process
// client by then. The focus comes last because refrescar() selects and enables the page that holds
// the date, and a disabled edit would not take it.
void TFrmNmVadar::FormCreate() {
    TFrmFormaProcesos::FormCreate();
    if (nm_.gMvProceso()) process::ConfigurarMenuDebug(*nm_.gMvProceso(), MnMnuPrincipal, false);
    refrescar();
    EdtFecInic->setFocus();
}

// Copies the whole state to the widgets, whatever changed, so it can be called at any time and as
// often as needed. It reads the state and must not lead back to the engine: texts are written
// without textEdited, boxes under a signal blocker, tabs under refrescando_.
void TFrmNmVadar::refrescar() {
    TFrmFormaProcesos::refrescar();
    // A call that comes before the pages are built has nothing of this form to draw.
    if (!PgeProceso) return;
    // There is no return between here and the reset at the end. One added in between would leave
    // the flag up, and the clerk's tab clicks would no longer reach the engine.
    refrescando_ = true;
    const EstadoNmVadar& e = nm_.estadoNmVadar;
    ponerTexto(EdtFecInic, e.EdtFecInic);
    ponerTexto(EdtFecFina, e.EdtFecFina);
    const std::pair<QCheckBox*, bool> tipos[] = {
        {ChkNomNorm, e.tipos.normal},      {ChkNomVaca, e.tipos.vacaciones},
        {ChkNomDefi, e.tipos.definitiva},  {ChkNomAdic, e.tipos.adicional},
        {ChkNomCesa, e.tipos.cesantias},   {ChkNomPrix, e.tipos.primasExtralegales},
        {ChkNomExtr, e.tipos.extranomina}, {ChkNomPrim, e.tipos.primas}};
    for (const auto& [box, on] : tipos) {
        const QSignalBlocker b(box);
        box->setChecked(on);
    }
    // An id without a button gives null and leaves the choice as it was. The group is exclusive,
    // so checking one button unchecks the other.
    if (QAbstractButton* r = RdgFuenteItems->button(e.RdgFuente)) {
        const QSignalBlocker b(r);
        r->setChecked(true);
    }
    // Tab enters the group on its checked choice; the arrows move between the choices.
    for (QAbstractButton* r : RdgFuenteItems->buttons())
        r->setFocusPolicy(r->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    // The first pair spells out its type because the compiler deduces the element type of the list
    // from it; the others can then be plain braces.
    for (const auto& [box, on] : {std::pair<QCheckBox*, bool>{chkCorreo, e.chkCorreo},
                                  {chkSalarioDia, e.chkSalarioDia},
                                  {chkSelf, e.chkSelf}}) {
        const QSignalBlocker b(box);
        box->setChecked(on);
    }
    ponerTexto(EdtCodProt, e.EdtCodProt);
    ponerTexto(EdtNomProt, e.EdtNomProt);
    chkSelf->setVisible(e.chkSelfVisible);
    ponerTexto(edtURL, e.edtURL);
    LblNroReg->setText(e.LblNroReg);
    // The tooltip reads program, dot, field; with no program it is empty, and Qt then shows none.
    LblCodProt->setToolTip(e.LblCodProtPrograma.isEmpty()
                               ? QString()
                               : e.LblCodProtPrograma + QLatin1Char('.') + e.LblCodProtCampo);
    // Visibility comes before the selection: hiding the current tab makes Qt move to another page,
    // and the state's page must have the last word.
    PgeProceso->setTabVisible(int(PaginaNmVadar::WS), e.tabWSVisible);
    PgeProceso->setTabVisible(int(PaginaNmVadar::Progreso), e.tabProgresoVisible);
    PgeProceso->setCurrentIndex(int(e.pagina));
    // During a run the first two pages are disabled but the statistics page is not, so its buttons
    // go on working.
    TbsParametros->setEnabled(e.controlesEnabled);
    TbsRegistros->setEnabled(e.controlesEnabled);
    cmbEmpresa->setEnabled(e.controlesEnabled);
    DBGFrm->setEnabled(e.controlesEnabled);
    // Two conditions meet here: the base's own flag for the selection and this form's flag for a
    // run. Either one is enough to disable the button.
    VSDBQbe1->setEnabled(engine().estado.seleccionEnabled && e.controlesEnabled);
    // A second acceptance while a run goes on would start a run inside the run.
    BitBtnAcepta->setEnabled(engine().estado.aceptaEnabled && e.controlesEnabled);
    BitBtnErrores->setEnabled(e.BitBtnErroresEnabled);
    BitBtnReintentar->setVisible(e.BitBtnReintentarVisible);
    // During a retry the button stays in view but cannot start another one.
    BitBtnReintentar->setEnabled(!e.reintentando);
    BitBtn1->setVisible(e.BitBtn1Visible);

    // The calendar can also be opened from the keyboard, with no mouse down to load the date, so
    // each refresh leaves the buttons ready: with the edit's text when it reads as a date,
    // otherwise with today.
    for (auto [b, texto] : {std::pair{VsFecInic, e.EdtFecInic}, std::pair{VsFecFina, e.EdtFecFina}})
        b->setFecha(NmVadar::leerFecha(texto) ? texto : fmt::dateToStr(dt::fromQDate(QDate::currentDate())));
    refrescando_ = false;
}

void TFrmNmVadar::enfocar(ControlNmVadar control) {
    QWidget* w = nullptr;
    switch (control) {
        case ControlNmVadar::EdtFecInic:
            w = EdtFecInic;
            break;
        case ControlNmVadar::EdtFecFina:
            w = EdtFecFina;
            break;
        case ControlNmVadar::EdtCodProt:
            w = EdtCodProt;
            break;
        case ControlNmVadar::EdtNomProt:
            w = EdtNomProt;
            break;
    }
    if (!w) return;
    // The edit must be on the visible page to take the focus. This call runs outside refrescando_,
    // so if the page changes the engine is told, and the next refresh does not jump back to the
    // former one.
    PgeProceso->setCurrentWidget(TbsParametros);
    // Deferred until the current event is finished: a focus change still under way would otherwise
    // complete after this one and win. With w as the timer's context, nothing runs if the edit is
    // destroyed first.
    QTimer::singleShot(0, w, [w] { w->setFocus(Qt::OtherFocusReason); });
}

// Returning true swallows the event. Keys are judged before the edit sees them; a focus-out is
// acted on here and then still passed on, since the edit needs it for its own work.
bool TFrmNmVadar::eventFilter(QObject* watched, QEvent* e) {
    const bool fecha = watched == EdtFecInic || watched == EdtFecFina;
    if (fecha && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        // Shortcuts (Ctrl+A, Ctrl+V...) are not typed characters.
        const bool atajo = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Arrows and function keys carry no text, and Backspace carries a control character, so
        // they pass; just printable characters are put to the engine. Pasted text does not come
        // through here, so the content of a date can still be anything until it is read.
        if (!atajo && !t.isEmpty() && t[0].isPrint() && !NmVadar::EdtFecInicKeyPress(t[0])) return true;
        // Enter works as Tab. focusNextChild() moves the focus with the Tab reason, so the
        // focus-out that follows counts as going forward, and swallowing the key keeps it from
        // acting on anything else in the window.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    } else if (fecha && e->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // a menu or another window takes the focus for a while: the clerk has not left the date
        const bool dePaso = reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
                            reason == Qt::MenuBarFocusReason;
        // Nothing is checked while an earlier exit check is still running or once the window is
        // closing.
        if (!dePaso && !saliendo_ && !cerrar_) {
            // the focus is already on its new widget while the old one hears it leave
            QWidget* destino = QApplication::focusWidget();
            // Shift+Tab is backward and Tab is forward whatever the target. For other reasons,
            // such as a click, the target decides: from the final date, clicking the initial date
            // or either calendar button counts as not going on, while clicking a payroll type
            // does. Tab from the final date to its own calendar button is still forward, because
            // the reason is tested before the target.
            const bool atras = reason == Qt::BacktabFocusReason ||
                               (reason != Qt::TabFocusReason &&
                                (destino == EdtFecInic || destino == VsFecInic || destino == VsFecFina));
            salirFecha(watched == EdtFecInic ? ControlNmVadar::EdtFecInic : ControlNmVadar::EdtFecFina,
                       !atras);
        }
    }
    return TFrmFormaProcesos::eventFilter(watched, e);
}

// The exit handler can show a message or move the focus, and either may produce another focus-out.
// The flag keeps that from starting a second check inside the first.
void TFrmNmVadar::salirFecha(ControlNmVadar edit, bool adelante) {
    saliendo_ = true;
    ejecutar([&] { nm_.EdtFecInicExit(edit, adelante); });
    saliendo_ = false;
}

// Loads the button from the engine's reading of the edit. fechaClick() uses it too, so it also
// runs without a mouse press.
void TFrmNmVadar::fechaMouseDown(ControlNmVadar edit) {
    controls::TVsFecha* b = edit == ControlNmVadar::EdtFecInic ? VsFecInic : VsFecFina;
    b->setFecha(fmt::dateToStr(nm_.VsFecMouseDown(edit)));
}

// The button's answer has to be read before fechaMouseDown() replaces it. If the edit holds the
// 1st and the clerk picks the 15th, the button says the 15th, VsFecClick() passes it to the edit,
// and the button is then reloaded from there. After a cancel the reload removes the "Unknown" mark
// and puts a real date back.
void TFrmNmVadar::fechaClick(ControlNmVadar edit) {
    controls::TVsFecha* b = edit == ControlNmVadar::EdtFecInic ? VsFecInic : VsFecFina;
    // Cancelling the calendar ("Unknown") leaves the edit as it was.
    if (b->Fecha() != controls::kFechaUnknown) nm_.VsFecClick(edit, NmVadar::leerFecha(b->Fecha()));
    // The button keeps the edit's date, also for a choice made from the keyboard.
    fechaMouseDown(edit);
    enfocar(edit);
}

// The texts are copied into the result before the dialog, a local object, is destroyed.
std::optional<TextosCorreo> TFrmNmVadar::pedirCorreo() {
    TFrmNmTxMai dlg(this);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.textos();
}

// Borrows the prototype's lookup button to show the list and sets it up in full on each call, so
// nothing depends on an earlier use.
bool TFrmNmVadar::listaPrototipos(const QString& sql, QString& codigo) {
    controls::TVPField& lupa = *VPFieldCodProt;
    lupa.SetServidor(&nm_.DCOMCnction());
    lupa.SetSQL(sql);
    lupa.SetVariables({QStringLiteral("COD_PROT")});
    lupa.SetTitulos({QStringLiteral("Código"), QStringLiteral("Nombre")});
    lupa.setTitulo(textos::kListaPrototipos);
    // A cancelled list and one accepted without a value both return false, and codigo keeps what
    // the caller had in it.
    if (!controls::LOVText(lupa) || lupa.Valores().isEmpty()) return false;
    codigo = lupa.Valores().value(0);
    return true;
}

bool TFrmNmVadar::dialogoSeleccion(qbe::QbeDialogModel& model) {
    // the dialog and its questions in the company's language, as the form itself
    DialogosTraducidos traducidos(&ui::dialogs());
    // Declared after traducidos and so destroyed before it: the scope that uses the translating
    // wrapper ends while the wrapper still exists.
    ui::ScopedDialogs enIdioma(traducidos);
    // The dialog is created inside presentTVQBE(), so its translation is passed in as a function
    // that receives it.
    return qbe::presentTVQBE(model, this, [](qbe::TVQBE& d) {
        Traducir(&d);
        language::widgets::traducirVentana(&d, [](const QString& t) { return TraducirMensaje(t); });
    });
}

void TFrmNmVadar::closeEvent(QCloseEvent* e) {
    // A close during a run can pass here twice. The first time FormCloseQuery() may return false
    // and the window stays; when the engine later emits cierrePermitido, cerrar_ is already set
    // and the question is skipped.
    if (!cerrar_ && !nm_.FormCloseQuery()) {
        e->ignore();
        return;
    }
    // Set for an ordinary close as well: the focus leaves the edits as the window goes, and
    // eventFilter() must not check a date then.
    cerrar_ = true;
    TFrmFormaProcesos::closeEvent(e);
}

}  // namespace veltra::forms
