#include "notes/widgets/notas_icons.h"

#include <QPixmap>
#include <QRegularExpression>

namespace veltra::notes {

namespace {

// A sheet of notepaper with its rings and ruled lines.
const char* kSheet = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
<rect x="4" y="3.5" width="15" height="18" rx="1.5" fill="#fff6b3" stroke="#8a6d00" stroke-width="1"/>
<rect x="4" y="3.5" width="15" height="3.5" rx="1.5" fill="#e0b000" stroke="#8a6d00" stroke-width="1"/>
<circle cx="8" cy="3" r="1.2" fill="none" stroke="#555" stroke-width="0.9"/>
<circle cx="11.5" cy="3" r="1.2" fill="none" stroke="#555" stroke-width="0.9"/>
<circle cx="15" cy="3" r="1.2" fill="none" stroke="#555" stroke-width="0.9"/>
<path d="M6.5 10.5h10M6.5 13.5h10M6.5 16.5h7" stroke="#7a8fb0" stroke-width="1"/>
%1</svg>)";

// The mark of a sheet that holds notes: a written line and a red badge.
const char* kBadge = R"(<path d="M6.5 10.5h8M6.5 13.5h6" stroke="#1c3f94" stroke-width="1.4"/>
<circle cx="18" cy="18" r="4.5" fill="#d32f2f" stroke="#fff" stroke-width="1"/>
<path d="M18 15.3v3.6M18 20.2v0.6" stroke="#fff" stroke-width="1.6" stroke-linecap="round"/>)";

const char* kFlag = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<path d="M4 2v12" stroke="#444" stroke-width="1.4"/><path d="M4.5 2.5h8l-2 3 2 3h-8z" fill="%1" stroke="#333" stroke-width="0.6"/></svg>)";

QPixmap render(const QString& svg, int px) {
    QString sized = svg;
    QPixmap p;
    // the plugin draws at the drawing's own size: ask for the size through width and height
    sized.replace(QRegularExpression(QStringLiteral("width=\"\\d+\" height=\"\\d+\"")),
                  QStringLiteral("width=\"%1\" height=\"%1\"").arg(px));
    p.loadFromData(sized.toUtf8(), "SVG");
    return p;
}

}  // namespace

QIcon notasIcon(const QString& resource, int size) {
    QString svg;
    const QString r = resource.toUpper();
    if (r == QLatin1String("NOTAS"))
        svg = QString::fromUtf8(kSheet).arg(QString());
    else if (r == QLatin1String("NOTASB"))
        svg = QString::fromUtf8(kSheet).arg(QString::fromUtf8(kBadge));
    else if (r == QLatin1String("PRIORIDAD0"))
        svg = QString::fromUtf8(kFlag).arg(QStringLiteral("#d32f2f"));
    else if (r == QLatin1String("PRIORIDAD1"))
        svg = QString::fromUtf8(kFlag).arg(QStringLiteral("#f0a000"));
    else if (r == QLatin1String("PRIORIDAD2"))
        svg = QString::fromUtf8(kFlag).arg(QStringLiteral("#2e7d32"));
    else
        return QIcon();
    QIcon icon;
    for (int px : {size, size * 2}) {
        QPixmap p = render(svg, px);
        if (!p.isNull()) icon.addPixmap(p);
    }
    return icon;
}

}  // namespace veltra::notes
