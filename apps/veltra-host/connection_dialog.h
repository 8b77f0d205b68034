// The host's connection dialog: server address, protocol, alias, user, password and company.
// It starts from the values last accepted, kept in the user's settings (QSettings of the
// program), and stores them again on OK, all but the password, which is never written anywhere.
// Main thread only.
#pragma once

#include "host_session.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace veltra_host {

class ConnectionDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ConnectionDialog(QWidget* parent = nullptr);

    // Fills the fields; a session without values takes the remembered ones first.
    void setSession(const HostSession& s);
    HostSession session() const;

    // The remembered values over `base` (the password stays base's).
    static HostSession remembered(HostSession base = {});
    static void remember(const HostSession& s);

    QLineEdit* serverEdit() const { return server_; }
    QLineEdit* passwordEdit() const { return password_; }
    QLineEdit* userEdit() const { return user_; }

    void accept() override;

  private:
    QLineEdit* server_;
    QComboBox* protocol_;
    QLineEdit* alias_;
    QLineEdit* user_;
    QLineEdit* password_;
    QSpinBox* company_;
    QString hyperlink_;
};

}  // namespace veltra_host
