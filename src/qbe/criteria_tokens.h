// The words of a criterion cell as the criteria grammar reads them: quoted texts (quotes undone),
// numbers and unquoted dates, names, operators, parentheses and commas; anything else (comments,
// statement separators, stray characters, an unclosed quote) refuses the cell. And the reading
// of a value as a number or a date the way the session and the dialog write them.
// Pure functions; they read the process-wide format settings, so call them from the main thread.
#pragma once

#include "platform/variant.h"

#include <QList>
#include <QString>

namespace veltra::qbe::criteria {

enum class Tok { End, Text, Literal, Word, Op, Arith, Open, Close, Comma };

struct Token {
    Tok kind = Tok::End;
    QString text;  // a Text token: its value, quotes undone
};

// Thrown by the readers of a criterion for what the grammar does not accept.
struct Refused {};

// The tokens, ending with one of kind End; throws Refused.
QList<Token> tokenize(const QString& s);
// A number as typed (the session's decimal separator or a point); false for anything else.
bool parseNumber(const QString& text, Variant& out);
// A date as the session writes it, as the dialog's chosen format writes it, or in ISO form.
bool parseDate(const QString& text, Variant& out, const QString& dialogFormat);

}  // namespace veltra::qbe::criteria
