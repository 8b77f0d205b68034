// The widget library's part of the translation mapping (see component_access.h): a tab page's
// caption is its tab's text; Items are a combo box's or list widget's item texts (the selected
// position stays where it was); Titulos are a table's column titles; a label's focus control is
// its buddy. installWidgetAccess() makes it the access in force for every language component.
// User-interface thread only.
#pragma once

#include "language/component_access.h"

#include <functional>

class QWidget;

namespace veltra::language::widgets {

class WidgetComponentAccess : public ComponentAccess {
  public:
    std::optional<QString> caption(const QObject* c) const override;
    void setCaption(QObject* c, const QString& text) const override;
    std::optional<QStringList> items(const QObject* c) const override;
    void setItems(QObject* c, const QStringList& items) const override;
    QObject* focusControl(const QObject* c) const override;
};

// Installs one shared WidgetComponentAccess as ComponentAccess::current(); idempotent.
void installWidgetAccess();

// What the passes do not see of a window: its own title and the placeholder texts of its editors
// and combo boxes, each put through `traducir`.
void traducirVentana(QWidget* ventana, const std::function<QString(const QString&)>& traducir);

}  // namespace veltra::language::widgets
