// The notes form's window over a Notas engine: a navigator through the notes, the list grid
// or the pages "Notas" (subject, type, the five lines, the alternate user and the alert group),
// "Texto" (the free text) and "Archivos" (the attached files with their own navigator), and a
// status bar with the user and the time the form opened. Every change a control makes goes to
// the engine's notes dataset; every rule is the engine's. install() makes the entry operations
// show this window modally.
// GUI thread only; the engine outlives the window.
#pragma once

#include "notes/notas.h"
#include "platform/data/data_source.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace veltra::controls {
class TVsCmbCodigo;
class TVsFecha;
}  // namespace veltra::controls

namespace veltra::notes {

class TFrmNotas : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmNotas(Notas& engine, QWidget* parent = nullptr);
    ~TFrmNotas() override;

    // Shows every entry operation's form modally from now on.
    static void install();
    // Called with each window just before it runs modally (tests drive it from here).
    static void setOnShow(std::function<void(TFrmNotas&)> hook);

    Notas& engine() { return engine_; }
    QTabWidget* pages() const { return pages_; }
    QTableWidget* lista() const { return lista_; }
    QTableWidget* archivos() const { return archivos_; }
    // The alert date: its edit and the date button beside it.
    QLineEdit* fechaAlerta() const { return fecha_; }
    controls::TVsFecha* botonFechaAlerta() const { return botonFecha_; }
    // Shows the dataset's current values in the controls.
    void refresh();

  private:
    QWidget* buildNotas();
    QWidget* buildTexto();
    QWidget* buildArchivos();
    QToolButton* navButton(const QString& text, const QString& hint, const std::function<void()>& action);
    void write(const char* field, const Variant& value);
    void run(const std::function<void()>& action);
    void fillLista();
    void fillArchivos();
    void updateEnabled();
    void fechaEditada(const QString& text);
    void fechaSalida();

    Notas& engine_;
    data::DataSource notas_, files_;
    bool loading_ = false;
    QStackedWidget* stack_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QTableWidget* lista_ = nullptr;
    QTableWidget* archivos_ = nullptr;
    QLineEdit* tema_ = nullptr;
    QRadioButton *generica_ = nullptr, *usuario_ = nullptr;
    QLineEdit* lineas_[5] = {};
    QComboBox* alterno_ = nullptr;
    QCheckBox *alertas_ = nullptr, *cumplida_ = nullptr, *mostrar_ = nullptr, *correo_ = nullptr;
    QLineEdit* fecha_ = nullptr;  // FEC_ALER as text; empty while the note has no alert date
    controls::TVsFecha* botonFecha_ = nullptr;
    QString fechaEscrita_;                         // FEC_ALER as the edit last showed or wrote it
    controls::TVsCmbCodigo* prioridad_ = nullptr;  // codes "0", "1", "2": Alta, Media, Baja
    QPlainTextEdit* texto_ = nullptr;
    QLabel *statusUsuario_ = nullptr, *statusNota_ = nullptr, *statusFecha_ = nullptr;
    QList<QToolButton*> soloLista_;  // navigator buttons a single note hides
};

}  // namespace veltra::notes
