#include "process/progress_display_terminal.h"

#include <unistd.h>
#include <QStringList>

namespace veltra::process {

TerminalProgressDisplay::TerminalProgressDisplay(std::FILE* out, int width)
    : out_(out), width_(width < 1 ? 1 : width), tty_(out && ::isatty(::fileno(out)) == 1) {}

TerminalProgressDisplay::~TerminalProgressDisplay() {
    finish();
}

QString TerminalProgressDisplay::line() const {
    const int max = gauge_.MaxValue();
    const int progress = gauge_.Progress();
    int filled = 0;
    if (max > 0) filled = int(qint64(qBound(0, progress, max)) * width_ / max);
    QString bar = QStringLiteral("[") + QString(filled, QLatin1Char('#')) +
                  QString(width_ - filled, QLatin1Char('-')) + QStringLiteral("]");
    QStringList parts;
    const QString sub = subProceso_.Caption().trimmed();
    if (!sub.isEmpty()) parts << sub;
    parts << bar;
    for (const ProgressLabelValue* l : {&itemActual_, &tiempo_, &informacion_}) {
        const QString text = l->Caption().trimmed();
        if (!text.isEmpty()) parts << text;
    }
    return parts.join(QStringLiteral("  "));
}

void TerminalProgressDisplay::draw() {
    if (!out_) return;
    const QString text = line();
    const QByteArray bytes = text.toUtf8();
    if (tty_) {
        // Blanks cover what a longer previous line left behind.
        const int pad = qMax(0, lastLength_ - int(text.size()));
        std::fprintf(out_, "\r%s%s", bytes.constData(), QByteArray(pad, ' ').constData());
        drawnInPlace_ = true;
        lastLength_ = int(text.size());
    } else {
        std::fprintf(out_, "%s\n", bytes.constData());
    }
    std::fflush(out_);
}

void TerminalProgressDisplay::finish() {
    if (out_ && drawnInPlace_) {
        std::fputc('\n', out_);
        std::fflush(out_);
    }
    drawnInPlace_ = false;
    lastLength_ = 0;
}

void TerminalProgressDisplay::Gauge::Repaint() {
    ProgressGaugeValue::Repaint();
    display_.draw();
}

}  // namespace veltra::process
