/*
 * Holds a settings file as a list of lines, each with its raw text and, for headers and entries,
 * the parsed name and value. Loading goes through setText and setLines to parse, and saving joins
 * the raw texts again, so lines nobody changed keep their form. Lookups scan the list from the top
 * at each call, so there is no index to update after an insertion or removal. The typed readers
 * and writers convert through fmt and rest on ReadString and WriteString. Changes stay in memory
 * until save or saveAs is called.
 */
#include "platform/ini_file.h"

#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/sys.h"
#include "platform/text.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace veltra {

// The name is kept even when nothing could be loaded, so a later save writes to that file.
IniFile::IniFile(const QString& fileName) {
    load(fileName);
}

IniFile& IniFile::setFileName(const QString& fileName) {
    fileName_ = sys::nativePath(fileName);
    return *this;
}

bool IniFile::load(const QString& fileName) {
    setFileName(fileName);
    // Cleared before the file is opened, so a failed load does not leave the settings of an
    // earlier file under the new name.
    clear();
    QFile f(fileName_);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString t = utf8.decode(bytes);
    // The error state is known only after decoding. One invalid sequence makes the whole file
    // Latin-1, not just the line that holds it.
    if (utf8.hasError()) t = QString::fromLatin1(bytes);
    // A byte order mark left in place would become part of the first line.
    if (t.startsWith(QChar(0xFEFF))) t.remove(0, 1);
    setText(t);
    return true;
}

void IniFile::save() const {
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failure on the
    // way leaves the old file as it was.
    QSaveFile f(fileName_);
    QByteArray bytes = text().toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName_, f.errorString()));
}

void IniFile::saveAs(const QString& fileName) {
    setFileName(fileName);
    save();
}

// Every line gets the break, the last one too, so a file that ended without one gains it when
// saved.
QString IniFile::text() const {
    QString out;
    for (const Line& l : lines_) {
        out += l.raw;
        out += lineBreak_;
    }
    return out;
}

IniFile& IniFile::setText(const QString& t) {
    // The first breaks found decide the ending for the whole text, and a file with mixed endings
    // is written back with just that one. Text without a break leaves the current setting alone.
    const qsizetype lf = t.indexOf('\n'), cr = t.indexOf('\r');
    if (cr >= 0 && lf == cr + 1)
        lineBreak_ = QStringLiteral("\r\n");
    else if (lf >= 0)
        lineBreak_ = QStringLiteral("\n");
    else if (cr >= 0)
        lineBreak_ = QStringLiteral("\r");
    QStringList parts;
    QString cur;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == '\r' || c == '\n') {
            parts << cur;
            cur.clear();
            // A CR and LF pair is one break; taken singly it would add an empty line after each
            // line.
            if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.isEmpty()) parts << cur;  // a last line without its line break
    return setLines(parts);
}

QStringList IniFile::lines() const {
    QStringList out;
    for (const Line& l : lines_) out << l.raw;
    return out;
}

IniFile& IniFile::setLines(const QStringList& lines) {
    lines_.clear();
    lines_.reserve(size_t(lines.size()));
    for (const QString& raw : lines) lines_.push_back(parse(raw));
    return *this;
}

IniFile& IniFile::clear() {
    lines_.clear();
    return *this;
}

IniFile& IniFile::setLineBreak(const QString& lineBreak) {
    lineBreak_ = lineBreak;
    return *this;
}

// Sorts a line into header, entry or other. Only the first "=" divides an entry, so "a=b=c" has
// the key "a" and the value "b=c". A line starting with "=" has no key and stays as other text.
IniFile::Line IniFile::parse(const QString& raw) {
    Line l;
    l.raw = raw;
    const QString s = text::trim(raw);
    if (s.isEmpty() || s.startsWith(';')) return l;
    if (s.startsWith('[') && s.endsWith(']') && s.size() >= 2) {
        l.kind = Line::Section;
        l.name = text::trim(s.mid(1, s.size() - 2));
        return l;
    }
    const qsizetype eq = s.indexOf('=');
    if (eq > 0) {
        const QString key = text::trim(s.left(eq));
        if (!key.isEmpty()) {
            l.kind = Line::Entry;
            l.name = key;
            l.value = text::trim(s.mid(eq + 1));
        }
    }
    return l;
}

// Returns the first match. When a name occurs twice, reads and writes use the first section and do
// not reach the second.
int IniFile::findSection(const QString& section) const {
    const QString wanted = text::trim(section);
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Section && lines_[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Gives the line count for the last section, so the result can be a loop bound or an insertion
// point but not always an index.
int IniFile::sectionEnd(int header) const {
    int i = header + 1;
    while (i < int(lines_.size()) && lines_[size_t(i)].kind != Line::Section) ++i;
    return i;
}

int IniFile::findKey(const QString& section, const QString& key) const {
    const int header = findSection(section);
    if (header < 0) return -1;
    const QString wanted = text::trim(key);
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Line& l = lines_[size_t(i)];
        if (l.kind == Line::Entry && l.name.compare(wanted, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& fallback) const {
    const int i = findKey(section, key);
    // A key that is present with an empty value returns the empty value, not the fallback.
    return i < 0 ? fallback : lines_[size_t(i)].value;
}

// Changes the entry in place if the key exists; otherwise adds it to the section, creating the
// section if needed. The value is trimmed as parse would trim it, so it reads the same before and
// after a save.
void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const QString k = text::trim(key);
    const QString v = text::trim(value);
    const int found = findKey(section, k);
    if (found >= 0) {
        Line& l = lines_[size_t(found)];
        l.value = v;
        // The key keeps the spelling already in the file, whatever case the caller used; blanks
        // around the "=" are dropped.
        l.raw = l.name + '=' + v;
        return;
    }
    Line entry;
    entry.kind = Line::Entry;
    entry.name = k;
    entry.value = v;
    entry.raw = k + '=' + v;
    int header = findSection(section);
    if (header < 0) {
        // a new section goes at the end, apart from the one before it by a blank line
        if (!lines_.empty() && !text::trim(lines_.back().raw).isEmpty()) lines_.push_back(parse(QString()));
        lines_.push_back(parse('[' + text::trim(section) + ']'));
        lines_.push_back(entry);
        return;
    }
    // after the section's last line with content, so blank lines between sections stay there
    int at = sectionEnd(header);
    while (at > header + 1 && text::trim(lines_[size_t(at - 1)].raw).isEmpty()) --at;
    // With the lines [A], x=1, a blank and [B], the section ends at index 3, the blank moves that
    // back to 2, and the new entry lands directly under x=1.
    lines_.insert(lines_.begin() + at, entry);
}

int IniFile::ReadInteger(const QString& section, const QString& key, int fallback) const {
    // A missing key gives an empty string, which does not convert, so it takes the fallback just
    // as bad text does.
    QString s = ReadString(section, key);
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = '$' + s.mid(2);
    return fmt::strToIntDef(s, fallback);
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool fallback) const {
    // Words such as "true" are not integers and give the fallback.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double IniFile::ReadFloat(const QString& section, const QString& key, double fallback) const {
    // The decimal separator in force must match the one in the file: "1.5" under a comma setting
    // gives the fallback.
    return fmt::strToFloatDef(ReadString(section, key), fallback);
}

void IniFile::WriteFloat(const QString& section, const QString& key, double value) {
    WriteString(section, key, fmt::floatToStr(value));
}

dt::TDateTime IniFile::ReadDate(const QString& section, const QString& key, dt::TDateTime fallback) const {
    return fmt::strToDateDef(ReadString(section, key), fallback);
}

void IniFile::WriteDate(const QString& section, const QString& key, dt::TDateTime value) {
    WriteString(section, key, fmt::dateToStr(value));
}

dt::TDateTime IniFile::ReadDateTime(const QString& section, const QString& key,
                                    dt::TDateTime fallback) const {
    dt::TDateTime v = 0;
    // A time without a date converts as well.
    return fmt::tryStrToDateTime(ReadString(section, key), v) ? v : fallback;
}

void IniFile::WriteDateTime(const QString& section, const QString& key, dt::TDateTime value) {
    WriteString(section, key, fmt::dateTimeToStr(value));
}

bool IniFile::SectionExists(const QString& section) const {
    return findSection(section) >= 0;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
    return findKey(section, key) >= 0;
}

// Comments and unknown lines are left out; a key written twice is listed twice.
QStringList IniFile::ReadSection(const QString& section) const {
    QStringList keys;
    const int header = findSection(section);
    if (header < 0) return keys;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (lines_[size_t(i)].kind == Line::Entry) keys << lines_[size_t(i)].name;
    return keys;
}

QStringList IniFile::ReadSections() const {
    QStringList names;
    for (const Line& l : lines_) {
        if (l.kind != Line::Section) continue;
        bool seen = false;
        // Compared without case, as findSection does, so the first spelling stands for the later
        // ones.
        for (const QString& n : names) seen = seen || n.compare(l.name, Qt::CaseInsensitive) == 0;
        if (!seen) names << l.name;
    }
    return names;
}

QStringList IniFile::ReadSectionValues(const QString& section) const {
    QStringList values;
    const int header = findSection(section);
    if (header < 0) return values;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Line& l = lines_[size_t(i)];
        // Rebuilt from the parsed parts, so "a = 1" comes out as "a=1".
        if (l.kind == Line::Entry) values << l.name + '=' + l.value;
    }
    return values;
}

void IniFile::EraseSection(const QString& section) {
    const int header = findSection(section);
    if (header < 0) return;
    // Comments and blank lines up to the next header go with it. If the name occurs again further
    // down, that section becomes the one found.
    lines_.erase(lines_.begin() + header, lines_.begin() + sectionEnd(header));
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
    const int i = findKey(section, key);
    if (i >= 0) lines_.erase(lines_.begin() + i);
}

}  // namespace veltra
