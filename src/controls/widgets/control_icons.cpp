#include "controls/widgets/control_icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

static void initControlsResources() {
    Q_INIT_RESOURCE(controls_icons);
}

namespace veltra::controls {

QIcon controlIcon(const QString& name) {
    static QHash<QString, QIcon> cache;
    if (auto it = cache.constFind(name); it != cache.constEnd()) return *it;
    static const bool init = (initControlsResources(), true);
    Q_UNUSED(init);
    QSvgRenderer svg(QStringLiteral(":/veltra/controls/icons/%1.svg").arg(name));
    QIcon icon;
    if (svg.isValid()) {
        for (int side : {16, 20, 24, 32, 40, 48}) {
            QPixmap pm(side, side);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            svg.render(&p);
            p.end();
            icon.addPixmap(pm);
        }
    }
    cache.insert(name, icon);
    return icon;
}

}  // namespace veltra::controls
