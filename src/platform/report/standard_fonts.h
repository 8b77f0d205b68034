// The two standard PDF fonts every reader carries, Helvetica and Helvetica-Bold, used without
// embedding: their character widths (Adobe's metrics, thousandths of the font size) and the
// mapping of text to WinAnsiEncoding, the 8-bit encoding they are drawn with. WinAnsi holds the
// Spanish letters; characters it lacks become "?".
// Constant tables only: safe from any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace veltra::report {

enum class StandardFont { Helvetica, HelveticaBold };

// The font's PostScript name ("Helvetica", "Helvetica-Bold").
const char* standardFontName(StandardFont font);
// The text in WinAnsiEncoding; control characters and characters outside it become '?',
// tabs and line breaks a space.
QByteArray toWinAnsi(QStringView text);
// The width of WinAnsi text in thousandths of the font size.
int winAnsiWidth(const QByteArray& text, StandardFont font);
// The width of the text drawn at size points, in points.
double textWidth(const QString& text, StandardFont font, double size);

}  // namespace veltra::report
