// TDBCmbCodigoBox: the data-aware code combo box. Bound to a field of a data source, it shows the
// item whose code the field holds (no item for an unknown code) and stores the chosen item's code
// in the field when the user leaves it or the record is posted. It follows the dataset like the
// platform's data-aware controls: arrow keys and choices do nothing while the dataset cannot be
// edited, a choice puts the dataset into edit state, Escape shows the field's value again, and
// leaving writes the record (a failure keeps the focus and reaches the application's handler).
// The mapping and the binding live in DBCmbCodigoModel; this widget draws and forwards.
// GUI thread only.
#pragma once

#include "controls/db_cmb_codigo_model.h"

#include <QComboBox>

namespace veltra::controls {

class TDBCmbCodigoBox : public QComboBox {
  public:
    enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

    explicit TDBCmbCodigoBox(QWidget* AOwner = nullptr);

    data::DataSource* DataSource() const { return model_.DataSource(); }
    TDBCmbCodigoBox& setDataSource(data::DataSource* ds);
    const QString& DataField() const { return model_.DataField(); }
    TDBCmbCodigoBox& setDataField(const QString& name);
    bool ReadOnly() const { return model_.ReadOnly(); }
    TDBCmbCodigoBox& setReadOnly(bool v);
    data::Field* Field() const { return model_.Field(); }
    const QStringList& Items() const { return model_.Items(); }
    TDBCmbCodigoBox& SetItems(const QStringList& items);
    const QStringList& Codigos() const { return model_.Codigos(); }
    TDBCmbCodigoBox& SetCodigos(const QStringList& codigos);
    TComboBoxStyle Style() const { return style_; }
    // csSimple draws as csDropDown (an editable box with its list).
    TDBCmbCodigoBox& SetStyle(TComboBoxStyle style);

    DBCmbCodigoModel& model() { return model_; }

    void showPopup() override;
    void hidePopup() override;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    void chosen(int index);
    void SetEditReadOnly();

    DBCmbCodigoModel model_;
    TComboBoxStyle style_ = csDropDownList;
    bool updating_ = false;
};

}  // namespace veltra::controls
