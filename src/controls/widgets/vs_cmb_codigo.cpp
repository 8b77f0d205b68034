#include "controls/widgets/vs_cmb_codigo.h"

namespace veltra::controls {

TVsCmbCodigo::TVsCmbCodigo(QWidget* AOwner) : QComboBox(AOwner) {}

TVsCmbCodigo& TVsCmbCodigo::setCodigos(const QStringList& codigos) {
    FCodigos = codigos;
    return *this;
}

TVsCmbCodigo& TVsCmbCodigo::addItem(const QString& text, const QString& code) {
    QComboBox::addItem(text);
    FCodigos << code;
    return *this;
}

TVsCmbCodigo& TVsCmbCodigo::setItemsAndCodigos(const QStringList& items, const QStringList& codigos) {
    clear();
    QComboBox::addItems(items);
    FCodigos = codigos;
    return *this;
}

QString TVsCmbCodigo::Codigo() const {
    const int i = currentIndex();
    return i >= 0 && i < FCodigos.size() ? FCodigos[i] : QString();
}

bool TVsCmbCodigo::setCodigo(const QString& code) {
    const int i = code.isEmpty() ? -1 : int(FCodigos.indexOf(code));
    setCurrentIndex(i < count() ? i : -1);
    return currentIndex() >= 0;
}

}  // namespace veltra::controls
