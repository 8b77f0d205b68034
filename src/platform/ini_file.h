// IniFile: an in-memory settings file with the platform's INI semantics: [sections] and key=value
// lines, section and key names matched without regard to case, blanks around names and values
// dropped but values otherwise kept as written (quotes stay), and every other line (comments,
// blank lines, text the format does not know) kept in place so that a file reads back line by
// line as it was. Used for the server's settings files, saved queries and configuration files.
// An instance belongs to one thread at a time.
#pragma once

#include "platform/datetime.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace veltra {

class IniFile {
  public:
    IniFile() = default;
    // Loads the file when it exists (a missing file gives empty settings); the name may be
    // written as the suite writes paths ("C:\Veltra\...").
    explicit IniFile(const QString& fileName);

    const QString& fileName() const { return fileName_; }
    IniFile& setFileName(const QString& fileName);

    // Replaces the settings with the file's lines (UTF-8; text that is not valid UTF-8 is read as
    // Latin-1). False, and empty settings, when the file does not exist or cannot be read.
    bool load(const QString& fileName);
    // Writes the settings to fileName() in UTF-8; raises "Cannot create file "<name>". <reason>"
    // when the file cannot be written.
    void save() const;
    void saveAs(const QString& fileName);
    void UpdateFile() const { save(); }

    // The settings as text, one line per entry, lines ended as they were read ("\r\n" unless the
    // text read used another ending).
    QString text() const;
    IniFile& setText(const QString& text);
    QStringList lines() const;
    IniFile& setLines(const QStringList& lines);
    IniFile& clear();
    const QString& lineBreak() const { return lineBreak_; }
    IniFile& setLineBreak(const QString& lineBreak);

    QString ReadString(const QString& section, const QString& key, const QString& fallback = QString()) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    // Decimal, or hex written $FF or 0xFF; anything else gives the fallback.
    int ReadInteger(const QString& section, const QString& key, int fallback = 0) const;
    void WriteInteger(const QString& section, const QString& key, int value);
    // Read as an integer, not zero meaning true; written "1" / "0".
    bool ReadBool(const QString& section, const QString& key, bool fallback = false) const;
    void WriteBool(const QString& section, const QString& key, bool value);
    // Under the format settings in force; text that does not convert gives the fallback.
    double ReadFloat(const QString& section, const QString& key, double fallback = 0) const;
    void WriteFloat(const QString& section, const QString& key, double value);
    dt::TDateTime ReadDate(const QString& section, const QString& key, dt::TDateTime fallback = 0) const;
    void WriteDate(const QString& section, const QString& key, dt::TDateTime value);
    dt::TDateTime ReadDateTime(const QString& section, const QString& key, dt::TDateTime fallback = 0) const;
    void WriteDateTime(const QString& section, const QString& key, dt::TDateTime value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // The keys of a section, in file order.
    QStringList ReadSection(const QString& section) const;
    // The section names, in file order, each once.
    QStringList ReadSections() const;
    // The section's entries as "key=value" lines.
    QStringList ReadSectionValues(const QString& section) const;
    // Removes the section with every line in it.
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

  private:
    struct Line {
        enum Kind { Other, Section, Entry };
        Kind kind = Other;
        QString raw;    // the line as read, or as written by the last change
        QString name;   // section name or key, blanks removed
        QString value;  // Entry only
    };

    static Line parse(const QString& raw);
    // Index of the section header, or -1.
    int findSection(const QString& section) const;
    // One past the last line of the section that starts at header.
    int sectionEnd(int header) const;
    int findKey(const QString& section, const QString& key) const;

    std::vector<Line> lines_;
    QString fileName_;
    QString lineBreak_ = QStringLiteral("\r\n");
};

}  // namespace veltra
