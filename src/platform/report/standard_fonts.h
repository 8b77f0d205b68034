// The two standard PDF fonts every reader carries, Helvetica and Helvetica-Bold, used without
// embedding: their character widths (Adobe's metrics, thousandths of the font size) and the
// mapping of text to WinAnsiEncoding, the 8-bit encoding they are drawn with. WinAnsi holds the
// Spanish letters; characters it lacks become "?".
// Constant tables only: safe from any thread.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace veltra::report {

enum class StandardFont { Helvetica, HelveticaBold };

// The font's PostScript name ("Helvetica", "Helvetica-Bold").
const char* standardFontName(StandardFont font);
// The text in WinAnsiEncoding; control characters and characters outside it become '?',
// tabs and line breaks a space.
QByteArray toWinAnsi(QStringView text);
// The same appended to out, without a temporary array.
void appendWinAnsi(QByteArray& out, QStringView text);
// The WinAnsi byte of one UTF-16 code unit ('?' when it has none).
char winAnsiChar(char16_t u);
// Whether every character of the text has a WinAnsi byte (line breaks and tabs count as blanks).
bool fitsWinAnsi(QStringView text);
// WinAnsi text back as Unicode.
QString fromWinAnsi(QByteArrayView text);
// The width of WinAnsi text in thousandths of the font size.
int winAnsiWidth(QByteArrayView text, StandardFont font);
// The width of the text drawn at size points, in points.
double textWidth(const QString& text, StandardFont font, double size);

}  // namespace veltra::report
