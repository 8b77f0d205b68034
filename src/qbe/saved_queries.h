// The saved queries of one owner form: INI-format files "<name>.vqb" in the folder
// c:\Veltra\Consultas\<owner class name>, section "SQL" (column name = criterion) and section
// "ORDER" (0, 1, ... = sort entry), and the list of them the dialog shows with its focused item.
// Main thread only (it belongs to one dialog).
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace veltra::qbe {

class SavedQueries {
  public:
    struct Item {
        QString caption;
        int icon = 0;  // 0 normal, 1 the query shown
    };

    explicit SavedQueries(const QString& ownerClassName);

    QString folder() const;                     // the native folder
    QString fileOf(const QString& name) const;  // the native file of a query

    // SetupConsultas: lists the folder's "*.vqb" files (at most 255); an absent folder lists none.
    void SetupConsultas();
    const QList<Item>& items() const { return items_; }
    int indexOf(const QString& name) const;
    int focused() const { return focused_; }  // -1 when no item is focused
    // Focuses item `index`: it gets icon 1 and every other icon 0.
    void setFocused(int index);
    qint16 FConsultas = 0;

    // A new query: the folder is made and the item is added; answers its name, "SQL" and three
    // digits, numbered after the queries listed and never over an existing file.
    QString create();
    // Section "SQL" of a query under the keys asked for (empty for an absent key) and section
    // "ORDER" in file order. A value holding line breaks is folded, and folded in the file too.
    QHash<QString, QString> readCriteria(const QString& name, const QStringList& campos);
    QStringList readOrder(const QString& name) const;
    void writeCriteria(const QString& name, const QList<QPair<QString, QString>>& criteria);
    void writeOrder(const QString& name, const QStringList& entries);
    // Deletes the file; the item goes only when the file went.
    bool remove(const QString& name);
    // Gives the file of oldName the trimmed newName; raises veltra::Error with the input/output
    // error when that fails (the file and the item keep the old name).
    void rename(const QString& oldName, const QString& newName);

    // Each run of CR and LF characters becomes one blank.
    static QString fold(const QString& text);

  private:
    QString owner_;
    QList<Item> items_;
    int focused_ = -1;
};

}  // namespace veltra::qbe
