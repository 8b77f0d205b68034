// The command line's progress display: a gauge and the four labels of a run (sub-process, items
// done, elapsed time, last item) drawn as one status line on a terminal. On a terminal the line is
// redrawn in place; into a file or pipe each repaint writes one whole line, so that logs of batch
// jobs stay readable. The gauge colour is shown as the share of the run (the timer's colour steps
// follow the progress) and is not drawn.
// Threading: main thread only; the display belongs to the run's event loop.
#pragma once

#include "process/progress_display.h"

#include <QString>
#include <cstdio>

namespace veltra::process {

class TerminalProgressDisplay {
  public:
    // out is not owned (stderr by default); width is the bar's width in characters.
    explicit TerminalProgressDisplay(std::FILE* out = stderr, int width = 30);
    ~TerminalProgressDisplay();
    TerminalProgressDisplay(const TerminalProgressDisplay&) = delete;
    TerminalProgressDisplay& operator=(const TerminalProgressDisplay&) = delete;

    TmvGauge& gauge() { return gauge_; }
    TmvLabel& lblSubProceso() { return subProceso_; }
    TmvLabel& lblItemActual() { return itemActual_; }
    TmvLabel& lblTiempo() { return tiempo_; }
    TmvLabel& lblInformacion() { return informacion_; }

    // The status line as it would be drawn now, without line control characters.
    QString line() const;
    // Draws the line (in place on a terminal); the gauge's Repaint calls it.
    void draw();
    // Ends the status line so that later output starts on a line of its own.
    void finish();

  private:
    class Gauge : public ProgressGaugeValue {
      public:
        explicit Gauge(TerminalProgressDisplay& d) : display_(d) {}
        void Repaint() override;

      private:
        TerminalProgressDisplay& display_;
    };

    std::FILE* out_;
    int width_;
    bool tty_;
    bool drawnInPlace_ = false;
    int lastLength_ = 0;
    Gauge gauge_{*this};
    ProgressLabelValue subProceso_, itemActual_, tiempo_, informacion_;
};

}  // namespace veltra::process
