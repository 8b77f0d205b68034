// A report that a unit (a data module) owns as a child object, and the preview window it opens
// in: its caption and whether the window carries only the system menu. The unit's owner may give
// the report a preview handler, which prepares that window before it shows.
// Main thread only, like the unit that owns it.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace veltra::library {

struct VentanaPreview {
    QString caption;
    bool soloMenuSistema = false;  // no minimise, maximise or help buttons
};

class TReportComponent : public QObject {
    Q_OBJECT
  public:
    using TPreviewHandler = std::function<void(VentanaPreview&)>;

    TReportComponent(const QString& name, QObject* owner);

    TPreviewHandler OnPreview;
    // The preview window for a report captioned `caption`, after the preview handler.
    VentanaPreview ventana(const QString& caption) const;
};

}  // namespace veltra::library
