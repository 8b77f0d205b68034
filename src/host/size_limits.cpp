/*
 * Parses the sizes the host sends as text, refusing anything but a whole int.
 */
#include "host/size_limits.h"

#include "platform/text.h"

#include <limits>

namespace veltra::host {

std::optional<int> wholeNumber(const QString& text) {
    const QString t = text::trim(text);
    qsizetype i = 0;
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative || t.startsWith(QLatin1Char('+'))) i = 1;
    if (i >= t.size()) return std::nullopt;
    qint64 v = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + (c - u'0');
        // One above the int maximum passes here because -2147483648 has that magnitude before its
        // sign is applied; line by line this also keeps v far from overflow.
        if (v > qint64(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return int(v);
}

}  // namespace veltra::host
