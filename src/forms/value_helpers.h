// Two small readers the forms share: an element of a variant array with a default (ValOfVarArray)
// and the part of a text between two markers (CopyFromTo, with "BOF" and "EOF" for the ends).
// Pure; thread-safe.
#pragma once

#include "platform/variant.h"

#include <QString>

namespace veltra::forms {

// Element ValIndex of Value when Value is an array that has it and it is neither empty nor null;
// DefaultValue otherwise (unassigned when the default is empty or null).
Variant ValOfVarArray(const Variant& Value, int ValIndex);
Variant ValOfVarArray(const Variant& Value, int ValIndex, const Variant& DefaultValue);

// The text of S from the first A to the first B; "BOF" is the start of S, "EOF" its end. With
// IncludeAB the markers are part of the result. A marker that does not occur counts as position 0.
QString CopyFromTo(const QString& S, const QString& A, const QString& B, bool IncludeAB);

}  // namespace veltra::forms
