// The platform's text functions as the described algorithms use them: trimming of control
// characters and blanks, 1-based positions and copies with the platform's clamping, replacement,
// quoting and splitting. All functions are pure and thread-safe.
#pragma once

#include <QString>
#include <QStringList>

namespace veltra::text {

// Every character up to and including the blank (control characters too) removed from the ends;
// Unicode spaces such as the no-break space are kept, as on the platform.
QString trim(const QString& s);
QString trimLeft(const QString& s);
QString trimRight(const QString& s);

// Unicode case mapping (AnsiUpperCase / AnsiLowerCase).
QString upper(const QString& s);
QString lower(const QString& s);
// Only the ASCII letters a-z / A-Z change (UpperCase / LowerCase).
QString asciiUpper(const QString& s);
QString asciiLower(const QString& s);

// ASCII letters compared without regard to case, everything else as it stands (SameText).
bool sameText(const QString& a, const QString& b);
// Unicode comparison without regard to case (AnsiSameText).
bool ansiSameText(const QString& a, const QString& b);

// 1-based position of sub in s, 0 when absent or when sub is empty.
int pos(const QString& sub, const QString& s);
// The same from the 1-based offset on; 0 when offset is outside 1..length.
int posEx(const QString& sub, const QString& s, int offset = 1);
// count characters from the 1-based index; an index below 1 starts at the first character, one
// past the end gives empty text, a count beyond the end stops there.
QString copy(const QString& s, int index, int count);

enum ReplaceFlag { ReplaceFirst = 0, ReplaceAll = 1, IgnoreCase = 2 };
// Replaces the first (or every) occurrence of from; an empty from leaves s as it is.
QString stringReplace(const QString& s, const QString& from, const QString& to, int flags = ReplaceAll);

// s between single quotes, every single quote inside doubled (QuotedStr).
QString quotedStr(const QString& s);
// The inverse of quotedStr: the text between the quotes with doubled quotes undone; a text that
// does not start with a quote comes back as it is.
QString dequotedStr(const QString& s, QChar quote = '\'');

// s filled with ch up to length characters; a longer s is returned as it is.
QString padLeft(const QString& s, int length, QChar ch = ' ');
QString padRight(const QString& s, int length, QChar ch = ' ');
// n copies of ch (StringOfChar).
QString stringOfChar(QChar ch, int n);

// Parts of s between any of the delimiter characters, empty parts kept; no part at all for an
// empty s (SplitString).
QStringList splitString(const QString& s, const QString& delimiters);

// Whether s reads as a number under the format settings in force (integer, hex as $FF, or real).
bool isNumeric(const QString& s);

}  // namespace veltra::text
