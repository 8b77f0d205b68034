/*
 * Builds and runs a modal query-by-example dialog whose state (criteria, sort list, saved queries
 * and filters) lives in a QbeDialogModel that the caller keeps alive. Typed text goes to the model
 * through criterionEdited and filterEdited; buttons and menus change the model first and then call
 * the matching load method, which redraws the widgets from it. While a load runs, loading_ is true
 * and the widgets' change signals are ignored, so a redraw is not mistaken for user input. An
 * event filter on the application routes Enter, F2, double clicks and the criteria grid's keys.
 * Acceptance goes through tryAccept, where the model decides whether the dialog may close.
 * presentTVQBE ties this together for callers.
 */
#include "controls/widgets/vqbe.h"

#include "controls/vs_fecha_model.h"
#include "controls/widgets/control_icons.h"
#include "controls/widgets/vs_cmb_codigo.h"
#include "controls/widgets/vs_fecha.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "qbe/operator_codes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

namespace veltra::qbe {

// Points to the dialog while presentTVQBE runs it and is null otherwise. It owns nothing: the
// dialog lives on that function's stack.
TVQBE* VQBE = nullptr;

namespace {

const QString kGridHint = QStringLiteral("Indique aquí las condiciones o filtros para realizar la consulta");

// The operator list in two columns, the pattern and its meaning, aligned in any font: the padding
// blanks of the platform's texts align only in a fixed-width one.
constexpr int kPatternRole = Qt::UserRole + 1;
// Both roles lie above Qt::UserRole because that one is taken: addItem stores the entry's code
// there.
constexpr int kMeaningRole = Qt::UserRole + 2;

class OperatorDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws in two passes: the style first paints the row without text, for its background and
    // selection, then the pattern and the meaning are drawn over it at two fixed offsets. Since
    // the second offset depends on the font and the operator table but not on the row, the
    // meanings line up.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // The combo entry's own text joins pattern and meaning with two blanks. Left in place, it
        // would be painted underneath the two columns.
        o.text.clear();
        QStyle* style = o.widget ? o.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
        const QRect r = o.rect.adjusted(6, 0, -6, 0);
        // The view goes on painting with the same painter, so the pen changed here has to be
        // restored at the end.
        p->save();
        p->setPen(
            o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, index.data(kPatternRole).toString());
        p->drawText(r.adjusted(patternWidth(o.fontMetrics), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    index.data(kMeaningRole).toString());
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Must match the geometry in paint: 12 is its 6 pixel margin on the left plus the one on
        // the right. With a pattern column of 60 and a meaning of 150 pixels the row asks for 222.
        s.setWidth(12 + patternWidth(option.fontMetrics) +
                   option.fontMetrics.horizontalAdvance(index.data(kMeaningRole).toString()));
        return s;
    }

  private:
    // Width of the widest operator pattern plus one letter M as the gap. It is measured again at
    // each call, so it follows the font in use.
    static int patternWidth(const QFontMetrics& fm) {
        int w = 0;
        for (int n = 0; n < kOperatorCount; ++n)
            w = std::max(w, fm.horizontalAdvance(qbeOperator(n).pattern));
        return w + fm.horizontalAdvance(QStringLiteral("M"));
    }
};

// Cell editors hand every keystroke to the grid, so the model always holds what is typed.
class LiveDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Connects to textEdited rather than textChanged, so text set by setEditorData does not come
    // back as a commit. A commit writes the cell, the grid emits cellChanged, and criterionEdited
    // or filterEdited stores the text in the model. The const_cast is needed because createEditor
    // is const while emitting commitData is not.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o,
                          const QModelIndex& i) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, o, i);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            connect(e, &QLineEdit::textEdited, this,
                    [this, e] { const_cast<LiveDelegate*>(this)->commitData(e); });
        }
        return w;
    }
    // Escape is the dialog's (it closes it), never the always open editor's.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            return false;
        return QStyledItemDelegate::eventFilter(o, e);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        QStyledItemDelegate::setEditorData(editor, index);
        // the caret goes to the end, after what the cell held
        if (auto* e = qobject_cast<QLineEdit*>(editor)) {
            e->deselect();
            e->end(false);
        }
    }
};

// Sets the flags from scratch instead of adding to the defaults, so a cell made with editable
// false can be selected but not typed in, and drag and drop is off for both kinds.
QTableWidgetItem* item(const QString& text, bool editable) {
    auto* it = new QTableWidgetItem(text);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable) f |= Qt::ItemIsEditable;
    it->setFlags(f);
    return it;
}

// A grid whose current cell moves (the search box finds a field) takes the focus into the cell's
// editor only when the focus is already in the grid.
class Grilla : public QTableWidget {
  public:
    using QTableWidget::edit;
    using QTableWidget::QTableWidget;

  protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        // The base class gives the focus to a cell's persistent editor whatever the trigger, even
        // one absent from the edit triggers. Without this test, typing in the search box would
        // lose the focus to the grid as soon as a field is found.
        if (trigger == CurrentChanged) {
            QWidget* f = QApplication::focusWidget();
            if (!f || (f != this && !isAncestorOf(f))) return false;
        }
        return QTableWidget::edit(index, trigger, event);
    }
};

// Shared by the criteria grid and both filter grids. There may be fewer widths than headers, in
// which case the remaining columns keep Qt's default width. The caller sets rows, geometry and
// connections.
QTableWidget* makeGrid(QWidget* parent, const QStringList& headers, const QList<int>& widths) {
    auto* g = new Grilla(parent);
    g->setColumnCount(headers.size());
    g->setHorizontalHeaderLabels(headers);
    for (int c = 0; c < widths.size(); ++c) g->setColumnWidth(c, widths[c]);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    g->horizontalHeader()->setHighlightSections(false);
    g->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::AnyKeyPressed |
                       QAbstractItemView::EditKeyPressed);
    // Makes the grid store text at each keystroke. Accepting relies on this, since no open editor
    // is committed at that point.
    g->setItemDelegate(new LiveDelegate(g));
    g->setTabKeyNavigation(false);
    // Without mouse tracking cellEntered fires only while a button is held down, and the per-cell
    // tooltips would not follow the pointer.
    g->setMouseTracking(true);
    g->setToolTip(kGridHint);
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette p = g->palette();
    // Taken from the grid's palette here. For the filter grids setFiltroGrid later sets this
    // colour again, according to whether the filter is on.
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    g->setPalette(p);
    QFont f = g->font();
    f.setBold(true);
    g->setFont(f);
    return g;
}

// The label column reads like the fixed column of a grid.
void paintFixed(QTableWidgetItem* it, const QPalette& pal) {
    it->setBackground(pal.color(QPalette::Button));
}

// The cell editor open in a view (the focused line edit inside it), or nullptr.
QLineEdit* openEditor(QAbstractItemView* view) {
    // Starts from the focused widget, so a persistent editor that is open but does not have the
    // focus does not count.
    auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return e && view->viewport()->isAncestorOf(e) ? e : nullptr;
}

QToolButton* iconButton(QWidget* parent, const QString& icon, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setIcon(controls::controlIcon(icon));
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(28, 26);
    b->setToolTip(hint);
    return b;
}

}  // namespace

// The model is kept by reference and must outlive the dialog. The build methods run before the
// event filter is installed because the filter uses StringGrid1 and LstVwConsulta, and before the
// load methods because those fill widgets that must already exist.
TVQBE::TVQBE(QbeDialogModel& model, QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      model_(model) {
    setObjectName(QStringLiteral("VQBE"));
    setWindowTitle(QStringLiteral("VELTRA QBE - Query by Example Ver 22.0.1.1"));
    setFixedSize(636, 366);
    PageControl = new QTabWidget(this);
    PageControl->setGeometry(0, 0, 636, 366);
    TabGeneral = new QWidget;
    TabConsultas = new QWidget;
    PageControl->addTab(TabGeneral, QStringLiteral("&General"));
    PageControl->addTab(TabConsultas, QStringLiteral("&Consultas"));
    buildMenus();
    buildGeneral();
    buildConsultas();
    // key preview: Enter accepts from anywhere but a caption being renamed
    qApp->installEventFilter(this);

    loadCriteria();
    loadSort();
    loadConsultas();
    loadFilters();
    applyLayout();
}

// presentTVQBE clears VQBE after a normal run; the test here covers the dialog being destroyed by
// an exception on its way out of exec. Another dialog's pointer is left alone.
TVQBE::~TVQBE() {
    qApp->removeEventFilter(this);
    if (VQBE == this) VQBE = nullptr;
}

void TVQBE::buildMenus() {
    PppMnExpresiones = new QMenu(this);
    for (int n = 0; n < kOperatorCount; ++n) {
        // the menu's second column (after the tab) aligns the meanings
        QAction* a =
            PppMnExpresiones->addAction(qbeOperator(n).pattern + QLatin1Char('\t') + qbeOperator(n).meaning);
        // The loop variable is captured by value, as the action is triggered long after the loop
        // has ended. The number n is the operator's index in the qbeOperator table.
        connect(a, &QAction::triggered, this, [this, n] { operatorChosen(n); });
    }
    QMenu* formatos = PppMnExpresiones->addMenu(QStringLiteral("Formato Fecha"));
    for (const QString& f : dateFormatChoices()) {
        QAction* a = formatos->addAction(f);
        connect(a, &QAction::triggered, this, [this, f] { model_.setFormatoFechaMenu(f); });
    }
    PppMnConsultas = new QMenu(this);
    connect(PppMnConsultas->addAction(QStringLiteral("&Renombrar")), &QAction::triggered, this,
            [this] { renombrar(); });
    // Goes through the button so that the menu and the button share one deletion path. BtnBorrar
    // does not exist yet when the menu is built; it is read when the action is triggered.
    connect(PppMnConsultas->addAction(QStringLiteral("&Borrar")), &QAction::triggered, this,
            [this] { BtnBorrar->click(); });
}

void TVQBE::buildGeneral() {
    QWidget* p = TabGeneral;
    // Column 1 is the one the user types in, and the number 1 is repeated across the handlers and
    // loadCriteria. Moving the columns means changing all of those.
    StringGrid1 = makeGrid(p, {"DESCRIPCION", "EXPRESION QBE", "TIPO", "CAMPO"}, {180, 200, 36, 97});
    StringGrid1->setGeometry(4, 4, 526, 176);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    StringGrid1->verticalHeader()->setSectionsMovable(true);
    connect(StringGrid1, &QTableWidget::cellChanged, this, [this](int r, int c) { criterionEdited(r, c); });
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int r, int c) {
        // A reload moves the current cell on its own while rows are set up. Passing those moves on
        // would overwrite the model's current row, which loadCriteria still needs for restoring
        // the position.
        if (loading_) return;
        model_.setCurrentRow(r);
        // the editor is always shown in the criterion column while the user is in the grid
        if (c == 1 && StringGrid1->hasFocus()) StringGrid1->editItem(StringGrid1->item(r, c));
    });
    connect(StringGrid1, &QTableWidget::cellEntered, this, [this](int r, int c) {
        StringGrid1->setToolTip(model_.hintAt(QbeDialogModel::Grid::Criterios, r, c));
    });

    auto* lblBuscar = new QLabel(QStringLiteral("&Buscar:"), p);
    lblBuscar->setGeometry(4, 186, 46, 24);
    Edit1 = new QLineEdit(p);
    Edit1->setGeometry(50, 186, 200, 24);
    Edit1->setPlaceholderText(QStringLiteral("Campo a ubicar"));
    lblBuscar->setBuddy(Edit1);
    // Searches as the user types. A negative row means no match and leaves the grid where it was.
    // During the move loading_ is raised, so the currentCellChanged handler returns at once and
    // does not call setCurrentRow.
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int r = model_.UbicarCampoGrid(t);
        if (r < 0) return;
        loading_ = true;
        StringGrid1->setCurrentCell(r, 1, QItemSelectionModel::ClearAndSelect);
        loading_ = false;
        StringGrid1->scrollToItem(StringGrid1->item(r, 1), QAbstractItemView::PositionAtTop);
        StringGrid1->setToolTip(model_.hintAt(QbeDialogModel::Grid::Criterios, r, 0));
    });
    VsCmbCodigo1 = new controls::TVsCmbCodigo(p);
    VsCmbCodigo1->setGeometry(256, 186, 274, 24);
    VsCmbCodigo1->setToolTip(QStringLiteral("Condiciones posibles para filtro"));
    // Entry n must stay operator n, because the activated handler passes the entry's position to
    // the model as the operator number. Sorting the list or adding an entry in front would apply
    // the wrong operator.
    for (int n = 0; n < kOperatorCount; ++n) {
        const QbeOperator& op = qbeOperator(n);
        VsCmbCodigo1->addItem(op.pattern + QStringLiteral("  ") + op.meaning, QString::number(n));
        VsCmbCodigo1->setItemData(n, op.pattern, kPatternRole);
        VsCmbCodigo1->setItemData(n, op.meaning, kMeaningRole);
    }
    // Has to be set before the width below is computed: sizeHintForColumn asks this delegate for
    // the row widths.
    VsCmbCodigo1->setItemDelegate(new OperatorDelegate(VsCmbCodigo1));
    // the list opens as wide as its longest row, even past the combo
    VsCmbCodigo1->view()->setMinimumWidth(VsCmbCodigo1->view()->sizeHintForColumn(0) +
                                          VsCmbCodigo1->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    VsCmbCodigo1->setPlaceholderText(QStringLiteral("Operador"));
    // Adding the first entry to an empty combo selects it, so the selection is removed after
    // filling; the placeholder shows only with no current entry.
    VsCmbCodigo1->setCurrentIndex(-1);
    // The activated signal comes from a user's choice, not from setCurrentIndex, and it also comes
    // when the same entry is chosen again, so an operator can be applied twice in a row.
    connect(VsCmbCodigo1, &QComboBox::activated, this, [this](int n) {
        model_.setOperatorFromCombo(n);
        loadCriteria();
    });

    // the button column
    struct B {
        QPushButton** b;
        const char* text;
        const char* hint;
    } buttons[] = {{&BtnAceptar, "&Aceptar", "Aceptar Selección"},
                   {&BtnCancelar, "&Cancelar", ""},
                   {&BtnOrdenar, "&Ordenar", "Digitar Criterios de Orden"},
                   {&BtnLimpiar, "&Limpiar", ""},
                   {&BtnAyuda, "A&yuda", "Ayuda Acerca de QBE"}};
    // Steps down 34 pixels per button, 28 of height and 6 of gap: the tops are at 4, 38, 72, 106
    // and 140.
    int y = 4;
    for (const B& b : buttons) {
        *b.b = new QPushButton(QString::fromUtf8(b.text), p);
        (*b.b)->setGeometry(538, y, 88, 28);
        (*b.b)->setToolTip(QString::fromUtf8(b.hint));
        (*b.b)->setAutoDefault(false);
        y += 34;
    }
    connect(BtnAceptar, &QPushButton::clicked, this, [this] { tryAccept(false); });
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The model works out the sort entries and the list is then redrawn from it; nothing is added
    // to ListBoxO directly.
    connect(BtnOrdenar, &QPushButton::clicked, this, [this] {
        model_.Ordenar();
        loadSort();
    });
    connect(BtnLimpiar, &QPushButton::clicked, this, [this] {
        model_.LimpiarConsulta();
        loadCriteria();
        loadFilters();
    });

    GrpOrden = new QGroupBox(QStringLiteral("Campos Ordenamiento"), p);
    GrpOrden->setGeometry(4, 214, 300, 120);
    ListBoxO = new QListWidget(GrpOrden);
    ListBoxO->setGeometry(8, 20, 180, 92);
    ListBoxO->setToolTip(QStringLiteral("Campos sobre los cuales se va a ordenar"));
    // The loading_ test protects the model's selection. When loadSort clears the list Qt reports
    // row -1; if that were stored, loadSort would then read back -1 and the selected field would
    // be lost at each redraw.
    connect(ListBoxO, &QListWidget::currentRowChanged, this, [this](int r) {
        if (!loading_) model_.sortList().setSelected(r);
    });
    RdAsc = new QRadioButton(QStringLiteral("A&sc"), GrpOrden);
    RdDesc = new QRadioButton(QStringLiteral("&Desc"), GrpOrden);
    RdAsc->setGeometry(198, 22, 90, 20);
    RdDesc->setGeometry(198, 44, 90, 20);
    RdAsc->setToolTip(QStringLiteral("Seleccione el(los) campos de ordenamiento"));
    RdDesc->setToolTip(RdAsc->toolTip());
    RdAsc->setChecked(true);
    // One connection serves both buttons. They share a parent and exclude each other, so choosing
    // RdAsc switches RdDesc off and arrives here with on false.
    connect(RdDesc, &QRadioButton::toggled, this, [this](bool on) {
        model_.setDescending(on);
        loadSort();
    });
    BtnAumentar = iconButton(GrpOrden, QStringLiteral("arrow_up"), QStringLiteral("Aumentar Prioridad"));
    BtnEliminar = iconButton(GrpOrden, QStringLiteral("borrar"), QStringLiteral("Eliminar Elemento"));
    BtnDisminuir = iconButton(GrpOrden, QStringLiteral("arrow_down"), QStringLiteral("Disminuir Prioridad"));
    BtnAumentar->move(196, 80);
    BtnEliminar->move(228, 80);
    BtnDisminuir->move(260, 80);
    // The arrow and delete buttons pass no row: they act on the entry the model holds as selected,
    // which the list's currentRowChanged handler keeps up to date. After a move loadSort selects
    // the row the model reports, so repeated clicks can carry the same field further.
    connect(BtnAumentar, &QToolButton::clicked, this, [this] {
        model_.sortList().AumentarPrioridad();
        loadSort();
        ListBoxO->setFocus();
    });
    connect(BtnDisminuir, &QToolButton::clicked, this, [this] {
        model_.sortList().DisminuirPrioridad();
        loadSort();
    });
    connect(BtnEliminar, &QToolButton::clicked, this, [this] {
        model_.sortList().EliminarElemento();
        loadSort();
    });

    GrpHistorial = new QGroupBox(QStringLiteral("Historial Consultas"), p);
    GrpHistorial->setGeometry(310, 214, 316, 120);
    LstVwConsulta = new QListWidget(GrpHistorial);
    LstVwConsulta->setGeometry(8, 20, 264, 92);
    LstVwConsulta->setViewMode(QListView::IconMode);
    LstVwConsulta->setFlow(QListView::LeftToRight);
    LstVwConsulta->setWrapping(true);
    LstVwConsulta->setIconSize(QSize(16, 16));
    LstVwConsulta->setGridSize(QSize(84, 40));
    LstVwConsulta->setMovement(QListView::Static);
    LstVwConsulta->setResizeMode(QListView::Adjust);
    LstVwConsulta->setEditTriggers(QAbstractItemView::EditKeyPressed);
    LstVwConsulta->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LstVwConsulta, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PppMnConsultas->popup(LstVwConsulta->viewport()->mapToGlobal(at)); });
    // The row is read first because loadConsultas clears the list, which deletes the clicked item.
    // The item must not be used after that call.
    connect(LstVwConsulta, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        model_.focusConsulta(LstVwConsulta->row(it));
        loadCriteria();
        loadSort();
        loadConsultas();
    });
    // Qt sends itemChanged for other changes than a rename, so a non-empty renaming_, holding the
    // old caption, marks a real one. It is cleared before the model is called, so one rename is
    // handled once. An empty or unchanged name skips the model: typing " Ventas " over "Ventas"
    // trims to the same text, and the redraw brings the stored caption back.
    connect(LstVwConsulta, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
        if (loading_ || renaming_.isEmpty()) return;
        const QString old = renaming_;
        renaming_.clear();
        const QString now = it->text().trimmed();
        if (!now.isEmpty() && now != old) {
            // Exceptions must not leave a slot, since Qt does not support them passing through its
            // event loop. After a failure the list is still redrawn and shows the model's
            // captions.
            try {
                model_.renombrarConsulta(old, now);
            } catch (const std::exception& e) {
                ui::application().HandleException(e);
            }
        }
        // the list is drawn again once the caption's editor has closed
        QTimer::singleShot(0, this, [this] { loadConsultas(); });
    });
    BtnAnterior = new QToolButton(GrpHistorial);
    BtnAnterior->setArrowType(Qt::LeftArrow);
    BtnSiguiente = new QToolButton(GrpHistorial);
    BtnSiguiente->setArrowType(Qt::RightArrow);
    BtnBorrar = iconButton(GrpHistorial, QStringLiteral("borrar"), QStringLiteral("Borrar Consulta"));
    BtnNueva = iconButton(GrpHistorial, QStringLiteral("nueva"), QStringLiteral("Nueva Consulta"));
    BtnAnterior->setToolTip(QStringLiteral("Anterior Consulta"));
    BtnSiguiente->setToolTip(QStringLiteral("Siguiente Consulta"));
    int by = 20;
    for (QToolButton* b : {BtnAnterior, BtnSiguiente, BtnBorrar, BtnNueva}) {
        b->setGeometry(280, by, 28, 22);
        by += 23;
    }
    // Captured by value in both handlers, because this local is gone when the buttons are clicked.
    // Moving to another query redraws its criteria and sort fields along with the history.
    auto shown = [this] {
        loadCriteria();
        loadSort();
        loadConsultas();
    };
    connect(BtnAnterior, &QToolButton::clicked, this, [this, shown] {
        model_.anteriorConsulta();
        shown();
    });
    connect(BtnSiguiente, &QToolButton::clicked, this, [this, shown] {
        model_.siguienteConsulta();
        shown();
    });
    connect(BtnBorrar, &QToolButton::clicked, this, [this] {
        const int f = model_.consultas().focused();
        // A negative index means no saved query is focused, so there is nothing to delete and
        // items() must not be indexed.
        if (f < 0) return;
        model_.BorraConsulta(model_.consultas().items()[f].caption);
        loadConsultas();
    });
    connect(BtnNueva, &QToolButton::clicked, this, [this] {
        try {
            model_.nuevaConsulta();
        } catch (const std::exception& e) {
            ui::application().HandleException(e);
        }
        loadConsultas();
    });

    // Stays hidden: cellDoubleClicked uses it to ask for a date when a date row is double clicked.
    VsFchQBE = new controls::TVsFecha(p);
    VsFchQBE->setToolTip(QStringLiteral("Fecha"));
    VsFchQBE->hide();

    for (QTableWidget* g : {StringGrid1})
        connect(g, &QTableWidget::customContextMenuRequested, this,
                [this, g](const QPoint& at) { PppMnExpresiones->popup(g->viewport()->mapToGlobal(at)); });

    // Each call places its second widget right after its first, so the calls form a chain and have
    // to run in this order. A widget inserted in the middle needs both neighbouring calls changed.
    setTabOrder(Edit1, StringGrid1);
    setTabOrder(StringGrid1, VsCmbCodigo1);
    setTabOrder(VsCmbCodigo1, BtnAceptar);
    setTabOrder(BtnAceptar, BtnCancelar);
    setTabOrder(BtnCancelar, BtnOrdenar);
    setTabOrder(BtnOrdenar, BtnLimpiar);
    setTabOrder(BtnLimpiar, BtnAyuda);
    setTabOrder(BtnAyuda, ListBoxO);
    setTabOrder(ListBoxO, RdAsc);
    setTabOrder(RdAsc, RdDesc);
    setTabOrder(RdDesc, LstVwConsulta);
}

void TVQBE::buildConsultas() {
    QWidget* p = TabConsultas;
    auto* n1 =
        new QLabel(QStringLiteral("Al realizar este tipo de filtros no es posible realizar modificaciones a "
                                  "los datos seleccionados."),
                   p);
    auto* n2 =
        new QLabel(QStringLiteral("Para realizar modificaciones a los datos por favor realice nuevamente QBE "
                                  "sin seleccionar algun filtro o utilice el boton de Seleccionar Dato que "
                                  "se encuentra en la forma principal."),
                   p);
    for (QLabel* l : {n1, n2}) {
        l->setWordWrap(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, QColor(0x8a, 0x1f, 0x1f));
        l->setPalette(pal);
    }
    n1->setGeometry(7, 4, 616, 18);
    n2->setGeometry(7, 22, 616, 32);

    GrpIndicador = new QGroupBox(QStringLiteral("  Realizar Filtro por  "), p);
    GrpIndicador->setGeometry(7, 60, 150, 150);
    for (int i = 0; i < kIndicatorCount; ++i) {
        ChkIndicador[i] = new QCheckBox(indicatorCaption(i), GrpIndicador);
        ChkIndicador[i]->setGeometry(12, 22 + i * 24, 130, 22);
        // The index is captured by value and identifies the indicator in the model. The loading_
        // test ignores the ticks that loadFilters sets from the model itself.
        connect(ChkIndicador[i], &QCheckBox::toggled, this, [this, i](bool on) {
            if (!loading_) model_.setIndicatorChecked(i, on);
        });
    }

    PCFiltros = new QTabWidget(p);
    TabContratos = new QWidget;
    TabBiodata = new QWidget;
    PCFiltros->addTab(TabContratos, QStringLiteral("Contratos"));
    PCFiltros->addTab(TabBiodata, QStringLiteral("Biodata"));
    // Builds one filter page and stores its check box and grid in the members passed by reference.
    // The cells are filled before cellChanged is connected, so creating them does not reach
    // filterEdited. The columns argument must have at least as many entries as rows, since its
    // labels are read by index.
    auto filterPage = [this](QWidget* page, QCheckBox*& chk, QTableWidget*& grid, int rows,
                             const auto& columns) {
        chk = new QCheckBox(QStringLiteral("&Realizar Filtros"), page);
        chk->setGeometry(6, 4, 200, 22);
        grid = makeGrid(page, {"DESCRIPCION", "EXPRESION QBE"}, {180, 200});
        grid->setRowCount(rows);
        for (int r = 0; r < rows; ++r) {
            auto* label = item(columns[r].label, false);
            paintFixed(label, grid->palette());
            grid->setItem(r, 0, label);
            grid->setItem(r, 1, item(QString(), true));
        }
        grid->horizontalHeader()->setStretchLastSection(true);
        connect(grid, &QTableWidget::customContextMenuRequested, this, [this, grid](const QPoint& at) {
            PppMnExpresiones->popup(grid->viewport()->mapToGlobal(at));
        });
        connect(grid, &QTableWidget::cellChanged, this,
                [this, grid](int r, int c) { filterEdited(grid, r, c); });
        connect(grid, &QTableWidget::cellEntered, this,
                [this, grid](int r, int c) { grid->setToolTip(model_.hintAt(gridKind(grid), r, c)); });
        connect(grid, &QTableWidget::currentCellChanged, this, [grid](int r, int c) {
            if (c == 1 && grid->isEnabled() && grid->hasFocus()) grid->editItem(grid->item(r, c));
        });
        connect(chk, &QCheckBox::toggled, this, [this, grid](bool on) {
            // loadFilters ticks this box from the model; without the test that would set the
            // filter again and start a second load inside the first.
            if (loading_) return;
            if (grid == SGAdicContr)
                model_.setFiltroContr(on);
            else
                model_.setFiltroEmple(on);
            // Has to come before the focus calls: it enables the grid through setFiltroGrid, and a
            // disabled widget cannot take the focus. Ticking the box thus puts the user in the
            // first expression cell.
            loadFilters();
            if (on) {
                grid->setFocus();
                grid->setCurrentCell(0, 1);
            }
        });
    };
    filterPage(TabContratos, CBAdicContr, SGAdicContr, kContractFilterCount, contractFilterColumns());
    filterPage(TabBiodata, CBAdicEmple, SGAdicEmple, kEmployeeFilterCount, employeeFilterColumns());

    BtnAceptar2 = new QPushButton(QStringLiteral("&Aceptar"), p);
    BtnCancelar2 = new QPushButton(QStringLiteral("&Cancelar"), p);
    BtnAceptar2->setGeometry(444, 300, 88, 28);
    BtnCancelar2->setGeometry(538, 300, 88, 28);
    BtnAceptar2->setAutoDefault(false);
    BtnCancelar2->setAutoDefault(false);
    connect(BtnAceptar2, &QPushButton::clicked, this, [this] { tryAccept(false); });
    connect(BtnCancelar2, &QPushButton::clicked, this, &QDialog::reject);
}

// Tells the model which set of cells a grid shows. Anything that is not one of the two filter
// grids counts as the criteria grid.
QbeDialogModel::Grid TVQBE::gridKind(QTableWidget* grid) const {
    if (grid == SGAdicContr) return QbeDialogModel::Grid::Contratos;
    if (grid == SGAdicEmple) return QbeDialogModel::Grid::Empleados;
    return QbeDialogModel::Grid::Criterios;
}

// Rewrites the criteria grid from the model, replacing the cells' items. Call it after any model
// change that touches expressions or rows.
void TVQBE::loadCriteria() {
    // A plain flag, not a counter: each load method lowers it at its end, so one load must not be
    // called from inside another, or the rest of the outer one would run unguarded.
    loading_ = true;
    // Read before the row count changes, because removing rows can move the grid's current cell.
    const int keepRow = StringGrid1->currentRow();
    StringGrid1->setRowCount(int(model_.rows().size()));
    for (int r = 0; r < model_.rows().size(); ++r) {
        const CriteriaRow& row = model_.rows()[r];
        auto* label = item(row.descripcion, false);
        paintFixed(label, StringGrid1->palette());
        StringGrid1->setItem(r, 0, label);
        StringGrid1->setItem(r, 1, item(row.expresion, true));
        StringGrid1->setItem(r, 2, item(row.tipo, false));
        StringGrid1->setItem(r, 3, item(row.campo, false));
        StringGrid1->item(r, 2)->setTextAlignment(Qt::AlignCenter);
    }
    // The criterion cells' editors are always open: a click lands in one and the first key typed
    // is already the editor's (opening one on demand let a fast typist's first keys go to the grid).
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        StringGrid1->openPersistentEditor(StringGrid1->item(r, 1));
    // The model's row wins, and the grid's earlier row is used when the model has none. A row past
    // the end is not selected: with 5 rows, a model row of 7 leaves the current cell as it is.
    const int row = model_.currentRow() >= 0 ? model_.currentRow() : keepRow;
    if (row >= 0 && row < StringGrid1->rowCount()) StringGrid1->setCurrentCell(row, 1);
    loading_ = false;
}

// Finds the persistent editor that loadCriteria opened in the expression column. Returns nullptr
// for a row outside the grid, which is also the case of an empty grid, so callers must test the
// result.
QLineEdit* TVQBE::criterionEditor(int row) const {
    if (row < 0 || row >= StringGrid1->rowCount()) return nullptr;
    return qobject_cast<QLineEdit*>(StringGrid1->indexWidget(StringGrid1->model()->index(row, 1)));
}

void TVQBE::loadSort() {
    loading_ = true;
    ListBoxO->clear();
    ListBoxO->addItems(model_.sortList().entries());
    ListBoxO->setCurrentRow(model_.sortList().selected());
    loading_ = false;
}

// Rebuilds the history from the model, deleting the previous items; pointers to them are invalid
// afterwards. The entry whose icon is 1 gets the consulta_actual picture.
void TVQBE::loadConsultas() {
    loading_ = true;
    LstVwConsulta->clear();
    for (const SavedQueries::Item& i : model_.consultas().items()) {
        auto* it = new QListWidgetItem(controls::controlIcon(i.icon == 1 ? QStringLiteral("consulta_actual")
                                                                         : QStringLiteral("consulta")),
                                       i.caption);
        // List items are not editable by default; without this flag renombrar could not open the
        // caption's editor.
        it->setFlags(it->flags() | Qt::ItemIsEditable);
        LstVwConsulta->addItem(it);
    }
    LstVwConsulta->setCurrentRow(model_.consultas().focused());
    loading_ = false;
}

// Copies indicators, check boxes and filter expressions from the model, then enables or greys each
// grid. The expression cells are changed in place, so filterPage must have created them before.
void TVQBE::loadFilters() {
    loading_ = true;
    for (int i = 0; i < kIndicatorCount; ++i) ChkIndicador[i]->setChecked(model_.indicatorChecked(i));
    CBAdicContr->setChecked(model_.filtroContr());
    CBAdicEmple->setChecked(model_.filtroEmple());
    for (int r = 0; r < kContractFilterCount; ++r)
        SGAdicContr->item(r, 1)->setText(model_.contratoCells()[r]);
    for (int r = 0; r < kEmployeeFilterCount; ++r)
        SGAdicEmple->item(r, 1)->setText(model_.empleadoCells()[r]);
    setFiltroGrid(SGAdicContr, model_.filtroContr());
    setFiltroGrid(SGAdicEmple, model_.filtroEmple());
    loading_ = false;
}

void TVQBE::setFiltroGrid(QTableWidget* grid, bool on) {
    grid->setEnabled(on);
    QPalette p = grid->palette();
    // Both colours come from the application's palette, not from the grid's, whose Base has
    // already been replaced. Set this way the colour holds for the disabled state too, so a
    // switched-off grid blends with the window.
    p.setColor(QPalette::Base, on ? QApplication::palette().color(QPalette::ToolTipBase)
                                  : QApplication::palette().color(QPalette::Window));
    grid->setPalette(p);
}

// Tab numbers follow the addTab order: 1 is Consultas in PageControl, and 0 and 1 are Contratos
// and Biodata in PCFiltros. The Consultas tab needs both the model's permission and the layout's
// consent. The contracts grid is 14 pixels narrower than its tab control, 446 for a width of 460.
void TVQBE::applyLayout() {
    const FilterPageLayout& l = model_.layout();
    PageControl->setTabVisible(1, model_.permiteFiltros() && l.consultasVisible);
    PCFiltros->setTabVisible(0, l.contratosVisible);
    PCFiltros->setTabVisible(1, l.biodataVisible);
    GrpIndicador->setVisible(l.indicadorVisible);
    PCFiltros->setGeometry(l.left, 60, l.width, 236);
    SGAdicContr->setGeometry(4, 30, l.width - 14, 176);
    SGAdicEmple->setGeometry(4, 30, l.employeeGridWidth, 176);
    SGAdicEmple->setColumnWidth(1, l.expressionColumnWidth);
}

void TVQBE::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    PageControl->setCurrentIndex(0);
    Edit1->setFocus();
    // Runs once control is back in the event loop, after any focus change made while the dialog
    // was still being shown. With Edit1 as context the call is dropped if the edit box is gone by
    // then.
    QTimer::singleShot(0, Edit1, [this] { Edit1->setFocus(); });
}

// Stores the text without reloading, because this runs at each keystroke and a reload would
// rewrite the cell being typed in. Other columns and rows unknown to the model are ignored.
void TVQBE::criterionEdited(int row, int column) {
    if (loading_ || column != 1 || row < 0 || row >= model_.rows().size()) return;
    model_.rows()[row].expresion = StringGrid1->item(row, 1)->text();
}

void TVQBE::filterEdited(QTableWidget* grid, int row, int column) {
    if (loading_ || column != 1) return;
    const QString text = grid->item(row, 1)->text();
    if (grid == SGAdicContr && row < kContractFilterCount) model_.contratoCells()[row] = text;
    if (grid == SGAdicEmple && row < kEmployeeFilterCount) model_.empleadoCells()[row] = text;
}

// A double click on an expression appends the row's column name, and one on the type cell of a row
// of type "D" asks for a date. Elsewhere it just makes the row current in the model. After a
// change the grid is reloaded and the cell's editor takes the focus, so typing can go on.
void TVQBE::cellDoubleClicked(int row, int column) {
    if (row < 0 || row >= model_.rows().size()) return;
    model_.setCurrentRow(row);
    if (column == 1) {
        model_.appendCampo(row);
    } else if (column == 2 && model_.rows()[row].tipo == QLatin1String("D")) {
        // One date control serves all rows, so its value is reset before each use. The date is
        // read as soon as Click returns.
        VsFchQBE->setFecha(QString());
        VsFchQBE->Click();
        model_.insertarFecha(row, VsFchQBE->Fecha());
    } else {
        return;
    }
    loadCriteria();
    StringGrid1->setCurrentCell(row, 1);
    StringGrid1->editItem(StringGrid1->item(row, 1));
}

// Picks the grid the user is working in, counting an open cell editor as part of its grid. With
// the focus elsewhere, or no focus at all, the criteria grid is the answer.
QTableWidget* TVQBE::GetGrilla() const {
    QWidget* f = QApplication::focusWidget();
    for (QTableWidget* g : {StringGrid1, SGAdicContr, SGAdicEmple})
        if (f && (f == g || g->isAncestorOf(f))) return g;
    return StringGrid1;
}

void TVQBE::operatorChosen(int n) {
    QTableWidget* g = GetGrilla();
    // The criteria grid's row is taken from the model, as appendCampo and the combo work from
    // there as well; the filter grids have no row in the model, so theirs comes from the view.
    const int row = g == StringGrid1 ? model_.currentRow() : g->currentRow();
    if (row < 0) return;
    // Asked before the reload, so the answer tells where the user was when the operator was
    // chosen. The focus goes back to the cell only in that case.
    const bool editing = openEditor(g) != nullptr;
    model_.appendOperator(gridKind(g), row, n);
    if (g == StringGrid1)
        loadCriteria();
    else
        loadFilters();
    if (editing || g->hasFocus()) {
        g->setCurrentCell(row, 1);
        g->editItem(g->item(row, 1));
    }
}

void TVQBE::tryAccept(bool enterKey) {
    // The model gets the dialog service and whether Enter was the trigger. When it answers false
    // the dialog stays open with what was typed. The second accept is QDialog's and ends exec.
    if (model_.accept(ui::dialogs(), enterKey)) accept();
}

void TVQBE::renombrar() {
    QListWidgetItem* it = LstVwConsulta->currentItem();
    if (!it) return;
    // The old caption is saved before editing starts: itemChanged reports just the new text, and
    // the model needs the old name to find the query.
    renaming_ = it->text();
    LstVwConsulta->editItem(it);
}

// Installed on the application, so it sees events of widgets outside this dialog too, and each
// branch first checks whose event it is. Returning true consumes the event; false lets it reach
// its widget.
bool TVQBE::eventFilter(QObject* o, QEvent* e) {
    // a double click in the criteria grid is the dialog's own (the column name, a date), never
    // the view's editing
    // The grid itself never keeps the focus or a key: both go to the current row's editor.
    if (o == StringGrid1 && (e->type() == QEvent::FocusIn || e->type() == QEvent::KeyPress)) {
        // With no current row the first one is used. If the grid is empty there is no editor, and
        // the event goes on to the tests below.
        const int r = StringGrid1->currentRow() >= 0 ? StringGrid1->currentRow() : 0;
        if (QLineEdit* ed = criterionEditor(r)) {
            if (StringGrid1->currentRow() != r) StringGrid1->setCurrentCell(r, 1);
            if (e->type() == QEvent::FocusIn) {
                ed->setFocus(static_cast<QFocusEvent*>(e)->reason());
                return false;
            }
            auto* k = static_cast<QKeyEvent*>(e);
            // The first printable key is passed on to the editor and consumed here, so it is
            // neither lost nor typed twice. An "a" takes this way; the text of Enter is a control
            // character, so it falls through to the accept branch.
            if (!k->text().isEmpty() && k->text()[0].isPrint()) {
                ed->setFocus(Qt::OtherFocusReason);
                QCoreApplication::sendEvent(ed, e);
                return true;
            }
        }
    }
    // a double click on a criterion's editor is the dialog's own too
    if (e->type() == QEvent::MouseButtonDblClick) {
        auto* ed = qobject_cast<QLineEdit*>(o);
        if (ed && ed->parentWidget() == StringGrid1->viewport()) {
            // The event's position is relative to the editor, whereas the editor's geometry is in
            // viewport coordinates, which indexAt expects. Its centre therefore identifies the
            // cell.
            const QModelIndex i = StringGrid1->indexAt(ed->geometry().center());
            if (i.isValid()) cellDoubleClicked(i.row(), i.column());
            return true;
        }
    }
    // Cells without an editor, such as the description and type columns, get their double click on
    // the viewport, where the position can be used directly.
    if (e->type() == QEvent::MouseButtonDblClick && o == StringGrid1->viewport()) {
        const QModelIndex i = StringGrid1->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        if (i.isValid()) cellDoubleClicked(i.row(), i.column());
        return true;
    }
    // While a message box or the calendar is open over the dialog, that window is the active modal
    // one and keeps its own Enter and F2.
    if (e->type() == QEvent::KeyPress && isActiveWindow() && QApplication::activeModalWidget() == this) {
        auto* k = static_cast<QKeyEvent*>(e);
        auto* w = qobject_cast<QWidget*>(o);
        // isAncestorOf counts widgets of the same window only, so an open combo list, being a
        // window of its own, keeps its Enter. Key events also pass here for the native window
        // object, which is not a QWidget and gives a null w.
        const bool mine = w && (w == this || isAncestorOf(w));
        if (mine && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            k->modifiers() == Qt::NoModifier) {
            // a caption being renamed takes its own Enter; an open combo list too
            if (openEditor(LstVwConsulta)) {
                // Covers an edit that did not start in renombrar. The item still holds the old
                // caption, because the editor commits its text after this filter has let the key
                // through.
                if (renaming_.isEmpty())
                    renaming_ =
                        LstVwConsulta->currentItem() ? LstVwConsulta->currentItem()->text() : QString();
                return false;
            }
            if (w == ListBoxO || w == LstVwConsulta) return false;
            if (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w)) return false;
            // No cell needs committing first, since LiveDelegate has stored each keystroke
            // already. The key is consumed even if the model refuses, so the focused widget does
            // not act on it as well.
            tryAccept(true);
            return true;
        }
        // Taken before the list's own edit key, which would open the editor without saving the old
        // caption in renaming_.
        if (mine && k->key() == Qt::Key_F2 && (w == LstVwConsulta || LstVwConsulta->isAncestorOf(w))) {
            renombrar();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Returns true when the user accepted; the results are then read from the model. The optional
// preparar runs on the finished dialog before it is shown, and VQBE is not yet set to that dialog
// at that moment.
bool presentTVQBE(QbeDialogModel& model, QWidget* parent, const std::function<void(TVQBE&)>& preparar) {
    TVQBE dlg(model, parent);
    if (preparar) preparar(dlg);
    VQBE = &dlg;
    const bool ok = dlg.exec() == QDialog::Accepted;
    VQBE = nullptr;
    return ok;
}

}  // namespace veltra::qbe
