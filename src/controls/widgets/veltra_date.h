// TVeltraDate: the small borderless calendar the date button opens ("Veltra Calendario", never
// shown as a caption): a 220 x 228 window with rounded corners, a drawn background, a 17 x 17
// "X" button that cancels, the month calendar MnthClndrVeltra (204 x 158) whose double click or
// Enter accepts, and the default button "&Aceptar". Escape cancels.
// GetDate(S) shows it modally starting from S and answers the chosen date in the short date
// format, or "Unknown" when the user cancelled.
// GUI thread only; one instance per choice (the VeltraDate global while it runs).
#pragma once

#include <QDialog>
#include <QString>

class QCalendarWidget;
class QPushButton;

namespace veltra::controls {

class TVeltraDate : public QDialog {
    Q_OBJECT
  public:
    explicit TVeltraDate(QWidget* AOwner = nullptr);

    // S := the chosen date, or "Unknown" after a cancel. True when a date was chosen.
    bool GetDate(QString& S);
    QString GetDateVeltra() const;

    QCalendarWidget* MnthClndrVeltra;
    QPushButton* BtnCerrar;  // "X"
    QPushButton* BtnAceptar;

  protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    void roundCorners(int w, int h);
};

// The dialog running now (nullptr when none), and the date text it starts from.
extern TVeltraDate* VeltraDate;
extern QString FechaStr;

// The calendar's look: the system window colour around a white month, the title in Veltra blue
// (47, 124, 187) with white text, days of other months in silver, bold font.
void SetVclStylesColorsCalendar(QCalendarWidget* calendar);

}  // namespace veltra::controls
