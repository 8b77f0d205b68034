// DBCmbCodigoModel: the data-aware code combo box apart from drawing (TDBCmbCodigoBox). Items
// show descriptions; the parallel list Codigos holds the code each stands for. The control is
// bound to a dataset field through a data source: it shows the item whose code the field holds
// (no item for an unknown or empty code) and writes the chosen item's code, never its
// description, into the field when the user leaves the control or the record is posted.
// The widget gives the model its selected index through the two accessors and forwards the
// user's actions (change, drop-down, Escape, leaving).
// Main thread only (it follows a dataset).
#pragma once

#include "platform/data/data_source.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace veltra::controls {

class DBCmbCodigoModel {
  public:
    DBCmbCodigoModel();
    ~DBCmbCodigoModel();

    // --- binding (the data source is not owned)
    data::DataSource* DataSource() const { return FDataLink->GetDataSource(); }
    DBCmbCodigoModel& setDataSource(data::DataSource* ds);
    const QString& DataField() const { return FDataLink->FieldName(); }
    DBCmbCodigoModel& setDataField(const QString& name);
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    DBCmbCodigoModel& setReadOnly(bool v);
    data::Field* Field() const { return FDataLink->GetField(); }
    data::FieldDataLink& link() { return *FDataLink; }

    // --- the lists (each setter copies and shows the field's item again)
    const QStringList& Items() const { return FItems; }
    DBCmbCodigoModel& SetItems(const QStringList& items);
    const QStringList& Codigos() const { return FCodigos; }
    DBCmbCodigoModel& SetCodigos(const QStringList& codigos);

    // --- the view's selected index (-1 for none); set by the widget
    std::function<int()> itemIndex;
    std::function<void(int)> setItemIndex;
    std::function<void()> OnItemsChanged;   // redraw the list
    std::function<void()> OnEditingChange;  // the link's editing state changed

    // The selected item's code, or empty without a selection.
    QString GetComboText() const;
    // Selects the item of Value's code (none for an empty or unlisted code).
    void SetComboText(const QString& Value);
    void DataChange();  // the field's value to show
    void UpdateData();  // the field's text := the selected code

    // The dataset can be edited through this control now.
    bool CanModify() const;
    // Whether the bound field takes the character: numbers take digits and signs (real numbers
    // also the decimal separator and the exponent), every other kind takes any character; true
    // without a field.
    bool IsValidChar(QChar c) const;
    // A typed character the field does not take: the control beeps and drops it (answers false).
    bool KeyPress(QChar c);
    std::function<void()> OnBeep;
    bool Editing() const { return FDataLink->Editing(); }
    // The user changed the selection (Change, Click): edit state, then the link is modified.
    void Change();
    // The list is about to drop down: edit state first.
    void DropDown();
    // The list closed without editing: the field is shown again.
    void CloseUp();
    // Escape: the field's value is shown again.
    void Reset() { FDataLink->Reset(); }
    // Leaving the control: a pending change is written into the field (raises when it fails).
    void UpdateRecord();

  private:
    std::unique_ptr<data::FieldDataLink> FDataLink;
    QStringList FItems;
    QStringList FCodigos;
};

}  // namespace veltra::controls
