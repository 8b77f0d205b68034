/*
 * Gives the forms static helpers that work on the widgets passed in and keep no state between
 * calls; an instance only sets its own name, title, font and starting size. The two dialogs live
 * on the stack and block in exec() until closed. The helpers for control trees, tabs and centring
 * ignore null widgets, so a caller may pass a control that does not exist.
 */
#include "forms/widgets/frm_cli_ancestro.h"

#include "forms/widgets/dlg_depend_info.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace veltra::forms {

TFrmCliAncestro::TFrmCliAncestro(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmCliAncestro"));
    setWindowTitle(QStringLiteral("FrmCliAncestro"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    resize(527, 242);
}

// Places the controls by explicit geometry: the group is measured from its texts, the buttons go
// to its right, and the dialog is then fixed around both. The button ids are the positions in
// Items, so checkedId() is the result; it is -1 when nothing is checked, the same value as for
// cancelling.
int TFrmCliAncestro::InputOptionSelect(const QString& Title, const QStringList& Items, int DefaultItemIndex,
                                       const QString& ItemsCaption, QWidget* owner) {
    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("dlgInputSelect"));
    dlg.setWindowTitle(Title.trimmed());
    dlg.setMinimumSize(287, 102);
    const QFontMetrics fm(dlg.font());
    auto* group = new QGroupBox(
        ItemsCaption.trimmed().isEmpty() ? QStringLiteral("Seleccione una opción") : ItemsCaption.trimmed(),
        &dlg);
    group->setObjectName(QStringLiteral("rdgTipSele"));
    int width = 185;
    width = std::max(width, fm.horizontalAdvance(group->title()) + 32);
    width = std::max(width, fm.horizontalAdvance(dlg.windowTitle()));
    auto* items = new QVBoxLayout(group);
    QButtonGroup buttons;
    for (int i = 0; i < Items.size(); ++i) {
        auto* r = new QRadioButton(Items[i].trimmed(), group);
        buttons.addButton(r, i);
        items->addWidget(r);
        width = std::max(width, fm.horizontalAdvance(r->text()) + 32);
    }
    // A default out of range, such as -1, leaves all options unchecked.
    if (DefaultItemIndex >= 0 && DefaultItemIndex < Items.size())
        buttons.button(DefaultItemIndex)->setChecked(true);
    // 28 pixels an item, or what the style's frame and title need beyond that.
    const int height = std::max({24, 28 * int(Items.size()), group->sizeHint().height()});
    width = std::max(width, group->sizeHint().width());
    group->setGeometry(8, 8, width, height);
    auto* ok = new QPushButton(QStringLiteral("Aceptar"), &dlg);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    // right() is the last pixel inside, so 9 leaves a gap of 8: a group 185 wide at x 8 ends at
    // 192 and the button starts at 201.
    ok->setGeometry(group->geometry().right() + 9, 8, 75, 25);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), &dlg);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(ok->x(), ok->geometry().bottom() + 9, 75, 25);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    // The 24 is three gaps of 8, before, between and after. With a width of 185 this gives 284,
    // and the minimum of 287 below wins.
    const int clientW = std::max(fm.horizontalAdvance(dlg.windowTitle()) + 64, width + 75 + 24);
    const int clientH = std::max(group->geometry().bottom() + 9, cancel->geometry().bottom() + 9);
    dlg.setFixedSize(std::max(287, clientW), std::max(102, clientH));
    if (owner) dlg.move(owner->geometry().center() - dlg.rect().center());
    if (dlg.exec() != QDialog::Accepted) return -1;
    return buttons.checkedId();
}

void TFrmCliAncestro::verDlgDependInfo(QWidget* owner) {
    DlgDependInfo dlg(owner);
    dlg.exec();
}

// Goes down to the children first and sets the flag on each widget itself. Children disabled this
// way stay disabled when only their parent is enabled again, so undo it with this same call and
// Value true.
void TFrmCliAncestro::PropagateEnable(QWidget* pControl, bool Value, const QColor& aClEnabled,
                                      const QColor& aClDisabled) {
    if (!pControl) return;
    for (QWidget* child : pControl->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        PropagateEnable(child, Value, aClEnabled, aClDisabled);
    pControl->setEnabled(Value);
    const QColor c = Value ? aClEnabled : aClDisabled;
    if (c.isValid()) {
        QPalette p = pControl->palette();
        p.setColor(pControl->backgroundRole(), c);
        pControl->setPalette(p);
        // Without this a child widget need not paint the background colour just set.
        pControl->setAutoFillBackground(true);
    }
}

void TFrmCliAncestro::PropagateEnable(const QList<QWidget*>& pControls, bool Value, const QColor& aClEnabled,
                                      const QColor& aClDisabled) {
    for (QWidget* w : pControls) PropagateEnable(w, Value, aClEnabled, aClDisabled);
}

void TFrmCliAncestro::SetPageControlTab(QTabWidget* aPageControl, int aPageIndex, bool ActivePageTabVisible,
                                        bool HideTabs) {
    if (!aPageControl) return;
    if (HideTabs)
        for (int i = 0; i < aPageControl->count(); ++i) aPageControl->setTabVisible(i, false);
    if (aPageIndex >= 0 && aPageIndex < aPageControl->count()) aPageControl->setCurrentIndex(aPageIndex);
    // Comes after the page change, so it acts on the new page. With HideTabs, index 1 and
    // ActivePageTabVisible true, only tab 1 shows; an index out of range acts on the page already
    // current.
    aPageControl->setTabVisible(aPageControl->currentIndex(), ActivePageTabVisible);
}

void TFrmCliAncestro::CenterControl(QWidget* aControl, QWidget* aParent, bool doVertical) {
    if (!aControl || !aParent) return;
    // move() works in the coordinates of the control's own parent, so aParent is expected to be
    // that parent. Widths of 527 and 100 give 263 - 50 = 213.
    aControl->move(aParent->width() / 2 - aControl->width() / 2,
                   doVertical ? aParent->height() / 2 - aControl->height() / 2 : aControl->y());
}

}  // namespace veltra::forms
