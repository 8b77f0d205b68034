// The gauge and label interfaces of the process engine over Qt widgets: a QProgressBar whose chunk
// takes the gauge colour, and a QLabel. The adapters do not own their widgets and do nothing once
// the widget is gone.
// Threading: GUI thread only.
#pragma once

#include "process/progress_display.h"

#include <QPointer>

class QLabel;
class QProgressBar;

namespace veltra::process {

class QtGauge : public TmvGauge {
  public:
    explicit QtGauge(QProgressBar* bar = nullptr) : bar_(bar) {}
    void setBar(QProgressBar* bar) { bar_ = bar; }
    QProgressBar* bar() const { return bar_; }
    int MaxValue() const override;
    void setMaxValue(int value) override;
    int Progress() const override;
    void setProgress(int value) override;
    GaugeColor ForeColor() const override { return color_; }
    void setForeColor(const GaugeColor& color) override;
    void Repaint() override;

  private:
    QPointer<QProgressBar> bar_;
    GaugeColor color_{0, 255, 0};
};

class QtLabel : public TmvLabel {
  public:
    explicit QtLabel(QLabel* label = nullptr) : label_(label) {}
    void setLabel(QLabel* label) { label_ = label; }
    QLabel* label() const { return label_; }
    QString Caption() const override;
    void setCaption(const QString& caption) override;

  private:
    QPointer<QLabel> label_;
};

}  // namespace veltra::process
