// The small display surfaces that the process engine talks to while a run is under way: a gauge
// (maximum, progress, colour) and a caption label. The status timer and the process client know
// only these interfaces; the forms adapt a progress bar and labels to them (widgets/), the
// command line draws them on a terminal (progress_display_terminal.h), and ProgressGaugeValue /
// ProgressLabelValue keep the values in memory for programs that only read them.
// Threading: main thread only, like the controls they stand for.
#pragma once

#include <QString>

class QObject;

namespace veltra::process {

// A gauge colour with no alpha: each component 0..255.
struct GaugeColor {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const GaugeColor&, const GaugeColor&) = default;
};

class TmvGauge {
  public:
    virtual ~TmvGauge() = default;
    virtual int MaxValue() const = 0;
    virtual void setMaxValue(int value) = 0;
    virtual int Progress() const = 0;
    virtual void setProgress(int value) = 0;
    virtual GaugeColor ForeColor() const = 0;
    virtual void setForeColor(const GaugeColor& color) = 0;
    // Draws the current state now (the timer refreshes between window messages).
    virtual void Repaint() {}
};

class TmvLabel {
  public:
    virtual ~TmvLabel() = default;
    virtual QString Caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
};

// The values alone, for a display that is read rather than drawn.
class ProgressGaugeValue : public TmvGauge {
  public:
    int MaxValue() const override { return max_; }
    void setMaxValue(int value) override { max_ = value; }
    int Progress() const override { return progress_; }
    void setProgress(int value) override { progress_ = value; }
    GaugeColor ForeColor() const override { return color_; }
    void setForeColor(const GaugeColor& color) override { color_ = color; }
    void Repaint() override { ++repaints_; }
    int repaints() const { return repaints_; }

  private:
    int max_ = 100;
    int progress_ = 0;
    GaugeColor color_{0, 255, 0};
    int repaints_ = 0;
};

class ProgressLabelValue : public TmvLabel {
  public:
    explicit ProgressLabelValue(QString caption = QString()) : caption_(std::move(caption)) {}
    QString Caption() const override { return caption_; }
    void setCaption(const QString& caption) override { caption_ = caption; }

  private:
    QString caption_;
};

// The progress form a process client shows when its caller gives no gauge of its own: a gauge and
// the four labels, shown docked into a parent or on its own. The widget library provides the form;
// programs without widgets get TmvVistaProgresoMemoria, which only keeps the values.
class TmvVistaProgreso {
  public:
    virtual ~TmvVistaProgreso() = default;
    virtual TmvGauge& Barra() = 0;
    virtual TmvLabel& LblInformacion() = 0;  // last item processed
    virtual TmvLabel& LblTiempo() = 0;       // elapsed time
    virtual TmvLabel& LblItemActual() = 0;   // items done " de " total
    virtual TmvLabel& LblSubProceso() = 0;   // sub-process description
    virtual bool Visible() const { return false; }
    // Docked into pParent filling it, or shown on its own (modally) without one.
    virtual void Mostrar(QObject* pParent) { (void)pParent; }
    virtual void Cerrar() {}
};

class TmvVistaProgresoMemoria : public TmvVistaProgreso {
  public:
    TmvGauge& Barra() override { return barra_; }
    TmvLabel& LblInformacion() override { return informacion_; }
    TmvLabel& LblTiempo() override { return tiempo_; }
    TmvLabel& LblItemActual() override { return itemActual_; }
    TmvLabel& LblSubProceso() override { return subProceso_; }

  private:
    ProgressGaugeValue barra_;
    ProgressLabelValue informacion_, tiempo_, itemActual_{QStringLiteral("0 de 0")},
        subProceso_{QStringLiteral("Sub Proceso...")};
};

}  // namespace veltra::process
