/*
 * Exercises an ini store that keeps its text line by line, so that edits touch only the lines
 * concerned and the rest comes back as it was. Tests fill it with setText, with writes or from a
 * file, read it through sections and keys without regard to case, and compare the whole text after
 * changes. The file tests add encodings, the mapping of suite paths and the error raised when
 * saving fails. Numbers and dates pass through the process settings, so the typed test puts known
 * ones in force first.
 */
#include "platform/error.h"
#include "platform/ini_file.h"
#include "platform/platformtest.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace veltra;

namespace {

// Holds the awkward lines on purpose of the tests below: a comment before the first section,
// blanks around an equal sign, a value that itself begins with an operator, a line with no key and
// a blank line between sections.
const char* kSample =
    "; saved query\r\n"
    "[SQL]\r\n"
    "COD_EMPL = 'A%'\r\n"
    "NOM_EMPL=\"Pérez\"\r\n"
    "FEC_INGR=> '01/01/2020'\r\n"
    "texto sin clave\r\n"
    "\r\n"
    "[ORDER]\r\n"
    "0=COD_EMPL - ASC\r\n"
    "1=NOM_EMPL - DESC\r\n";

}  // namespace

// The split is at the first equal sign, so "FEC_INGR=> '01/01/2020'" has a value starting with the
// operator. Quotes belong to the value and are not stripped.
TEST(IniFile, ReadsWithoutRegardToCase) {
    IniFile ini;
    ini.setText(kSample);
    const struct {
        const char* name;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"blanks around the equal sign dropped", "SQL", "COD_EMPL", "'A%'"},
        {"quotes kept", "SQL", "NOM_EMPL", "\"Pérez\""},
        {"value with operators", "SQL", "FEC_INGR", "> '01/01/2020'"},
        {"section and key in another case", "sql", "cod_empl", "'A%'"},
        {"second section", "ORDER", "1", "NOM_EMPL - DESC"},
        {"missing key gives the fallback", "SQL", "NADA", "(fallback)"},
        {"missing section gives the fallback", "OTRA", "COD_EMPL", "(fallback)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "(fallback)"), c.expected) << c.name;
    EXPECT_EQ(ini.ReadSections(), QStringList({"SQL", "ORDER"}));
    // The line without an equal sign is no key, so it is left out here even though the text keeps
    // it.
    EXPECT_EQ(ini.ReadSection("SQL"), QStringList({"COD_EMPL", "NOM_EMPL", "FEC_INGR"}));
    EXPECT_EQ(ini.ReadSectionValues("order"), QStringList({"0=COD_EMPL - ASC", "1=NOM_EMPL - DESC"}));
    EXPECT_TRUE(ini.SectionExists("Order"));
    EXPECT_FALSE(ini.SectionExists("GENERAL"));
    EXPECT_TRUE(ini.ValueExists("SQL", "nom_empl"));
    EXPECT_FALSE(ini.ValueExists("ORDER", "nom_empl"));
}

// Comments, keyless lines, blank lines and the kind of line break come back unchanged, whether
// CRLF or LF.
TEST(IniFile, TextRoundTripKeepsEveryLine) {
    IniFile ini;
    ini.setText(kSample);
    EXPECT_EQ(ini.text(), kSample);
    ini.setText("[A]\nx=1\n# nota\n");
    EXPECT_EQ(ini.text(), "[A]\nx=1\n# nota\n");
    EXPECT_EQ(ini.lines(), QStringList({"[A]", "x=1", "# nota"}));
}

// An existing key keeps the spelling of the file, so writing "cod_empl" still gives COD_EMPL,
// though the blanks around its equal sign go. A new key lands after the last filled line of its
// section, before the blank line that parts it from the next. A new section goes to the end, after
// a blank line.
TEST(IniFile, WritingChangesOnlyTheLineConcerned) {
    IniFile ini;
    ini.setText(kSample);
    ini.WriteString("sql", "cod_empl", "'B%'");
    ini.WriteString("SQL", "NUEVO", "1");
    ini.WriteString("GENERAL", "SalarioDia", "S");
    EXPECT_EQ(ini.text(),
              "; saved query\r\n"
              "[SQL]\r\n"
              "COD_EMPL='B%'\r\n"
              "NOM_EMPL=\"Pérez\"\r\n"
              "FEC_INGR=> '01/01/2020'\r\n"
              "texto sin clave\r\n"
              "NUEVO=1\r\n"
              "\r\n"
              "[ORDER]\r\n"
              "0=COD_EMPL - ASC\r\n"
              "1=NOM_EMPL - DESC\r\n"
              "\r\n"
              "[GENERAL]\r\n"
              "SalarioDia=S\r\n");
}

TEST(IniFile, EraseAndDelete) {
    IniFile ini;
    ini.setText(kSample);
    ini.DeleteKey("SQL", "nom_empl");
    // Deleting something absent changes nothing and raises nothing.
    ini.DeleteKey("SQL", "absent");
    EXPECT_EQ(ini.ReadSection("SQL"), QStringList({"COD_EMPL", "FEC_INGR"}));
    // Erasing takes the header and all lines up to the next header, keyless and blank ones
    // included. The comment on top survives because it stands before the section.
    ini.EraseSection("sql");
    ini.EraseSection("absent");
    EXPECT_EQ(ini.text(), "; saved query\r\n[ORDER]\r\n0=COD_EMPL - ASC\r\n1=NOM_EMPL - DESC\r\n");
}

TEST(IniFile, TypedValues) {
    // The typed reads and writes take no settings argument, so the decimal point and the date
    // order come from those in force.
    test::ScopedSettings inForce(test::spanishSettings());
    IniFile ini;
    ini.WriteInteger("N", "i", -12);
    ini.WriteBool("N", "t", true);
    ini.WriteBool("N", "f", false);
    ini.WriteFloat("N", "r", 1.5);
    ini.WriteDate("N", "d", dt::encodeDate(2024, 3, 5));
    ini.WriteDateTime("N", "dt", dt::encodeDateTime(2024, 3, 5, 8, 30, 0));
    ini.WriteString("N", "hex", "0x1F");
    ini.WriteString("N", "dollar", "$10");
    ini.WriteString("N", "word", "True");
    // A store filled only by writes uses CRLF, and booleans are stored as 1 and 0.
    EXPECT_EQ(ini.text(),
              "[N]\r\ni=-12\r\nt=1\r\nf=0\r\nr=1.5\r\nd=05/03/2024\r\ndt=05/03/2024 08:30:00\r\n"
              "hex=0x1F\r\ndollar=$10\r\nword=True\r\n");
    EXPECT_EQ(ini.ReadInteger("N", "i", 0), -12);
    // Integers accept both hex forms: 0x1F is 31 and $10 is 16.
    EXPECT_EQ(ini.ReadInteger("N", "hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("N", "dollar", 0), 16);
    EXPECT_EQ(ini.ReadInteger("N", "word", 7), 7);
    EXPECT_TRUE(ini.ReadBool("N", "t", false));
    EXPECT_FALSE(ini.ReadBool("N", "f", true));
    // A number other than zero counts as true, here -12.
    EXPECT_TRUE(ini.ReadBool("N", "i", false));
    // a word is not a number: the fallback
    EXPECT_TRUE(ini.ReadBool("N", "word", true));
    EXPECT_FALSE(ini.ReadBool("N", "word", false));
    EXPECT_EQ(ini.ReadFloat("N", "r", 0), 1.5);
    EXPECT_EQ(ini.ReadFloat("N", "word", -1), -1);
    EXPECT_EQ(ini.ReadDate("N", "d", 0), dt::encodeDate(2024, 3, 5));
    EXPECT_EQ(ini.ReadDate("N", "word", 9), 9);
    EXPECT_EQ(ini.ReadDateTime("N", "dt", 0), dt::encodeDateTime(2024, 3, 5, 8, 30, 0));
}

TEST(IniFile, LoadsAndSavesUtf8Files) {
    const QString dir = test::tempDir("ini");
    const QString path = dir + "/q.vqb";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file starts with a UTF-8 byte order mark and uses LF alone. The mark must be skipped
        // on loading, or the first line would not be recognised as the header [SQL].
        f.write(QByteArray("\xEF\xBB\xBF") + QString("[SQL]\nNOM=Muñoz\n").toUtf8());
    }
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("SQL", "NOM"), "Muñoz");
    ini.WriteString("SQL", "CIU", "Bogotá");
    ini.save();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Saving writes no byte order mark, and the added line takes the LF of the file instead of the
    // default CRLF.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "[SQL]\nNOM=Muñoz\nCIU=Bogotá\n");

    IniFile missing;
    // A missing file is reported by the result, not by an exception, and leaves the store empty.
    EXPECT_FALSE(missing.load(dir + "/none.ini"));
    EXPECT_TRUE(missing.ReadSections().isEmpty());
}

TEST(IniFile, LegacyEightBitFilesStillRead) {
    const QString path = test::tempDir("ini") + "/Textos.ini";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The byte F1 followed by a plain letter is not valid UTF-8, so the reader has to fall back to
    // an eight-bit character set, where it is ñ.
    f.write(QByteArray("[VERSION]\r\nNOMBRE=A\xF1o\r\n"));
    // QFile buffers its writes, so the file is closed before it is read through another object.
    f.close();
    EXPECT_EQ(IniFile(path).ReadString("VERSION", "NOMBRE"), "Año");
}

TEST(IniFile, SuitePathsAreMapped) {
    const QString root = test::tempDir("iniroot");
    test::ScopedEnv env("VELTRA_ROOT", root.toUtf8());
    QFile f(root + "/Textos.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[VERSION]\nMSSQL=80\n");
    f.close();
    // The name in lower case resolves to the file on disk, with the disk's own letter case.
    EXPECT_EQ(IniFile("c:\\veltra\\textos.ini").fileName(), root + "/Textos.ini");
    // The fallback 65 differs from the stored 80, so a file that was not found would show.
    EXPECT_EQ(IniFile("C:\\Veltra\\Textos.ini").ReadString("VERSION", "MSSQL", "65"), "80");
}

TEST(IniFile, AFileThatCannotBeWrittenRaisesNamingIt) {
    IniFile ini;
    ini.WriteString("A", "b", "c");
    // The parent folder is absent, so the file cannot be created.
    const QString path = test::tempDir("ini") + "/missing-folder/x.ini";
    try {
        ini.saveAs(path);
        FAIL();
    } catch (const Error& e) {
        // Only the start of the message is compared; what follows the file name is left open.
        EXPECT_TRUE(e.message().startsWith("Cannot create file \"" + path + "\"."))
            << e.message().toStdString();
    }
}
