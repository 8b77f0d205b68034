/*
 * Builds the process window in its constructor and keeps it in step with an engine that holds the
 * state. User actions go to engine handlers, several of them through ejecutar, which turns an
 * exception into a false result; the engine answers with estadoCambiado, and refrescar copies its
 * estado into the controls. The first show starts the engine's session through FormCreate, and the
 * first close after it ends it. The flags shown_ and closed_ let closeEvent and the destructor
 * share that ending without running FormClose twice.
 */
#include "forms/widgets/frm_forma_procesos.h"

#include "controls/widgets/vs_cmb_codigo.h"
#include "controls/widgets/vsdb_qbe.h"
#include "forms/runtime_components.h"
#include "forms/widgets/dlg_acerca_de.h"
#include "forms/widgets/dlg_digi_flags.h"
#include "forms/widgets/form_icons.h"
#include "host/session_context.h"
#include "language/widgets/widget_component_access.h"
#include "notes/widgets/frm_notas.h"
#include "notes/widgets/tv_notas.h"
#include "platform/error.h"
#include "platform/ui/application.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace veltra::forms {

namespace {

// Palette colours are looked up at each call, so they follow the palette passed in. Ninguno leaves
// the switch and takes the explicit rgb value.
QColor colorDe(const ColorPanel& c, const QPalette& pal) {
    switch (c.sistema) {
        case ColorPanel::InfoBk:
            return pal.color(QPalette::ToolTipBase);
        case ColorPanel::BtnFace:
            return pal.color(QPalette::Button);
        case ColorPanel::Ninguno:
            break;
    }
    return QColor::fromRgb(c.rgb);
}

QLabel* panel(const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    // Without this a label does not paint its own background, and the Window colour set by pintar
    // would not show.
    l->setAutoFillBackground(true);
    l->setContentsMargins(4, 1, 4, 1);
    return l;
}

// Changes the Window role on a copy of the widget's palette, so its other colours, such as the
// text, stay as they were.
void pintar(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}

}  // namespace

bool TFrmFormaProcesos::ejecutar(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (...) {
        // Has to be called inside the catch block, while the exception is still the current one.
        // The false result lets a caller such as BitBtnAyudaClick stop.
        ui::application().HandleCurrentException();
        return false;
    }
}

// The engine must not be null, since engine_ is bound to *owned_ at once; that works because
// owned_ is declared before engine_. Controls are created first, then signals are connected, then
// the engine gets its window links, and only then does its create step run.
TFrmFormaProcesos::TFrmFormaProcesos(std::unique_ptr<FormaProcesos> engine, QWidget* parent)
    : TFrmCliAncestro(parent), owned_(std::move(engine)), engine_(*owned_) {
    setObjectName(QStringLiteral("FrmFormaProcesos"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    MnMnuPrincipal = new QMenuBar(this);
    MnMnuPrincipal->setObjectName(QStringLiteral("MnMnuPrincipal"));
    MnuExportar = MnMnuPrincipal->addMenu(QStringLiteral("E&xportar Datos"));
    QAction* texto = MnuExportar->addAction(QStringLiteral("&Texto"));
    texto->setObjectName(QStringLiteral("Texto1"));
    QAction* xml = MnuExportar->addAction(QStringLiteral("&XML"));
    xml->setObjectName(QStringLiteral("XML1"));
    connect(texto, &QAction::triggered, this, [this] { exportar(1); });
    connect(xml, &QAction::triggered, this, [this] { exportar(2); });
    MnuParametros = MnMnuPrincipal->addMenu(QStringLiteral("&Parámetros"));
    MnuIGnDigif = MnuParametros->addAction(QStringLiteral("Digi&Flags"));
    MnuIGnDigif->setObjectName(QStringLiteral("MnuIGnDigif"));
    connect(MnuIGnDigif, &QAction::triggered, this, [this] { MnuIGnDigifClick(); });
    // Created without text; refrescar writes the connection information into it.
    MnuInfoConexion = MnMnuPrincipal->addAction(QString());
    MnuInfoConexion->setObjectName(QStringLiteral("MnuInfoConexion"));
    root->setMenuBar(MnMnuPrincipal);

    // Top band: the company list and the notes button, the VeltrA mark in a 185-pixel column.
    auto* GridPanel1 = new QWidget(this);
    GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
    auto* grid = new QGridLayout(GridPanel1);
    grid->setContentsMargins(6, 4, 6, 4);
    auto* PnlMenu = new QWidget(GridPanel1);
    PnlMenu->setObjectName(QStringLiteral("PnlMenu"));
    auto* menu = new QHBoxLayout(PnlMenu);
    menu->setContentsMargins(0, 0, 0, 0);
    cmbEmpresa = new controls::TVsCmbCodigo(PnlMenu);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    {
        QFont f = cmbEmpresa->font();
        f.setBold(true);
        cmbEmpresa->setFont(f);
        QPalette p = cmbEmpresa->palette();
        p.setColor(QPalette::Button, p.color(QPalette::ToolTipBase));
        p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
        cmbEmpresa->setPalette(p);
    }
    cmbEmpresa->setMinimumWidth(280);
    cmbEmpresa->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    menu->addWidget(cmbEmpresa);
    // the notes of the form itself (no field): the session's connection and user come with the login
    notes::TFrmNotas::install();
    NotasVeltra = new notes::TVNotas(PnlMenu);
    // Stays disabled until refrescar sees a notes user. That disabled state is also what tells
    // refrescar the button has not been set up yet.
    NotasVeltra->setEnabled(false);
    menu->addWidget(NotasVeltra);
    menu->addStretch(1);
    auto* PnlVeltrA = new QWidget(GridPanel1);
    PnlVeltrA->setObjectName(QStringLiteral("PnlVeltrA"));
    auto* veltraLayout = new QHBoxLayout(PnlVeltrA);
    veltraLayout->setContentsMargins(0, 0, 0, 0);
    ImgVeltrA = new QLabel(PnlVeltrA);
    ImgVeltrA->setObjectName(QStringLiteral("ImgVeltrA"));
    ImgVeltrA->setToolTip(QStringLiteral("Acerca de VeltrA"));
    ImgVeltrA->setPixmap(FormIcons::veltra(QSize(96, 32)));
    ImgVeltrA->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter catches the mouse release. seguirHints
    // installs the same filter again further down; Qt keeps a single entry for it, so events are
    // not handled twice.
    ImgVeltrA->installEventFilter(this);
    veltraLayout->addStretch(1);
    veltraLayout->addWidget(ImgVeltrA);
    grid->addWidget(PnlMenu, 0, 0);
    grid->addWidget(PnlVeltrA, 0, 1);
    grid->setColumnMinimumWidth(1, 185);
    grid->setColumnStretch(0, 1);
    root->addWidget(GridPanel1);

    // Main panel: the scroll box with the descendant's area and the button panel.
    auto* PnlFrmPrncpal = new QWidget(this);
    PnlFrmPrncpal->setObjectName(QStringLiteral("PnlFrmPrncpal"));
    auto* main = new QVBoxLayout(PnlFrmPrncpal);
    main->setContentsMargins(0, 0, 0, 0);
    ScBFrm = new QScrollArea(PnlFrmPrncpal);
    ScBFrm->setObjectName(QStringLiteral("ScBFrm"));
    ScBFrm->setWidgetResizable(true);
    ScBFrm->setFrameShape(QFrame::NoFrame);
    auto* Panel2 = new QWidget;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* content = new QVBoxLayout(Panel2);
    content->setContentsMargins(6, 6, 6, 6);
    // Empty here: descendants fill it through areaForma(). Its stretch of 1 gives it the spare
    // height, which keeps the button panel and the progress bar at the bottom.
    area_ = new QVBoxLayout;
    content->addLayout(area_, 1);
    PnlOkCancel = new QWidget(Panel2);
    PnlOkCancel->setObjectName(QStringLiteral("PnlOkCancel"));
    botones_ = new QHBoxLayout(PnlOkCancel);
    botones_->setContentsMargins(0, 4, 0, 4);
    // The selection button is the selection engine the form's engine works with.
    VSDBQbe1 = new qbe::TVSDBQbe(PnlOkCancel);
    VSDBQbe1->setObjectName(QStringLiteral("VSDBQbe1"));
    VSDBQbe1->setText(QStringLiteral("&Selección"));
    VSDBQbe1->setToolTip(QStringLiteral("Selección y ordenamientos"));
    VSDBQbe1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    VSDBQbe1->setAutoRaise(false);
    VSDBQbe1->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    VSDBQbe1->setMinimumSize(100, 32);
    VSDBQbe1->setFocusPolicy(Qt::StrongFocus);
    // The engine only borrows the button, which PnlOkCancel owns as its parent; the destructor
    // takes the pointer back.
    engine_.setVSDBQbe1(VSDBQbe1);
    BitBtnAcepta = new QPushButton(FormIcons::aceptar(), QStringLiteral("&Aceptar"), PnlOkCancel);
    BitBtnAcepta->setObjectName(QStringLiteral("BitBtnAcepta"));
    BitBtnAcepta->setToolTip(QStringLiteral("Aceptar proceso"));
    BitBtnAcepta->setDefault(true);
    BitBtnAcepta->setAutoDefault(true);
    BitBtnCancela = new QPushButton(QStringLiteral("&Cancelar"), PnlOkCancel);
    BitBtnCancela->setObjectName(QStringLiteral("BitBtnCancela"));
    BitBtnCancela->hide();
    BitBtnAyuda = new QPushButton(FormIcons::ayuda(), QStringLiteral("Ay&uda"), PnlOkCancel);
    BitBtnAyuda->setObjectName(QStringLiteral("BitBtnAyuda"));
    BitBtnAyuda->hide();
    for (QPushButton* b : {BitBtnAcepta, BitBtnCancela, BitBtnAyuda}) {
        b->setIconSize(QSize(20, 20));
        b->setMinimumSize(100, 32);
    }
    botones_->addStretch(1);
    botones_->addWidget(VSDBQbe1);
    botones_->addWidget(BitBtnAcepta);
    botones_->addWidget(BitBtnCancela);
    botones_->addWidget(BitBtnAyuda);
    botones_->addStretch(1);
    content->addWidget(PnlOkCancel);
    ProgressBar1 = new QProgressBar(Panel2);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setMaximumHeight(6);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    content->addWidget(ProgressBar1);
    // Panel2 was created without a parent, and the scroll area takes ownership of it here. Its
    // layout has to be set before this call for the scroll area to show it properly.
    ScBFrm->setWidget(Panel2);
    main->addWidget(ScBFrm);
    root->addWidget(PnlFrmPrncpal, 1);

    // Status bar.
    auto* PnlStatus = new QWidget(this);
    PnlStatus->setObjectName(QStringLiteral("PnlStatus"));
    auto* status = new QHBoxLayout(PnlStatus);
    status->setContentsMargins(2, 2, 2, 2);
    status->setSpacing(2);
    PD = panel(QStringLiteral("PD"), PnlStatus);
    pnlEmpresa = panel(QStringLiteral("pnlEmpresa"), PnlStatus);
    pnlUsuario = panel(QStringLiteral("pnlUsuario"), PnlStatus);
    pnlPrograma = panel(QStringLiteral("pnlPrograma"), PnlStatus);
    PnlMotor = panel(QStringLiteral("PnlMotor"), PnlStatus);
    PnlMotor->setFixedWidth(24);
    status->addWidget(PD, 3);
    status->addWidget(pnlEmpresa, 2);
    status->addWidget(pnlUsuario, 1);
    status->addWidget(pnlPrograma, 0);
    status->addWidget(PnlMotor, 0);
    root->addWidget(PnlStatus);

    // activated is emitted for a choice made by the user, not for setCurrentIndex, so selecting
    // the company from code does not call the engine back.
    connect(cmbEmpresa, &QComboBox::activated, this,
            [this](int i) { ejecutar([&] { engine_.seleccionarEmpresa(i); }); });
    connect(BitBtnCancela, &QPushButton::clicked, this, &QWidget::close);
    connect(BitBtnAyuda, &QPushButton::clicked, this, [this] { BitBtnAyudaClick(); });
    connect(&engine_, &FormaProcesos::estadoCambiado, this, [this] { refrescar(); });
    for (QWidget* w : {static_cast<QWidget*>(VSDBQbe1), static_cast<QWidget*>(BitBtnAcepta),
                       static_cast<QWidget*>(NotasVeltra), static_cast<QWidget*>(ImgVeltrA)})
        seguirHints(w);

    language::widgets::installWidgetAccess();
    // The window and its handle are given before GnProceFormCreate, so they are already in place
    // when the engine's create step runs.
    engine_.setVentana(this);
    // A function instead of a stored value: the handle is read when asked for, from whichever
    // top-level window holds the form at that moment. winId() creates the native window if there
    // is none yet.
    engine_.setHandleVentana([this] { return std::uintptr_t(window()->winId()); });
    GnProceFormCreate();
    // Draws the initial state even if the engine has emitted no change. Called from the
    // constructor, this runs the version of this class, not a descendant's override.
    refrescar();
}

// Runs while the child widgets still exist, since QWidget deletes them later. The engine's links
// to the window are cut first, so FormClose and FormDestroy run without them. FormClose is called
// only for a form that was shown and never went through closeEvent; FormDestroy is called in
// either case.
TFrmFormaProcesos::~TFrmFormaProcesos() {
    engine_.setVSDBQbe1(nullptr);
    engine_.setVentana(nullptr);
    engine_.setHandleVentana({});
    if (shown_ && !closed_) engine_.FormClose();
    engine_.FormDestroy();
}

void TFrmFormaProcesos::GnProceFormCreate() {
    engine_.GnProceFormCreate();
    // The linked-libraries item belongs to the runtime components, which free it.
    MnuParametrosDependInfo = new QAction(QStringLiteral("Librerías Vinculadas"));
    MnuParametrosDependInfo->setObjectName(QStringLiteral("MnuParametrosDependInfo"));
    connect(MnuParametrosDependInfo, &QAction::triggered, this, [this] { verDlgDependInfo(this); });
    gRntmComps()->Add(MnuParametrosDependInfo);
    // addAction does not take ownership of an existing action, so the menu and the runtime
    // components do not both free it.
    MnuParametros->addAction(MnuParametrosDependInfo);
}

void TFrmFormaProcesos::FormCreate() {
    ejecutar([this] { engine_.FormCreate(); });
}

void TFrmFormaProcesos::showEvent(QShowEvent* e) {
    TFrmCliAncestro::showEvent(e);
    if (shown_) return;
    // Set before FormCreate, so a show event arriving while it runs does not start the session
    // again. Later shows, or a FormCreate that failed, do not repeat it either.
    shown_ = true;
    FormCreate();
}

void TFrmFormaProcesos::closeEvent(QCloseEvent* e) {
    if (!closed_ && shown_) {
        // Set before FormClose so that a second close event, or the destructor, skips it. A form
        // that was never shown has no session to end and goes straight to the base class.
        closed_ = true;
        engine_.FormClose();
    }
    TFrmCliAncestro::closeEvent(e);
}

void TFrmFormaProcesos::seguirHints(QWidget* w) {
    w->installEventFilter(this);
}

bool TFrmFormaProcesos::eventFilter(QObject* watched, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && e->type() == QEvent::Enter && !w->toolTip().trimmed().isEmpty()) {
        // The hint is stored in the engine's state as well as in the label; otherwise the next
        // refrescar would overwrite it with the old PD text.
        engine_.estado.PD = w->toolTip();
        PD->setText(engine_.estado.PD);
    } else if (w && e->type() == QEvent::Leave) {
        engine_.estado.PD.clear();
        PD->clear();
    } else if (watched == ImgVeltrA && e->type() == QEvent::MouseButtonRelease) {
        ImgVeltrAClick();
        // The release is consumed here, after the about dialog has closed, and does not reach the
        // label.
        return true;
    }
    return TFrmCliAncestro::eventFilter(watched, e);
}

// Copies the engine's estado into the controls and can be called any number of times. refrescando_
// is true for the duration, so descendants can tell changes made here from the user's own.
void TFrmFormaProcesos::refrescar() {
    refrescando_ = true;
    const EstadoFormaProcesos& s = engine_.estado;
    {
        const QSignalBlocker b(cmbEmpresa);
        // The list is rebuilt only when the company codes differ; new names under the same codes
        // do not trigger it. The index is set afterwards because it refers to the new items, and
        // the blocker keeps both steps from emitting signals.
        if (cmbEmpresa->Codigos() != engine_.codigosEmpresa())
            cmbEmpresa->setItemsAndCodigos(s.empresas, engine_.codigosEmpresa());
        cmbEmpresa->setCurrentIndex(s.empresaIndex);
    }
    BitBtnAcepta->setEnabled(s.aceptaEnabled);
    VSDBQbe1->setEnabled(s.seleccionEnabled);
    PD->setText(s.PD);
    pnlEmpresa->setText(s.pnlEmpresa);
    pnlUsuario->setText(s.pnlUsuario);
    pnlPrograma->setText(s.pnlPrograma);
    const QColor paneles = colorDe(s.colorPaneles, palette());
    for (QLabel* l : {PD, pnlUsuario, pnlPrograma, pnlEmpresa}) pintar(l, paneles);
    pintar(PnlMotor, colorDe(s.colorMotor, palette()));
    PnlMotor->setToolTip(s.infoConexion.trimmed());
    MnuInfoConexion->setText(s.infoConexion);
    NotasVeltra->setToolTip(s.notasHint.isEmpty() ? QStringLiteral("Notas Veltra") : s.notasHint);
    // Runs once, on the first refresh that has a user: enabling the button makes the condition
    // false from then on. The server, form, title and user are set before ExistenNotas asks about
    // notes.
    if (!s.notasUsuario.isEmpty() && !NotasVeltra->isEnabled()) {
        NotasVeltra->SetServidor(&engine_.DCOMCnction())
            .setForma(engine_.NombreForma())
            .setTituloForma(engine_.TituloNotas())
            .setUsuario(s.notasUsuario);
        NotasVeltra->setEnabled(true);
        try {
            NotasVeltra->ExistenNotas();
        } catch (const Error&) {
            // the picture only tells whether notes exist; the form works without it
        }
    }
    refrescando_ = false;
}

void TFrmFormaProcesos::CambiarAltura(int Alto) {
    // An Alto of 500 gives 482. Below 18 the difference would be negative, which Qt does not
    // accept as a size, so it stops at 0.
    setMaximumHeight(std::max(0, Alto - 18));
}

void TFrmFormaProcesos::CambiarTamano(int Alto, int Ancho) {
    // The parameters come as height, width, while setMaximumSize takes width first: Alto 500 and
    // Ancho 800 give 798 by 482.
    setMaximumSize(std::max(0, Ancho - 2), std::max(0, Alto - 18));
}

void TFrmFormaProcesos::MostrarAdmonTareas() {
    // QWidget::find knows only widgets of this process, so a handle from elsewhere gives null, as
    // does a zero handle, and the method then does nothing.
    QWidget* tareas =
        engine_.sesion().gHandleTareas ? QWidget::find(WId(engine_.sesion().gHandleTareas)) : nullptr;
    if (!tareas) return;
    tareas->showNormal();
    tareas->raise();
    tareas->activateWindow();
}

void TFrmFormaProcesos::ImgVeltrAClick() {
    DlgAcercaDe dlg(engine_.acercaDe(), this);
    dlg.exec();
}

void TFrmFormaProcesos::MnuIGnDigifClick() {
    const SessionContext& s = engine_.sesion();
    // With no flag list, or an empty one, the menu item opens nothing.
    if (!s.gSlDigiFlag || s.gSlDigiFlag->isEmpty()) return;
    // The dialog closes CdsTemporal and replaces its command and parameters, so the dataset must
    // not be holding rows still needed.
    DlgDigiFlags dlg(*s.gSlDigiFlag, &engine_.CdsTemporal(), s.gStNombProg, this);
    dlg.exec();
}

void TFrmFormaProcesos::BitBtnAyudaClick() {
    QString ayuda;
    // Stops if the engine's handler threw, which ejecutar has already reported, or if it returned
    // no path.
    if (!ejecutar([&] { ayuda = engine_.BitBtnAyudaClick(); }) || ayuda.isEmpty()) return;
    // fromLocalFile is needed for a path such as C:\x.htm, whose drive letter would otherwise be
    // read as a URL scheme.
    QDesktopServices::openUrl(QUrl::fromLocalFile(ayuda));
}

// 1 exports text and any other value exports XML; the menu passes 1 and 2.
void TFrmFormaProcesos::exportar(int opcion) {
    ejecutar([&] {
        if (opcion == 1)
            engine_.Texto1Click();
        else
            engine_.XML1Click();
    });
}

}  // namespace veltra::forms
