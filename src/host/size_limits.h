// The size the host gives the module's main form: the form's maximum height is the height the
// host offers less 18 pixels, its maximum width the width less 2. The values are not checked.
// Pure; any thread.
#pragma once

#include <QString>
#include <optional>

namespace veltra::host {

inline constexpr int kHeightMargin = 18;
inline constexpr int kWidthMargin = 2;

constexpr int maxHeightFor(int alto) {
    return alto - kHeightMargin;
}
constexpr int maxWidthFor(int ancho) {
    return ancho - kWidthMargin;
}

// A decimal whole number as the host writes it (blanks around it allowed, an optional sign);
// nothing for any other text or a number outside the 32-bit range.
std::optional<int> wholeNumber(const QString& text);

}  // namespace veltra::host
