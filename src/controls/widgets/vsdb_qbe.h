// TVSDBQbe: the query-by-example button, a flat 28 x 28 button with the QBE glyph and the hint
// "Query By Example", placed beside a client dataset. It is the QbeEngine (Dataset, Tag,
// ExcluirCampos, Refrescar, Restingir, PregTodo, PermiteFiltro, FormatoFecha, FCodEmpr,
// OnSetupParametros, Inicializar, Vquery, VqueryJoin): a click runs the host's OnClick first,
// then shows the TVQBE dialog and reopens the dataset with the clause the user accepted. A
// failing statement reaches the application's exception handler with its text.
// The saved queries are kept under the owner form's class name (setOwnerName), by default the
// class of the button's window.
// GUI thread only.
#pragma once

#include "qbe/qbe_engine.h"

#include <QToolButton>
#include <functional>

namespace veltra::qbe {

class TVSDBQbe : public QToolButton, public QbeEngine {
  public:
    explicit TVSDBQbe(QWidget* AOwner = nullptr);

    // The host's handler, run before the dialog opens.
    std::function<void(TVSDBQbe& Sender)> OnClick;
    // Shows the dialog over the model; empty: presentTVQBE over the button's window.
    std::function<bool(QbeDialogModel& model)> Presentar;

    // The click: OnClick, then the dialog (what a mouse click or Space does).
    void Click();
};

}  // namespace veltra::qbe
