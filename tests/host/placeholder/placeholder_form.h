// A stand-in for the payments tabulation form, for the module's tests only: borderless, filling
// its container, it opens the session as the form's show handler does (connection, ProgramLogin
// with the session's values, AsignaEmpresa) and tells the server that the program ends when it
// closes (ActualizarSalidas). Its background is kPlaceholderColour so that a test can see it
// paint. A failed start goes to the application's exception handling, as the form's does. With
// the property "rechazarCierre" set it refuses to close.
// Main thread only.
#pragma once

#include "controls/s_dcom_connection.h"

#include <QColor>
#include <QLabel>
#include <QWidget>

namespace veltra::test {

inline const QColor kPlaceholderColour(0x2e, 0x7d, 0x32);

// Makes the next creation of the stand-in raise `message` (empty: create it again).
void failNextPlaceholder(const QString& message);

class PlaceholderFrmNmVadar : public QWidget {
    Q_OBJECT
  public:
    PlaceholderFrmNmVadar();
    // The session number the server gave; 0 until the login.
    int sessionId() const { return sessionId_; }

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void startSession();

    SDCOMConnection conn_;
    QLabel* label_ = nullptr;
    bool started_ = false;
    bool open_ = false;
    int sessionId_ = 0;
};

}  // namespace veltra::test
