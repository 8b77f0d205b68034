// The document flags dialog ("Digi&Flags"): the flag variables defined for the program, as the
// company change loaded them, with their descriptions read on the form's connection. Closed with
// Enter or Escape.
// GUI thread only.
#pragma once

#include <QDialog>
#include <QStringList>

namespace veltra::data {
class ClientDataSet;
}

namespace veltra::forms {

class DlgDigiFlags : public QDialog {
    Q_OBJECT
  public:
    // scratch: the form's scratch dataset (not owned), for the descriptions; may be nullptr.
    DlgDigiFlags(const QStringList& flags, data::ClientDataSet* scratch, const QString& programa,
                 QWidget* parent = nullptr);
};

}  // namespace veltra::forms
