// The linked-libraries dialog ("Librerías Vinculadas"): the libraries the module runs on, with
// their versions, and whether the suite's run-time plugins are present. Closed with Enter or
// Escape.
// GUI thread only.
#pragma once

#include <QDialog>

namespace veltra::forms {

class DlgDependInfo : public QDialog {
    Q_OBJECT
  public:
    explicit DlgDependInfo(QWidget* parent = nullptr);
    // Library name and version, in the order shown.
    static QList<QPair<QString, QString>> bibliotecas();
};

}  // namespace veltra::forms
