// TFrmCliAncestro: the ancestor of every client form of the process modules. It has no controls
// of its own; it gives its descendants the form-side services: the option dialog built in code
// (InputOptionSelect), enabling and colouring a control tree (PropagateEnable), page-control tab
// handling (SetPageControlTab), centring (CenterControl) and the linked-libraries dialog
// (verDlgDependInfo). The services without a window (remote calls, variant arrays, the export
// registry, the language steps) are core: forms/remote_function.h, forms/value_helpers.h,
// forms/export_registry.h, forms/form_language.h.
// GUI thread only.
#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

class QTabWidget;

namespace veltra::forms {

class TFrmCliAncestro : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmCliAncestro(QWidget* parent = nullptr);

    // The index of the chosen option, or -1 (cancelled, or nothing selected).
    static int InputOptionSelect(const QString& Title, const QStringList& Items, int DefaultItemIndex,
                                 const QString& ItemsCaption = QString(), QWidget* owner = nullptr);
    // The linked-libraries dialog, modal.
    static void verDlgDependInfo(QWidget* owner = nullptr);
    // Enables or disables the control and all its children; an invalid colour leaves the
    // background alone.
    static void PropagateEnable(QWidget* pControl, bool Value, const QColor& aClEnabled = QColor(),
                                const QColor& aClDisabled = QColor());
    static void PropagateEnable(const QList<QWidget*>& pControls, bool Value,
                                const QColor& aClEnabled = QColor(), const QColor& aClDisabled = QColor());
    // Shows or hides tabs; a page index in range becomes the current page.
    static void SetPageControlTab(QTabWidget* aPageControl, int aPageIndex, bool ActivePageTabVisible,
                                  bool HideTabs);
    static void CenterControl(QWidget* aControl, QWidget* aParent, bool doVertical);
};

}  // namespace veltra::forms
