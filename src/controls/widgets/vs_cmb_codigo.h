// TVsCmbCodigo: a combo box whose items stand for codes. Codigos is a second list parallel to the
// items: the item shown at position n stands for Codigos[n], so whoever fills one fills the other
// (addItem(text, code) does both). Codigo() is the selected item's code.
// GUI thread only.
#pragma once

#include <QComboBox>
#include <QStringList>

namespace veltra::controls {

class TVsCmbCodigo : public QComboBox {
  public:
    explicit TVsCmbCodigo(QWidget* AOwner = nullptr);

    const QStringList& Codigos() const { return FCodigos; }
    TVsCmbCodigo& setCodigos(const QStringList& codigos);  // copies the list
    // An item and its code together.
    TVsCmbCodigo& addItem(const QString& text, const QString& code);
    // Items and codes replaced in one go (lists of equal length).
    TVsCmbCodigo& setItemsAndCodigos(const QStringList& items, const QStringList& codigos);

    int ItemIndex() const { return currentIndex(); }
    // Codigos[ItemIndex], or empty without a selection.
    QString Codigo() const;
    // Selects the item of a code; false (and no selection) when the code is not listed.
    bool setCodigo(const QString& code);

  private:
    QStringList FCodigos;
};

}  // namespace veltra::controls
