// TVsFecha: the date button, a flat 28 x 28 button with the calendar glyph beside a date edit.
// A click opens the TVeltraDate calendar on the button's date (Fecha, or the bound field's text,
// or today), keeps the answer in Fecha ("Unknown" when cancelled), writes a chosen date into the
// bound field when the data source allows it, and then runs OnClick, so hosts read Fecha there.
// OnMouseDown runs before the calendar opens: hosts copy their edit's date into Fecha in it.
// GUI thread only.
#pragma once

#include "controls/vs_fecha_model.h"

#include <QToolButton>
#include <functional>

namespace veltra::controls {

class TVsFecha : public QToolButton, public VsFechaModel {
  public:
    explicit TVsFecha(QWidget* AOwner = nullptr);

    // The choice and then OnClick (what a mouse click or Space does).
    void Click();

    std::function<void()> OnMouseDown;
    std::function<void()> OnClick;

  protected:
    void mousePressEvent(QMouseEvent* e) override;
};

}  // namespace veltra::controls
