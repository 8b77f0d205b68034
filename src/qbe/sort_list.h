// The dialog's list of sort fields: entries "COLUMN - ASC" / "COLUMN - DESC" in priority order,
// with a selected entry that the dialog's buttons move, rewrite or delete.
// A plain value owned by the dialog model; main thread only.
#pragma once

#include <QString>
#include <QStringList>

namespace veltra::qbe {

class SortList {
  public:
    const QStringList& entries() const { return entries_; }
    int selected() const { return selected_; }  // -1 without a selection
    void setSelected(int index);
    bool isEmpty() const { return entries_.isEmpty(); }

    // "Ordenar": adds the column unless it is listed already; the new entry becomes selected.
    bool Ordenar(const QString& campo, bool descending);
    // The radio group changed: the selected entry takes the suffix.
    void setDescending(bool descending);
    void AumentarPrioridad();
    void DisminuirPrioridad();
    void EliminarElemento();
    void limpiarLb();
    // An entry as stored, from a saved query.
    void append(const QString& entry);

    static QString entryFor(const QString& campo, bool descending);
    // The column of an entry, without its suffix.
    static QString columnOf(const QString& entry);

  private:
    QStringList entries_;
    int selected_ = -1;
};

}  // namespace veltra::qbe
