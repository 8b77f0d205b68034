#include "language/widgets/widget_component_access.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

namespace veltra::language::widgets {

namespace {

// The tab widget and index of a page; nullptr when c is no tab page.
QTabWidget* tabOf(const QObject* c, int* index) {
    const auto* page = qobject_cast<const QWidget*>(c);
    if (!page || !qobject_cast<QStackedWidget*>(page->parent())) return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(page->parent()->parent());
    if (!tabs) return nullptr;
    *index = tabs->indexOf(const_cast<QWidget*>(page));
    return *index >= 0 ? tabs : nullptr;
}

}  // namespace

std::optional<QString> WidgetComponentAccess::caption(const QObject* c) const {
    int index = -1;
    if (QTabWidget* tabs = tabOf(c, &index)) return tabs->tabText(index);
    return ComponentAccess::caption(c);
}

void WidgetComponentAccess::setCaption(QObject* c, const QString& text) const {
    int index = -1;
    if (QTabWidget* tabs = tabOf(c, &index)) {
        tabs->setTabText(index, text);
        return;
    }
    ComponentAccess::setCaption(c, text);
}

std::optional<QStringList> WidgetComponentAccess::items(const QObject* c) const {
    QStringList out;
    if (const auto* combo = qobject_cast<const QComboBox*>(c)) {
        for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
        return out;
    }
    if (const auto* list = qobject_cast<const QListWidget*>(c)) {
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    if (const auto* table = qobject_cast<const QTableView*>(c)) {
        const QAbstractItemModel* m = table->model();
        if (!m) return std::nullopt;
        for (int i = 0; i < m->columnCount(); ++i)
            out << m->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }
    return std::nullopt;
}

void WidgetComponentAccess::setItems(QObject* c, const QStringList& items) const {
    if (auto* combo = qobject_cast<QComboBox*>(c)) {
        const int index = combo->currentIndex();
        for (int i = 0; i < combo->count() && i < items.size(); ++i) combo->setItemText(i, items[i]);
        combo->setCurrentIndex(index);
        return;
    }
    if (auto* list = qobject_cast<QListWidget*>(c)) {
        const int row = list->currentRow();
        for (int i = 0; i < list->count() && i < items.size(); ++i) list->item(i)->setText(items[i]);
        list->setCurrentRow(row);
        return;
    }
    if (auto* table = qobject_cast<QTableWidget*>(c)) {
        for (int i = 0; i < table->columnCount() && i < items.size(); ++i) {
            if (QTableWidgetItem* h = table->horizontalHeaderItem(i))
                h->setText(items[i]);
            else
                table->setHorizontalHeaderItem(i, new QTableWidgetItem(items[i]));
        }
        return;
    }
    if (auto* view = qobject_cast<QTableView*>(c))
        if (QAbstractItemModel* m = view->model())
            for (int i = 0; i < m->columnCount() && i < items.size(); ++i)
                m->setHeaderData(i, Qt::Horizontal, items[i], Qt::DisplayRole);
}

QObject* WidgetComponentAccess::focusControl(const QObject* c) const {
    const auto* label = qobject_cast<const QLabel*>(c);
    return label ? label->buddy() : nullptr;
}

void traducirVentana(QWidget* ventana, const std::function<QString(const QString&)>& traducir) {
    if (!ventana || !traducir) return;
    ventana->setWindowTitle(traducir(ventana->windowTitle()));
    for (QLineEdit* e : ventana->findChildren<QLineEdit*>())
        if (!e->placeholderText().isEmpty()) e->setPlaceholderText(traducir(e->placeholderText()));
    for (QComboBox* c : ventana->findChildren<QComboBox*>())
        if (!c->placeholderText().isEmpty()) c->setPlaceholderText(traducir(c->placeholderText()));
}

void installWidgetAccess() {
    static const WidgetComponentAccess access;
    ComponentAccess::install(&access);
}

}  // namespace veltra::language::widgets
