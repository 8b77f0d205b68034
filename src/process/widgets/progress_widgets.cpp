#include "process/widgets/progress_widgets.h"

#include <QLabel>
#include <QProgressBar>

namespace veltra::process {

int QtGauge::MaxValue() const {
    return bar_ ? bar_->maximum() : 0;
}

void QtGauge::setMaxValue(int value) {
    if (!bar_) return;
    // A gauge of no items still draws as empty rather than as a busy indicator.
    bar_->setMaximum(value > 0 ? value : 1);
    if (value <= 0) bar_->setValue(0);
}

int QtGauge::Progress() const {
    return bar_ ? bar_->value() : 0;
}

void QtGauge::setProgress(int value) {
    if (bar_) bar_->setValue(qBound(bar_->minimum(), value, bar_->maximum()));
}

void QtGauge::setForeColor(const GaugeColor& color) {
    color_ = color;
    if (!bar_) return;
    bar_->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: rgb(%1, %2, %3); }")
                            .arg(color.red)
                            .arg(color.green)
                            .arg(color.blue));
}

void QtGauge::Repaint() {
    if (bar_) bar_->repaint();
}

QString QtLabel::Caption() const {
    return label_ ? label_->text() : QString();
}

void QtLabel::setCaption(const QString& caption) {
    if (label_) label_->setText(caption);
}

}  // namespace veltra::process
