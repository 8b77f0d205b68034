// FilterExpression: a dataset's filter text compiled against its record layout. The platform's
// filter language: comparisons (= <> < > <= >=), LIKE with % and _, IN (...), IS [NOT] NULL, AND,
// OR, NOT, parentheses, quoted texts ('it''s'), numbers, TRUE and FALSE; field names without
// regard to case, in brackets when they hold blanks. A comparison with Null is false. A text
// ending in '*' matches by prefix unless partial compare is off.
// Immutable after compiling; evaluating is const and may run on several threads.
#pragma once

#include "platform/data/record_layout.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace veltra::data {

class FilterExpression {
  public:
    // Column of a field name, -1 when the dataset has no such data field.
    using Resolver = std::function<int(const QString& name)>;

    // Raises "Filter expression 'X' is not valid: ..." when the text does not parse and
    // "Field 'X' not found" for an unknown field.
    FilterExpression(const QString& text, const RecordLayout& layout, const Resolver& resolve,
                     bool caseInsensitive, bool partialCompare);
    ~FilterExpression();

    bool matches(const QByteArray& row) const;

    struct Node;

  private:
    const RecordLayout& layout_;
    std::unique_ptr<Node> root_;
    bool ci_ = false;
};

}  // namespace veltra::data
