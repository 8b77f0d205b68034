#include "controls/widgets/db_cmb_codigo_box.h"

#include "platform/ui/application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace veltra::controls {

TDBCmbCodigoBox::TDBCmbCodigoBox(QWidget* AOwner) : QComboBox(AOwner) {
    model_.itemIndex = [this] { return currentIndex(); };
    model_.setItemIndex = [this](int i) {
        updating_ = true;
        setCurrentIndex(i);
        updating_ = false;
    };
    model_.OnItemsChanged = [this] {
        updating_ = true;
        clear();
        addItems(model_.Items());
        updating_ = false;
    };
    model_.OnEditingChange = [this] { SetEditReadOnly(); };
    model_.OnBeep = [] { QApplication::beep(); };
    connect(this, &QComboBox::activated, this, [this](int i) { chosen(i); });
}

TDBCmbCodigoBox& TDBCmbCodigoBox::setDataSource(data::DataSource* ds) {
    model_.setDataSource(ds);
    SetEditReadOnly();
    return *this;
}

TDBCmbCodigoBox& TDBCmbCodigoBox::setDataField(const QString& name) {
    model_.setDataField(name);
    return *this;
}

TDBCmbCodigoBox& TDBCmbCodigoBox::setReadOnly(bool v) {
    model_.setReadOnly(v);
    return *this;
}

TDBCmbCodigoBox& TDBCmbCodigoBox::SetItems(const QStringList& items) {
    model_.SetItems(items);
    return *this;
}

TDBCmbCodigoBox& TDBCmbCodigoBox::SetCodigos(const QStringList& codigos) {
    model_.SetCodigos(codigos);
    return *this;
}

TDBCmbCodigoBox& TDBCmbCodigoBox::SetStyle(TComboBoxStyle style) {
    style_ = style;
    setEditable(style != csDropDownList);
    model_.DataChange();
    SetEditReadOnly();
    return *this;
}

void TDBCmbCodigoBox::SetEditReadOnly() {
    if (QLineEdit* e = lineEdit()) e->setReadOnly(!model_.Editing());
}

void TDBCmbCodigoBox::chosen(int index) {
    if (updating_) return;
    if (!model_.CanModify()) {
        // a dataset that cannot be edited keeps the field's item
        QComboBox::hidePopup();
        model_.DataChange();
        return;
    }
    model_.Change();
    if (!model_.Editing()) {
        model_.DataChange();
        return;
    }
    Q_UNUSED(index);
}

void TDBCmbCodigoBox::showPopup() {
    model_.DropDown();
    QComboBox::showPopup();
}

void TDBCmbCodigoBox::hidePopup() {
    QComboBox::hidePopup();
    model_.CloseUp();
}

void TDBCmbCodigoBox::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            if (!model_.CanModify()) {
                e->accept();
                return;
            }
            break;
        case Qt::Key_Escape:
            model_.Reset();
            if (QLineEdit* le = lineEdit()) le->selectAll();
            e->accept();
            return;
        default:
            if (!e->text().isEmpty() || e->key() == Qt::Key_Backspace || e->matches(QKeySequence::Paste) ||
                e->matches(QKeySequence::Cut)) {
                if (!model_.CanModify()) {
                    model_.OnBeep();
                    e->accept();
                    return;
                }
                for (QChar c : e->text())
                    if (!model_.KeyPress(c)) {
                        e->accept();
                        return;
                    }
                model_.link().Edit();
            }
            break;
    }
    QComboBox::keyPressEvent(e);
}

void TDBCmbCodigoBox::wheelEvent(QWheelEvent* e) {
    if (!model_.CanModify()) return;
    QComboBox::wheelEvent(e);
}

void TDBCmbCodigoBox::focusOutEvent(QFocusEvent* e) {
    QComboBox::focusOutEvent(e);
    if (e->reason() == Qt::PopupFocusReason) return;
    try {
        model_.UpdateRecord();
    } catch (const std::exception& ex) {
        if (QLineEdit* le = lineEdit()) le->selectAll();
        setFocus();
        ui::application().HandleException(ex);
    }
}

}  // namespace veltra::controls
