// TVPField: the lookup button (24 x 21, the magnifier glyph) placed beside an edit box or a
// dataset field. It carries a list of values (LookupField: SQL, Titulos, Titulo, Variables,
// Valores, Servidor, and the typed-code validation). The host's OnClick usually sets SQL, calls
// LOVText(*button) and, when it answers true, reads Valores into its edit box.
// GUI thread only.
#pragma once

#include "controls/lookup_field.h"

#include <QToolButton>
#include <functional>

namespace veltra::controls {

class TVPField : public QToolButton, public LookupField {
  public:
    explicit TVPField(QWidget* AOwner = nullptr);

    std::function<void(TVPField& Sender)> OnClick;
};

// Makes LOVText and BusquedaText show the TCaptura dialog, with the TVQBE dialog for its query
// button (once per program; the module's load does it).
void instalarListaDeValores();

}  // namespace veltra::controls
