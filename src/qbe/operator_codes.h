// The fourteen operators of the dialog's operator menu and combo: the text shown for each and the
// code it inserts into a criterion, and the date formats of the "Formato Fecha" sub-menu.
// Immutable tables; safe from any thread.
#pragma once

#include <QString>
#include <QStringList>

namespace veltra::qbe {

inline constexpr int kOperatorCount = 14;

struct QbeOperator {
    QString pattern;  // "x=y"
    QString meaning;  // "Igual"
    QString code;     // "="
    // The menu and combo text: the pattern padded with blanks, then the meaning.
    QString displayText() const;
};

// Entry n of the menu (or index n of the combo); an empty operator outside 0..13.
const QbeOperator& qbeOperator(int n);
// The code entry n inserts; empty outside 0..13.
QString operatorCode(int n);

// "mm/dd/yyyy", "dd/mm/yyyy", ...
const QStringList& dateFormatChoices();

}  // namespace veltra::qbe
