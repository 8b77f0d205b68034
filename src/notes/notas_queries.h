// The statements of the notes form: which notes a screen shows (GenerarSqlForma), whether a
// screen has notes (GenerarSqlBusqueda), one note (GenerarSqlUnico, GenerarSqlUnico2) and the
// attached files of a note (ReAbrirNFile), each with the parameters it names.
// Pure functions; thread-safe.
#pragma once

#include <QString>
#include <QStringList>

namespace veltra::notes {

struct NotasQueries {
    // The 24 columns of GN_NOTAS in the table's order.
    static const QStringList& columns();
    // Field notes when fieldName is not empty, else the whole form's.
    static QString forma(bool field);
    static QString busqueda(bool field);
    static QString unico();
    static QString unico2();
    static QString nfile();
    static QString conot();
};

}  // namespace veltra::notes
