// The controls' glyphs: SVG drawings of our own in the library's resources, rendered into an icon
// at the sizes asked for and at twice them for high-density screens (the disabled state is the
// style's greyed form of the same drawing).
// GUI thread only.
#pragma once

#include <QIcon>
#include <QString>

namespace veltra::controls {

// name: "fecha", "vpfield", "qbe", "consulta", "consulta_actual", "arrow_up", "arrow_down",
// "borrar", "nueva". A null icon for an unknown name.
QIcon controlIcon(const QString& name);

}  // namespace veltra::controls
