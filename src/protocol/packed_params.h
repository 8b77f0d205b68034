// The packed parameter list and the special parameters that travel in the same variant array, as
// the server reads and answers them: a packed list is "<%PARAMETROS%>", the names joined by ";",
// one value per name and a closing Unassigned; a special parameter is one text element, tag +
// value, found from the end of the array. Pure functions on values; thread-safe.
#pragma once

#include "platform/variant.h"
#include "protocol/parameter_tags.h"

#include <QList>
#include <QPair>
#include <optional>

namespace veltra::protocol {

class SpecialParams {
  public:
    // Index of the last text element holding the tag, or -1.
    static int indexOf(const VariantArray& a, const QString& tag);
    // The value after the tag (trimmed; "NULL" when the tag has none); nothing when absent.
    static std::optional<QString> value(const VariantArray& a, const QString& tag);
    static void append(VariantArray& a, const QString& tag, const QString& value);

    // The named parameters of a packed list (empty when the array is not one).
    static QList<QPair<QString, Variant>> unpack(const VariantArray& a);
    static std::optional<Variant> named(const VariantArray& a, const QString& name);
    static VariantArray pack(const QList<QPair<QString, Variant>>& params);
};

}  // namespace veltra::protocol
