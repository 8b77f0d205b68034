// The notes button's two pictures, "NOTAS" (no notes) and "NOTASB" (notes exist), and the
// priority icons of the notes form: SVG drawings of our own, rendered into icons through Qt's
// SVG image plugin at the size asked for and twice it for high-density screens.
// GUI thread only.
#pragma once

#include <QIcon>
#include <QString>

namespace veltra::notes {

// "NOTAS", "NOTASB", "PRIORIDAD0" (Alta), "PRIORIDAD1" (Media), "PRIORIDAD2" (Baja); null when unknown.
QIcon notasIcon(const QString& resource, int size = 24);

}  // namespace veltra::notes
