// The forms' own glyphs, drawn in code at any size: the VeltrA mark, the date button, the
// selection button, the lookup button, the notes button, accept, errors and help.
// GUI thread only (QPixmap).
#pragma once

#include <QIcon>
#include <QPixmap>

namespace veltra::forms {

class FormIcons {
  public:
    static QPixmap veltra(const QSize& size);
    static QIcon fecha();
    static QIcon qbe();
    static QIcon vpfield();
    static QIcon notas();
    static QIcon aceptar();
    static QIcon errores();
    static QIcon ayuda();
};

}  // namespace veltra::forms
