// VsFechaModel: what the date button (TVsFecha) does apart from drawing: its date as text
// (Fecha, "Unknown" after a cancelled choice), its binding to a dataset field through a data
// source (DataSource, DatField), the date the calendar opens on, and where the chosen date goes.
// The button asks a picker (the TVeltraDate calendar in the GUI) for the date between
// startText() and store(). Dates travel as text in the short date format of the format settings.
// Main thread only (it follows a dataset).
#pragma once

#include "platform/data/data_source.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

namespace veltra::controls {

inline const QString kFechaUnknown = QStringLiteral("Unknown");

class VsFechaModel {
  public:
    VsFechaModel();
    virtual ~VsFechaModel();

    const QString& Fecha() const { return FFecha; }
    VsFechaModel& setFecha(const QString& v) {
        FFecha = v;
        return *this;
    }
    // The bound field, by data source (not owned) and field name.
    data::DataSource* GetDataSource() const;
    VsFechaModel& SetDataSource(data::DataSource* ds);
    QString LeerCampo() const;               // DatField
    VsFechaModel& DarCampo(const QString&);  // DatField
    data::Field* field() const;              // nullptr when unbound, closed or absent

    // The date the calendar starts from: the field's edit text when a data source is set, else
    // Fecha (at most 255 characters); empty or "Unknown" give today's date. A blank short date
    // format becomes "dd/MM/yyyy" first, for the whole application.
    QString startText() const;
    // The picker's answer: Fecha takes it; a chosen date goes into the bound field when the data
    // source edits automatically (the dataset is put into edit state) or the dataset is inserting.
    void store(const QString& result);
    // The whole choice: startText, the picker, store. The caller raises its click event after.
    void choose(const std::function<QString(const QString& start)>& picker);

    static void ensureShortDateFormat();
    // The calendar's date for a text read with the short date format; today when it is no date.
    static QDate calendarDate(const QString& text);
    // A calendar date as text in the short date format.
    static QString dateText(const QDate& date);

  private:
    QString FFecha;
    std::unique_ptr<data::FieldDataLink> FDataLink;
};

}  // namespace veltra::controls
