// The about box of a process form: the application name, the program file, the server's version
// and date and the client's version and date. Closed with Enter or Escape.
// GUI thread only.
#pragma once

#include "forms/forma_procesos.h"

#include <QDialog>

namespace veltra::forms {

class DlgAcercaDe : public QDialog {
    Q_OBJECT
  public:
    DlgAcercaDe(const DatosAcercaDe& datos, QWidget* parent = nullptr);
};

}  // namespace veltra::forms
