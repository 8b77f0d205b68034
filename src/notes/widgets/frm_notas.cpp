/*
 * Draws the notes dialog over a Notas engine and turns what the user does into changes of the
 * engine's datasets. Input in the controls goes through write, and buttons go through run, which
 * reports errors and then refreshes. The way back is refresh, called by run and by the data source
 * events, which copies the current record into the controls. The shared flag loading_ is set while
 * controls are being filled, so that their signals are not taken for user input. Dates need extra
 * care, because a half-typed one must neither be saved nor overwritten.
 */
#include "notes/widgets/frm_notas.h"

#include "controls/widgets/vs_cmb_codigo.h"
#include "controls/widgets/vs_fecha.h"
#include "notes/widgets/notas_icons.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/ui/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace veltra::notes {

namespace {

// A function-local static is created on first use, so setOnShow may be called at any point of
// start-up.
std::function<void(TFrmNotas&)>& onShow() {
    static std::function<void(TFrmNotas&)> hook;
    return hook;
}

// An empty dataset in browse state has no record to read, but one in insert state has a pending
// record, whose values are returned. An unknown field gives an empty string. The result is
// trimmed, which the comparisons in refresh must allow for.
QString text(data::ClientDataSet& ds, const char* name) {
    if (!ds.Active() || (ds.IsEmpty() && ds.State() == data::dsBrowse)) return QString();
    const data::Field* f = ds.FindField(QString::fromLatin1(name));
    return f ? f->AsString().trimmed() : QString();
}

// The alert date as the edit shows it: the date alone at midnight, with its time otherwise.
QString fechaTexto(const data::Field& f) {
    if (f.IsNull()) return QString();
    const dt::TDateTime v = f.AsDateTime();
    // The whole part counts days and the fraction is the time: 45000.0 shows as a date alone,
    // 45000.5 as the same date at noon.
    return v == std::floor(v) ? fmt::dateToStr(v) : fmt::dateTimeToStr(v);
}

// What a list cell shows for a stored code: names, never the codes.
QString nombreEnLista(const char* field, const QString& code) {
    const QLatin1String f(field);
    if (f == QLatin1String("PRI_ALER")) {
        if (code == QLatin1String("0")) return QStringLiteral("Alta");
        if (code == QLatin1String("1")) return QStringLiteral("Media");
        if (code == QLatin1String("2")) return QStringLiteral("Baja");
        return code;
    }
    // A flag other than S or N falls through and is shown as stored.
    if (f == QLatin1String("ALE_NOTA") || f == QLatin1String("CUM_ALER") || f == QLatin1String("COR_ALER")) {
        if (code == QLatin1String("S")) return QStringLiteral("Sí");
        if (code == QLatin1String("N")) return QStringLiteral("No");
    }
    return code;
}

// The two arrays run in parallel: entry i names the field and the caption of the same line edit.
const char* kLineFields[5] = {"DES_NOT1", "DES_NOT2", "DES_NOT3", "DES_NOT4", "DES_NOT5"};
const char* kLineCaptions[5] = {"Nota &Uno", "Nota &Dos", "Nota Tr&es", "Nota Cu&atro", "Nota Cin&co"};

}  // namespace

void TFrmNotas::install() {
    // A new dialog is built for each showing. The hook runs when it is complete but not yet
    // visible, and exec() blocks until it closes, so the engine reference outlives the dialog.
    Notas::setView([](Notas& engine) {
        TFrmNotas form(engine);
        if (onShow()) onShow()(form);
        form.exec();
    });
}

void TFrmNotas::setOnShow(std::function<void(TFrmNotas&)> hook) {
    onShow() = std::move(hook);
}

TFrmNotas::TFrmNotas(Notas& engine, QWidget* parent) : QDialog(parent), engine_(engine) {
    setObjectName(QStringLiteral("FrmNotas"));
    setWindowTitle(engine.Caption);
    resize(640, 470);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 0);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    // The button lambdas capture n, which refers to the engine's own dataset, so they stay valid
    // after the constructor returns.
    data::ClientDataSet& n = engine_.QryGnNotas;
    // Buttons added with listOnly true are collected in soloLista_ and hidden further down when
    // the form shows a single note.
    const auto nav = [&](const QString& t, const QString& hint, std::function<void()> a, bool listOnly) {
        QToolButton* b = navButton(t, hint, a);
        bar->addWidget(b);
        if (listOnly) soloLista_ << b;
    };
    nav(
        QStringLiteral("|◀"), QStringLiteral("Primer Registro"), [&n] { n.First(); }, true);
    nav(
        QStringLiteral("◀"), QStringLiteral("Anterior"), [&n] { n.Prior(); }, true);
    nav(
        QStringLiteral("▶"), QStringLiteral("Siguiente"), [&n] { n.Next(); }, true);
    nav(
        QStringLiteral("▶|"), QStringLiteral("Último Registro"), [&n] { n.Last(); }, true);
    nav(
        QStringLiteral("+"), QStringLiteral("Insertar"), [&n] { n.Append(); }, true);
    // Deleting goes through the engine and not through n.Delete(), because EliminarNota asks first
    // and removes the attached files.
    nav(
        QStringLiteral("−"), QStringLiteral("Borrar"), [this] { engine_.EliminarNota(); }, false);
    nav(
        QStringLiteral("✎"), QStringLiteral("Editar"), [&n] { n.Edit(); }, false);
    nav(
        QStringLiteral("✔"), QStringLiteral("Aplicar"), [&n] { n.Post(); }, false);
    nav(
        QStringLiteral("✖"), QStringLiteral("Cancelar"), [&n] { n.Cancel(); }, false);
    bar->addSpacing(12);
    auto* listaBtn = new QPushButton(QStringLiteral("&Lista"), this);
    listaBtn->setCheckable(true);
    listaBtn->setToolTip(QStringLiteral("Ver la lista de notas o sus páginas"));
    bar->addWidget(listaBtn);
    auto* imprimir = new QPushButton(QStringLiteral("Im&primir"), this);
    bar->addWidget(imprimir);
    bar->addStretch();
    auto* cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    bar->addWidget(cerrar);
    top->addLayout(bar);

    stack_ = new QStackedWidget(this);
    pages_ = new QTabWidget(this);
    pages_->addTab(buildNotas(), QStringLiteral("Notas"));
    pages_->addTab(buildTexto(), QStringLiteral("Texto"));
    pages_->addTab(buildArchivos(), QStringLiteral("Archivos"));
    lista_ = new QTableWidget(this);
    lista_->setObjectName(QStringLiteral("ListaNotas"));
    lista_->setColumnCount(12);
    lista_->setHorizontalHeaderLabels({"Tema Nota", "Alerta", "Fecha Alerta", "Cumplio Alerta",
                                       "Prioridad Alerta", "Correo Alerta", "Fecha Nota", "Nota Uno",
                                       "Nota Dos", "Nota Tres", "Nota Cuatro", "Nota Cinco"});
    lista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista_->verticalHeader()->hide();
    // The order fixes the indexes that the list button uses: 0 for the pages, 1 for the list.
    stack_->addWidget(pages_);
    stack_->addWidget(lista_);
    top->addWidget(stack_, 1);

    auto* status = new QStatusBar(this);
    statusUsuario_ = new QLabel(engine.StatusUsuario, this);
    statusNota_ = new QLabel(this);
    statusFecha_ = new QLabel(engine.StatusApertura, this);
    status->addWidget(statusUsuario_);
    status->addWidget(statusNota_, 1);
    status->addPermanentWidget(statusFecha_);
    status->setSizeGripEnabled(false);
    top->addWidget(status);

    // ListaVisible also tells refresh to rebuild the list after later changes, so it has to follow
    // the button. The list is filled before it is brought to the front.
    connect(listaBtn, &QPushButton::toggled, this, [this](bool on) {
        engine_.ListaVisible = on;
        if (on) fillLista();
        stack_->setCurrentIndex(on ? 1 : 0);
    });
    // Table rows count from 0 and record numbers from 1, so a click on row 2 goes to record 3. The
    // loading_ test leaves out the selection that fillLista makes itself.
    connect(lista_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!loading_ && row >= 0) run([this, row] { engine_.QryGnNotas.setRecNo(row + 1); });
    });
    connect(imprimir, &QPushButton::clicked, this, [this] { run([this] { engine_.Imprimir(); }); });
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);

    // The sources are wired only now because refresh and fillArchivos write to widgets of all
    // three pages. The refresh call below does the first fill.
    notas_.setDataSet(&engine_.QryGnNotas);
    notas_.OnDataChange = [this](data::DataSource&, data::Field*) { refresh(); };
    notas_.OnStateChange = [this](data::DataSource&) { refresh(); };
    files_.setDataSet(&engine_.QryGnNfile);
    files_.OnDataChange = [this](data::DataSource&, data::Field*) { fillArchivos(); };
    for (QToolButton* b : soloLista_) b->setVisible(!engine.NotaUnica);
    pages_->setCurrentIndex(0);
    refresh();
    tema_->setFocus();
}

TFrmNotas::~TFrmNotas() = default;

QToolButton* TFrmNotas::navButton(const QString& t, const QString& hint,
                                  const std::function<void()>& action) {
    auto* b = new QToolButton(this);
    b->setText(t);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setFixedSize(28, 28);
    b->setAutoRaise(true);
    // The action is copied into the lambda; the reference parameter may be gone by the time of the
    // click.
    connect(b, &QToolButton::clicked, this, [this, action] { run(action); });
    return b;
}

// Runs a user action and shows an Error it raises in a dialog. The refresh follows in both cases,
// so after a failure the controls go back to what the dataset holds. Exceptions of other types
// pass through.
void TFrmNotas::run(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        ui::dialogs().MessageDlg(e.message(), ui::mtError, ui::mbOK);
    }
    refresh();
}

QWidget* TFrmNotas::buildNotas() {
    auto* page = new QWidget(this);
    auto* g = new QGridLayout(page);
    const auto label = [&](const QString& caption, QWidget* buddy, int row) {
        auto* l = new QLabel(caption, page);
        l->setBuddy(buddy);
        g->addWidget(l, row, 0);
    };
    tema_ = new QLineEdit(page);
    tema_->setMaxLength(50);
    label(QStringLiteral("&Tema Nota"), tema_, 0);
    g->addWidget(tema_, 0, 1, 1, 2);
    // textEdited is emitted for typing only and not for setText, so filling the edit from refresh
    // does not write the value back.
    connect(tema_, &QLineEdit::textEdited, this, [this](const QString& v) { write("TEM_NOTA", Variant(v)); });

    auto* tipo = new QGroupBox(QStringLiteral("Tipo"), page);
    auto* tl = new QHBoxLayout(tipo);
    generica_ = new QRadioButton(QStringLiteral("&Genérica"), tipo);
    usuario_ = new QRadioButton(QStringLiteral("U&suario"), tipo);
    tl->addWidget(generica_);
    tl->addWidget(usuario_);
    g->addWidget(tipo, 0, 3, 2, 1);
    // clicked comes from the user alone; setChecked in refresh does not emit it.
    connect(generica_, &QRadioButton::clicked, this,
            [this] { write("TIP_ALER", Variant(QStringLiteral("G"))); });
    connect(usuario_, &QRadioButton::clicked, this,
            [this] { write("TIP_ALER", Variant(QStringLiteral("U"))); });

    for (int i = 0; i < 5; ++i) {
        lineas_[i] = new QLineEdit(page);
        lineas_[i]->setMaxLength(50);
        label(QString::fromUtf8(kLineCaptions[i]), lineas_[i], i + 1);
        g->addWidget(lineas_[i], i + 1, 1, 1, 2);
        // The lambda copies this pointer, which is sound because it points to a string literal. An
        // emptied line is stored as null and not as an empty string.
        const char* field = kLineFields[i];
        connect(lineas_[i], &QLineEdit::textEdited, this, [this, field](const QString& v) {
            write(field, v.isEmpty() ? Variant::null() : Variant(v));
        });
    }
    alterno_ = new QComboBox(page);
    label(QStringLiteral("Usuario Alter&no"), alterno_, 6);
    g->addWidget(alterno_, 6, 1, 1, 2);
    // The item's data is the user code that gets stored; its text is only the name with the code
    // in brackets.
    connect(alterno_, &QComboBox::activated, this,
            [this](int i) { write("USU_ALTE", Variant(alterno_->itemData(i).toString())); });

    auto* alert = new QGroupBox(page);
    auto* al = new QGridLayout(alert);
    alertas_ = new QCheckBox(QStringLiteral("Ale&rtas"), alert);
    al->addWidget(alertas_, 0, 0);
    fecha_ = new QLineEdit(alert);
    fecha_->setObjectName(QStringLiteral("EdtFecAler"));
    fecha_->setAccessibleName(QStringLiteral("Fecha"));
    fecha_->setMaxLength(19);
    botonFecha_ = new controls::TVsFecha(alert);
    botonFecha_->setObjectName(QStringLiteral("VsFecAler"));
    botonFecha_->setFocusPolicy(Qt::StrongFocus);
    auto* fl = new QLabel(QStringLiteral("&Fecha"), alert);
    fl->setBuddy(fecha_);
    auto* fechaBox = new QHBoxLayout;
    fechaBox->setSpacing(2);
    fechaBox->addWidget(fecha_, 1);
    fechaBox->addWidget(botonFecha_);
    al->addWidget(fl, 1, 0);
    al->addLayout(fechaBox, 1, 1);
    prioridad_ = new controls::TVsCmbCodigo(alert);
    prioridad_->setIconSize(QSize(16, 16));
    const char* names[3] = {"Alta", "Media", "Baja"};
    // The index doubles as code and icon number: 1 gives "Media", code "1" and icon PRIORIDAD1.
    // nombreEnLista translates the same codes for the list, so the two must change together.
    for (int i = 0; i < 3; ++i) {
        prioridad_->addItem(QString::fromLatin1(names[i]), QString::number(i));
        prioridad_->setItemIcon(i, notasIcon(QStringLiteral("PRIORIDAD%1").arg(i), 16));
    }
    auto* pl = new QLabel(QStringLiteral("&Prioridad"), alert);
    pl->setBuddy(prioridad_);
    al->addWidget(pl, 1, 2);
    al->addWidget(prioridad_, 1, 3);
    cumplida_ = new QCheckBox(QStringLiteral("Cumpl&ida"), alert);
    mostrar_ = new QCheckBox(QStringLiteral("&Mostrar "), alert);
    correo_ = new QCheckBox(QStringLiteral("Corre&o"), alert);
    al->addWidget(cumplida_, 2, 1);
    al->addWidget(mostrar_, 2, 2);
    al->addWidget(correo_, 2, 3);
    g->addWidget(alert, 7, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setRowStretch(8, 1);

    // This box does not use write like the other flags, because AlertasClick applies the engine's
    // rules for the alert settings.
    connect(alertas_, &QCheckBox::clicked, this,
            [this](bool on) { run([this, on] { engine_.AlertasClick(on); }); });
    connect(fecha_, &QLineEdit::textEdited, this, [this](const QString& t) { fechaEditada(t); });
    connect(fecha_, &QLineEdit::editingFinished, this, [this] { fechaSalida(); });
    // the calendar opens on the edit's date (today when it holds none) and its choice is the date
    botonFecha_->OnMouseDown = [this] { botonFecha_->setFecha(fecha_->text().trimmed()); };
    // An unknown or unreadable choice writes nothing. The button is then set from the edit again,
    // so both agree whether or not a date was taken.
    botonFecha_->OnClick = [this] {
        dt::TDateTime d = 0;
        if (botonFecha_->Fecha() != controls::kFechaUnknown && fmt::tryStrToDate(botonFecha_->Fecha(), d))
            write("FEC_ALER", Variant::date(d));
        botonFecha_->setFecha(fecha_->text().trimmed());
        fecha_->setFocus();
    };
    connect(prioridad_, &QComboBox::activated, this,
            [this](int) { write("PRI_ALER", Variant(prioridad_->Codigo())); });
    // Ties a check box to a field that stores "S" or "N". The pointer to the field name is
    // captured by value, so it outlives this function.
    const auto flag = [this](QCheckBox* box, const char* field) {
        connect(box, &QCheckBox::clicked, this, [this, field](bool on) {
            write(field, Variant(on ? QStringLiteral("S") : QStringLiteral("N")));
        });
    };
    flag(cumplida_, "CUM_ALER");
    flag(mostrar_, "MOS_NOTA");
    flag(correo_, "COR_ALER");

    // from the subject straight to the lines that follow it: a blank typed at the start of a line
    // must not land on the type's radio buttons and flip them
    setTabOrder(tema_, lineas_[0]);
    // Each call puts its second widget right after its first, so the calls make one chain. A new
    // control has to be linked to both of its neighbours.
    for (int i = 0; i < 4; ++i) setTabOrder(lineas_[i], lineas_[i + 1]);
    setTabOrder(lineas_[4], generica_);
    setTabOrder(generica_, usuario_);
    setTabOrder(usuario_, alterno_);
    setTabOrder(alterno_, alertas_);
    setTabOrder(alertas_, fecha_);
    setTabOrder(fecha_, botonFecha_);
    setTabOrder(botonFecha_, prioridad_);
    setTabOrder(prioridad_, cumplida_);
    setTabOrder(cumplida_, mostrar_);
    setTabOrder(mostrar_, correo_);
    return page;
}

QWidget* TFrmNotas::buildTexto() {
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    texto_ = new QPlainTextEdit(page);
    l->addWidget(texto_);
    // Unlike textEdited, textChanged is also emitted when refresh sets the text, so loading_ has
    // to be tested here. An emptied text is stored as null.
    connect(texto_, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_)
            write("LIT_NOTA",
                  texto_->toPlainText().isEmpty() ? Variant::null() : Variant(texto_->toPlainText()));
    });
    return page;
}

QWidget* TFrmNotas::buildArchivos() {
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    data::ClientDataSet& f = engine_.QryGnNfile;
    const auto button = [&](const QString& t, const QString& hint, std::function<void()> a) {
        QToolButton* b = navButton(t, hint, a);
        bar->addWidget(b);
    };
    button(QStringLiteral("+"), QStringLiteral("Insertar"), [&f] { f.Append(); });
    // On an empty list the button does nothing, since there is no row to delete.
    button(QStringLiteral("−"), QStringLiteral("Borrar"), [&f] {
        if (!f.IsEmpty()) f.Delete();
    });
    button(QStringLiteral("✎"), QStringLiteral("Editar"), [&f] { f.Edit(); });
    button(QStringLiteral("✔"), QStringLiteral("Aplicar"), [&f] { f.Post(); });
    button(QStringLiteral("✖"), QStringLiteral("Cancelar"), [&f] { f.Cancel(); });
    auto* elegir = new QPushButton(QStringLiteral("…"), page);
    elegir->setToolTip(QStringLiteral("Archivo a Adicionar"));
    elegir->setFixedWidth(32);
    auto* abrir = new QPushButton(QStringLiteral("A&brir"), page);
    bar->addSpacing(12);
    bar->addWidget(elegir);
    bar->addWidget(abrir);
    bar->addStretch();
    l->addLayout(bar);
    archivos_ = new QTableWidget(page);
    archivos_->setObjectName(QStringLiteral("Archivos"));
    archivos_->setColumnCount(2);
    archivos_->setHorizontalHeaderLabels({QStringLiteral("Descripción"), QStringLiteral("Archivos")});
    archivos_->horizontalHeader()->setStretchLastSection(true);
    archivos_->setColumnWidth(0, 200);
    archivos_->verticalHeader()->hide();
    archivos_->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->addWidget(archivos_);
    connect(elegir, &QPushButton::clicked, this, [this] { run([this] { engine_.ElegirArchivo(); }); });
    connect(abrir, &QPushButton::clicked, this, [this] { run([this] { engine_.AbrirArchivo(); }); });
    connect(archivos_, &QTableWidget::cellDoubleClicked, this,
            [this] { run([this] { engine_.AbrirArchivo(); }); });
    // The selection moves the file dataset, so that opening or deleting acts on the row the user
    // sees. Changes made by fillArchivos and rows beyond the record count are ignored.
    connect(archivos_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!loading_ && row >= 0 && row < engine_.QryGnNfile.RecordCount())
            run([this, row] { engine_.QryGnNfile.setRecNo(row + 1); });
    });
    connect(archivos_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // cellChanged is also emitted while fillArchivos inserts items, hence the loading_ test.
        // Only the description in column 0 is taken from the table.
        if (loading_ || column != 0) return;
        run([this, row] {
            data::ClientDataSet& ds = engine_.QryGnNfile;
            if (ds.State() == data::dsBrowse) {
                ds.setRecNo(row + 1);
                ds.Edit();
            }
            ds.FieldByName(QStringLiteral("DES_FILE")).setAsString(archivos_->item(row, 0)->text());
        });
    });
    return page;
}

// The way from an input control to the note. The first change in browse state opens the record:
// Append when there are no notes, Edit otherwise. Later changes go into the record already open.
// Nothing is posted here, so the values stay pending until the note is applied or cancelled.
void TFrmNotas::write(const char* field, const Variant& value) {
    if (loading_) return;
    run([this, field, value] {
        data::ClientDataSet& ds = engine_.QryGnNotas;
        if (!ds.Active()) return;
        if (ds.State() == data::dsBrowse) {
            if (ds.IsEmpty())
                ds.Append();
            else
                ds.Edit();
        }
        ds.FieldByName(QString::fromLatin1(field)).setValue(value);
    });
}

// Copies the current note into the controls. Opening a dataset or filling a widget can lead back
// here, and the loading_ test ends that recursion.
void TFrmNotas::refresh() {
    if (loading_) return;
    loading_ = true;
    data::ClientDataSet& ds = engine_.QryGnNotas;
    setWindowTitle(engine_.Caption);
    // a control keeps what is being typed into it (a trailing space included)
    const auto show = [](QLineEdit* e, const QString& v) {
        // The stored text arrives trimmed, so "Compra " in the edit equals "Compra" in the note
        // and is left alone. Calling setText there would take away the blank just typed and move
        // the caret.
        if (e->text().trimmed() != v) e->setText(v);
    };
    show(tema_, text(ds, "TEM_NOTA"));
    const QString tipo = text(ds, "TIP_ALER");
    generica_->setChecked(tipo == QLatin1String("G"));
    // A type other than G, a blank one included, shows as the user's own note.
    usuario_->setChecked(tipo != QLatin1String("G"));
    for (int i = 0; i < 5; ++i) show(lineas_[i], text(ds, kLineFields[i]));
    // The user list is read once, when the combo is still empty and a server is set. If the query
    // raises an Error before the first item, the combo stays empty and the next refresh tries
    // again.
    if (alterno_->count() == 0 && engine_.QryUsuarios.RemoteServer()) {
        try {
            if (!engine_.QryUsuarios.Active()) engine_.QryUsuarios.Open();
            for (engine_.QryUsuarios.First(); !engine_.QryUsuarios.Eof(); engine_.QryUsuarios.Next()) {
                const QString code = engine_.QryUsuarios.Fields(0).AsString().trimmed();
                alterno_->addItem(engine_.QryUsuarios.Fields(1).AsString().trimmed() + QStringLiteral(" (") +
                                      code + QStringLiteral(")"),
                                  code);
            }
        } catch (const Error&) {
        }
    }
    // findData gives -1 for a code that is not in the list, which leaves the combo without a
    // selection.
    alterno_->setCurrentIndex(alterno_->findData(text(ds, "USU_ALTE")));
    alertas_->setChecked(text(ds, "ALE_NOTA") == QLatin1String("S"));
    // the date the note holds, or nothing: a date shown is a date saved
    const data::Field* fec = ds.Active() ? ds.FindField(QStringLiteral("FEC_ALER")) : nullptr;
    const QString fecha =
        fec && !(ds.IsEmpty() && ds.State() == data::dsBrowse) ? fechaTexto(*fec) : QString();
    // while the clerk types, the edit keeps the text as long as the note holds what it last wrote
    if (!(fecha_->hasFocus() && fecha == fechaEscrita_) && fecha_->text() != fecha) fecha_->setText(fecha);
    // Keeps the text of the date the note now holds. The next refresh compares with it to decide
    // whether a focused edit may keep its typing, and fechaSalida uses it to tell whether the date
    // really changed.
    fechaEscrita_ = fecha;
    botonFecha_->setFecha(fecha_->text().trimmed());
    // A code the combo does not know clears the selection, so the priority of the previous note
    // does not remain on show.
    if (!prioridad_->setCodigo(text(ds, "PRI_ALER"))) prioridad_->setCurrentIndex(-1);
    cumplida_->setChecked(text(ds, "CUM_ALER") == QLatin1String("S"));
    mostrar_->setChecked(text(ds, "MOS_NOTA") == QLatin1String("S"));
    correo_->setChecked(text(ds, "COR_ALER") == QLatin1String("S"));
    const QString lit = text(ds, "LIT_NOTA");
    if (texto_->toPlainText() != lit) texto_->setPlainText(lit);
    // Insert state is tested first, so a new note is announced as such and not by its position.
    // Otherwise the second of seven notes reads "Nota 2 de 7".
    if (ds.State() == data::dsInsert)
        statusNota_->setText(QStringLiteral("Nueva nota"));
    else
        statusNota_->setText(ds.Active() && !ds.IsEmpty()
                                 ? QStringLiteral("Nota %1 de %2").arg(ds.RecNo()).arg(ds.RecordCount())
                                 : QString());
    // Cleared before the calls below, because fillArchivos returns at once while the flag is set.
    loading_ = false;
    updateEnabled();
    if (engine_.ListaVisible) fillLista();
    fillArchivos();
}

// Takes a typed date only when formatting the parsed value gives the same text back. With a short
// format of dd/mm/yyyy, "02/04/2024" is written at once, while "2/4/24" would come back as
// "02/04/2024" and waits for fechaSalida.
void TFrmNotas::fechaEditada(const QString& text) {
    // a date is written once it is typed whole (a part of one may read as another date); an
    // emptied edit clears it
    const QString t = text.trimmed();
    dt::TDateTime d = 0;
    if (t.isEmpty()) {
        // Set before write, whose refresh compares the note's date with this text and would
        // otherwise treat the empty value as a change from outside.
        fechaEscrita_.clear();
        write("FEC_ALER", Variant::null());
    } else if (fmt::tryStrToDateTime(t, d) && (fmt::dateToStr(d) == t || fmt::dateTimeToStr(d) == t)) {
        // Must be the same text that fechaTexto gives for this value, so that the refresh inside
        // write finds them equal and leaves the focused edit as it is.
        fechaEscrita_ = d == std::floor(d) ? fmt::dateToStr(d) : fmt::dateTimeToStr(d);
        write("FEC_ALER", Variant::date(d));
    }
    botonFecha_->setFecha(t);
}

// Settles the date when the user presses Enter or leaves the edit. A readable text is brought to
// its full form; an unreadable one gives an error message and is replaced by the note's date.
void TFrmNotas::fechaSalida() {
    if (loading_) return;
    const QString t = fecha_->text().trimmed();
    dt::TDateTime d = 0;
    // Nothing is left to do for an empty edit, since fechaEditada wrote the null when it was
    // emptied.
    if (t.isEmpty()) return;
    if (fmt::tryStrToDateTime(t, d)) {
        // a shortened date ("2/4/24") is the date it reads as; the same date changes nothing
        const QString canonica = d == std::floor(d) ? fmt::dateToStr(d) : fmt::dateTimeToStr(d);
        // Without this comparison, merely passing through the edit would put an unchanged note
        // into edit state.
        if (canonica != fechaEscrita_) {
            fechaEscrita_ = canonica;
            write("FEC_ALER", Variant::date(d));
        }
        if (fecha_->text() != canonica) fecha_->setText(canonica);
        return;
    }
    // a text that is no date is not kept: the edit shows again what the note holds
    run([t] { fmt::strToDateTime(t); });
    // No formatted date equals a line break, so the comparison in refresh fails and the edit is
    // reset even while it has the focus. refresh then stores the real text here again.
    fechaEscrita_ = QStringLiteral("\n");
    refresh();
}

// The engine decides whether the alert settings can be changed. The "Alertas" box is not in the
// list, because it has to stay usable to switch them on.
void TFrmNotas::updateEnabled() {
    const bool on = engine_.alertControlsEnabled();
    for (QWidget* w :
         std::initializer_list<QWidget*>{cumplida_, fecha_, botonFecha_, correo_, prioridad_, mostrar_})
        w->setEnabled(on);
}

// Rebuilds the list from the first note to the last. Rows are read in browse state only, because
// the loop moves the dataset's cursor; while a note is being edited or inserted the table has no
// rows.
void TFrmNotas::fillLista() {
    loading_ = true;
    data::ClientDataSet& ds = engine_.QryGnNotas;
    // The order must match the headings set in the constructor, column by column.
    const char* fields[12] = {"TEM_NOTA", "ALE_NOTA", "FEC_ALER", "CUM_ALER", "PRI_ALER", "COR_ALER",
                              "FEC_NOTA", "DES_NOT1", "DES_NOT2", "DES_NOT3", "DES_NOT4", "DES_NOT5"};
    lista_->setRowCount(0);
    if (ds.Active() && ds.State() == data::dsBrowse && !ds.IsEmpty()) {
        const data::TBookmark at = ds.GetBookmark();
        // Keeps the cursor steps of the loop from reaching the data sources. The bookmark is
        // restored before controls are enabled again, so the user stays on the same note.
        ds.DisableControls();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int row = lista_->rowCount();
            lista_->insertRow(row);
            for (int c = 0; c < 12; ++c) {
                const data::Field& f = ds.FieldByName(QString::fromLatin1(fields[c]));
                // Dates use the field's display text; other values pass through nombreEnLista, so
                // "0" in PRI_ALER appears as "Alta" and "S" in COR_ALER as "Sí".
                lista_->setItem(
                    row, c,
                    new QTableWidgetItem(f.IsDateTime() ? f.DisplayText()
                                                        : nombreEnLista(fields[c], f.AsString().trimmed())));
            }
        }
        ds.GotoBookmark(at);
        ds.EnableControls();
        // Record 3 is row 2. loading_ is still set, so this selection does not move the dataset.
        lista_->setCurrentCell(ds.RecNo() - 1, 0);
    }
    // each column as wide as its heading and values, so nothing is cut or wrapped
    lista_->resizeColumnsToContents();
    lista_->resizeRowsToContents();
    loading_ = false;
}

// Rebuilds the table of attached files. In browse state it lists all of them and selects the
// current one; in edit or insert state it shows a single row with the pending values, since
// walking the records would leave the one being edited.
void TFrmNotas::fillArchivos() {
    if (loading_) return;
    loading_ = true;
    data::ClientDataSet& ds = engine_.QryGnNfile;
    archivos_->setRowCount(0);
    if (ds.Active()) {
        // Read before the loop moves the cursor, for the selection made afterwards.
        const int current = ds.RecNo();
        int row = 0;
        if (ds.State() == data::dsBrowse) {
            ds.DisableControls();
            const data::TBookmark at = ds.GetBookmark();
            for (ds.First(); !ds.Eof(); ds.Next(), ++row) {
                archivos_->insertRow(row);
                archivos_->setItem(
                    row, 0,
                    new QTableWidgetItem(ds.FieldByName(QStringLiteral("DES_FILE")).AsString().trimmed()));
                auto* path =
                    new QTableWidgetItem(ds.FieldByName(QStringLiteral("RUT_FILE")).AsString().trimmed());
                // The path cannot be typed in the table; it comes from the file chooser. The
                // description beside it stays editable and is saved through cellChanged.
                path->setFlags(path->flags() & ~Qt::ItemIsEditable);
                archivos_->setItem(row, 1, path);
            }
            if (at >= 0) ds.GotoBookmark(at);
            ds.EnableControls();
            // An empty list has no current record, so nothing is selected. Otherwise record 1
            // selects row 0.
            if (current > 0) archivos_->setCurrentCell(current - 1, 0);
        } else {
            // the row being edited or inserted shows its pending values
            archivos_->insertRow(0);
            archivos_->setItem(
                0, 0, new QTableWidgetItem(ds.FieldByName(QStringLiteral("DES_FILE")).AsString().trimmed()));
            archivos_->setItem(
                0, 1, new QTableWidgetItem(ds.FieldByName(QStringLiteral("RUT_FILE")).AsString().trimmed()));
        }
    }
    loading_ = false;
}

}  // namespace veltra::notes
