/*
 * Checks the process helpers from the outside: time stamps, splitting, Variant questions, padding
 * and shortening, path clean-up, and writing and opening text files. Tables of cases drive the
 * pure functions, as gtest parameters or as a loop that streams the case name or input into the
 * failure message. The file tests write real files, in a temporary folder or under the suite's own
 * folders, and read them back. RecordingOpener replaces the global file opener for one test, which
 * has to put the earlier one back before it ends.
 */
#include "process/tmv_utils.h"

#include "diagnostics/file_opener.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/sys.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

using namespace veltra;

namespace {

// An unreadable file gives a marker text, so a missing file cannot pass for an empty one.
QString readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<no se pudo leer>");
    return QString::fromUtf8(f.readAll());
}

// ---- time stamps -------------------------------------------------------------------------------

struct StampCase {
    const char* name;
    // Passed to TimeStampSTR in this order; dots chooses separators or bare digits, 09:05:04
    // against 090504.
    bool dots, date, time;
    const char* expected;
};

class TimeStamps : public ::testing::TestWithParam<StampCase> {};

TEST_P(TimeStamps, FormatsTheParts) {
    const StampCase& c = GetParam();
    // The one-digit parts test the zero padding. The 999 milliseconds show that seconds are cut,
    // not rounded: 04 is expected, not 05.
    const dt::TDateTime v = dt::encodeDateTime(2024, 3, 7, 9, 5, 4, 999);
    EXPECT_EQ(TimeStampSTR(v, c.dots, c.date, c.time), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(TmvUtils, TimeStamps,
                         ::testing::Values(StampCase{"full", true, true, true, "2024-03-07 09:05:04"},
                                           StampCase{"time_only", true, false, true, "09:05:04"},
                                           StampCase{"digits", false, true, true, "20240307090504"},
                                           StampCase{"date_only", true, true, false, "2024-03-07"},
                                           StampCase{"date_digits", false, true, false, "20240307"},
                                           StampCase{"time_digits", false, false, true, "090504"},
                                           StampCase{"nothing", true, false, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TmvUtils, TimeStampOfEdgeValues) {
    EXPECT_EQ(TimeStampSTR(0, true, true, true), QStringLiteral("1899-12-30 00:00:00"));
    EXPECT_EQ(TimeStampSTR(dt::encodeDate(5, 1, 2), true, true, false), QStringLiteral("0005-01-02"));
    // 1e12 days lies far outside the calendar. Such values and NaN give an empty text instead of
    // an exception.
    EXPECT_EQ(TimeStampSTR(1e12, true, true, true), QString());
    EXPECT_EQ(TimeStampSTR(std::nan(""), true, true, true), QString());
    EXPECT_EQ(TimeStampSTR(-1e12, false, true, true), QString());
}

// ---- splitting -----------------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    const char* text;
    const char* separator;
    const char* expected;  // parts joined by "|", each between brackets
};

class Splits : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Splits, FillsTheList) {
    // The old element must be gone afterwards, even for an empty text, which leaves no elements at
    // all and not one empty part.
    QStringList l{QStringLiteral("viejo")};
    QStringList& same = Split(l, QString::fromUtf8(GetParam().text), QString::fromUtf8(GetParam().separator));
    EXPECT_EQ(&same, &l);
    QStringList shown;
    // Brackets make blanks and empty parts visible: ",a,," has three separators and so four parts,
    // []|[a]|[]|[].
    for (const QString& p : l) shown << QLatin1Char('[') + p + QLatin1Char(']');
    EXPECT_EQ(shown.join(QLatin1Char('|')), QString::fromUtf8(GetParam().expected));
}

// Double quotes shield a separator and are dropped, so "x,y",z gives x,y and z. Two blanks in a
// row are two separators with an empty part between them.
INSTANTIATE_TEST_SUITE_P(TmvUtils, Splits,
                         ::testing::Values(SplitCase{"comma", "1,2,3", ",", "[1]|[2]|[3]"},
                                           SplitCase{"first_character_only", "a;b,c", ";,", "[a]|[b,c]"},
                                           SplitCase{"empty_separator_is_blank", "a b  c", "",
                                                     "[a]|[b]|[]|[c]"},
                                           SplitCase{"blanks_kept", " a , b ", ",", "[ a ]|[ b ]"},
                                           SplitCase{"empty_parts", ",a,,", ",", "[]|[a]|[]|[]"},
                                           SplitCase{"empty_text", "", ",", ""},
                                           SplitCase{"quoted_part", "\"x,y\",z", ",", "[x,y]|[z]"},
                                           SplitCase{"accented", "ñu;é", ";", "[ñu]|[é]"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- variant helpers -----------------------------------------------------------------------------

Variant arrayOf(std::initializer_list<Variant> items) {
    return Variant(VariantArray(items));
}

TEST(TmvUtils, VariantQuestions) {
    struct {
        const char* name;
        Variant v;
        int length;
        // An array without elements answers false to EsArray. EsNulo holds for unassigned and
        // null, while 0, an empty text and an empty array are values.
        bool esArray, esNulo;
    } cases[] = {
        {"unassigned", Variant(), 0, false, true},     {"null", Variant::null(), 0, false, true},
        {"number", Variant(0), 0, false, false},       {"empty_text", Variant(""), 0, false, false},
        {"empty_array", arrayOf({}), 0, false, false}, {"array", arrayOf({Variant(), 2}), 2, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Length(c.v), c.length) << c.name;
        EXPECT_EQ(Longitud(c.v), c.length) << c.name;
        EXPECT_EQ(EsArray(c.v), c.esArray) << c.name;
        EXPECT_EQ(EsNulo(c.v), c.esNulo) << c.name;
    }
}

// True needs two arrays with elements, of the same length and with equal values in the same order.
// Values are compared across types, so 1 equals "1", while "abc" against 1 is unequal and raises
// nothing. Two empty arrays or nested arrays give false, so false does not prove a difference.
TEST(TmvUtils, IsEqualToArray) {
    struct {
        const char* name;
        Variant a, b;
        bool equal;
    } cases[] = {
        {"same", arrayOf({1, "x", Variant::null()}), arrayOf({1, "x", Variant::null()}), true},
        {"number_and_numeric_text", arrayOf({1}), arrayOf({"1"}), true},
        {"integer_and_double", arrayOf({2}), arrayOf({2.0}), true},
        {"different_value", arrayOf({1, 2}), arrayOf({1, 3}), false},
        {"different_order", arrayOf({1, 2}), arrayOf({2, 1}), false},
        {"different_length", arrayOf({1}), arrayOf({1, 1}), false},
        {"both_empty", arrayOf({}), arrayOf({}), false},
        {"not_arrays", Variant(1), Variant(1), false},
        {"text_against_number", arrayOf({"abc"}), arrayOf({1}), false},
        {"nested_arrays", arrayOf({arrayOf({1})}), arrayOf({arrayOf({1})}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsEqualToArray(c.a, c.b), c.equal) << c.name;
}

// ---- texts -------------------------------------------------------------------------------------

TEST(TmvUtils, LeftPad) {
    // A text that is too long loses characters on the left: "12345" at length 3 gives "345".
    // Lengths of 0 and below give an empty text.
    struct {
        const char* s;
        int len;
        char ch;
        const char* expected;
    } cases[] = {
        {"7", 3, '0', "007"}, {"123", 3, '0', "123"}, {"12345", 3, '0', "345"},
        {"", 2, ' ', "  "},   {"ab", 0, '0', ""},     {"ab", -1, '0', ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeftPad(QString::fromUtf8(c.s), c.len, QLatin1Char(c.ch)), QString::fromUtf8(c.expected))
            << c.s;
    // Length counts characters, not UTF-8 bytes: ñ is one, so two á fill it up to 3.
    EXPECT_EQ(LeftPad(QStringLiteral("ñ"), 3, QChar(0x00E1)), QStringLiteral("ááñ"));
}

TEST(TmvUtils, StrMaxLen) {
    // The dots count towards the limit: 5 leaves room for 2 letters plus "...". A text of exactly
    // the limit stays whole. Under 3 the dots themselves are cut, and a negative limit acts like
    // 0.
    struct {
        const char* s;
        int max;
        const char* expected;
    } cases[] = {
        {"abcdefghij", 5, "ab..."},
        {"abcdefghij", 10, "abcdefghij"},
        {"abcdefghij", 11, "abcdefghij"},
        {"abcdefghij", 4, "a..."},
        {"abcdefghij", 3, "..."},
        {"abcdefghij", 2, ".."},
        {"abcdefghij", 0, ""},
        {"abc", -2, ""},
        {"áéíóúñ", 5, "áé..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrMaxLen(QString::fromUtf8(c.s), c.max), QString::fromUtf8(c.expected))
            << c.s << " " << c.max;
}

// ---- paths ---------------------------------------------------------------------------------------

TEST(TmvUtils, AjustarTrailingPath) {
    // Doubled backslashes shrink to one, except the pair that opens a network path. Blanks before
    // the folder are trimmed but those in the file name are kept, and forward slashes stay, so a
    // result may mix both kinds.
    struct {
        const char* name;
        const char* in;
        const char* out;
    } cases[] = {
        {"doubled_backslashes", "C:\\\\Veltra\\\\Wrk\\\\x.log", "C:\\Veltra\\Wrk\\x.log"},
        {"network_path_kept", "\\\\servidor\\\\compartido\\x.txt", "\\\\servidor\\compartido\\x.txt"},
        {"network_single", "\\\\servidor\\dir\\x.txt", "\\\\servidor\\dir\\x.txt"},
        {"folder_only", "C:\\Veltra\\\\Tmp\\", "C:\\Veltra\\Tmp\\"},
        {"folder_trimmed", "  C:\\a\\x.txt", "C:\\a\\x.txt"},
        {"file_name_blanks_kept", "C:\\a\\ x .txt", "C:\\a\\ x .txt"},
        {"bare_file_name", "x.txt", "x.txt"},
        {"native_folder", "/home/u/.local/share\\Tessalworks\\Veltra\\\\Wrk\\x.log",
         "/home/u/.local/share\\Tessalworks\\Veltra\\Wrk\\x.log"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TmvUtils::AjustarTrailingPath(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.name;
}

TEST(TmvUtils, SuiteFoldersUnderTheLocalApplicationData) {
    const QString data = sys::localAppDataDir();
    EXPECT_EQ(TmvUtils::GetSpecialFolderPath(TSpecialFolder::LocalAppData), data);
    EXPECT_EQ(TmvUtils::getLocalAppDataFolder(), data + QStringLiteral("/"));
    EXPECT_EQ(TmvUtils::getVeltraLocalAppDataFolder(QStringLiteral("\\Wrk\\VNmVadar.log")),
              data + QStringLiteral("/Tessalworks/Veltra/Wrk/VNmVadar.log"));
    // With true the folder is created, but the last part counts as a file name: Nuevo must exist
    // and a.txt must not.
    const QString created = TmvUtils::getVeltraLocalAppDataFolder(QStringLiteral("Nuevo\\a.txt"), true);
    EXPECT_EQ(created, data + QStringLiteral("/Tessalworks/Veltra/Nuevo/a.txt"));
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("/Tessalworks/Veltra/Nuevo")).isDir());
    EXPECT_FALSE(QFileInfo::exists(created));
    EXPECT_EQ(TmvUtils::GetSpecialFolderPath(TSpecialFolder::Profile), QDir::homePath());
}

TEST(TmvUtils, TextToFileWritesReplacesAndAppends) {
    const QString dir = test::tempDir(QStringLiteral("texttofile"));
    // The test does not make sub itself, so the call must create it as well as clean up the
    // doubled backslashes.
    const QString path =
        TmvUtils::TextToFile(QStringLiteral("uno ñ"), dir + QStringLiteral("\\\\sub\\log.txt"));
    EXPECT_EQ(path, dir + QStringLiteral("/sub/log.txt"));
    EXPECT_EQ(readAll(path), QStringLiteral("uno ñ"));

    // Appending keeps one blank line between old and new text. After "uno ñ" two line breaks are
    // added; after "dos\n", which already ends its line, one is enough.
    TmvUtils::TextToFile(QStringLiteral("dos\n"), path, true);
    TmvUtils::TextToFile(QStringLiteral("tres"), path, true);
    EXPECT_EQ(readAll(path), QStringLiteral("uno ñ\n\ndos\n\ntres"));

    // The added break follows the style already in the file: \r\n here, not \n.
    TmvUtils::TextToFile(QStringLiteral("a\r\nb\r\n"), path, false);
    TmvUtils::TextToFile(QStringLiteral("c"), path, true);
    EXPECT_EQ(readAll(path), QStringLiteral("a\r\nb\r\n\r\nc"));

    TmvUtils::TextToFile(QStringLiteral("nuevo"), path);
    EXPECT_EQ(readAll(path), QStringLiteral("nuevo"));
}

TEST(TmvUtils, TextToFileFolders) {
    const QString suite = sys::localAppDataDir() + QStringLiteral("/Tessalworks/Veltra/");
    EXPECT_EQ(
        TmvUtils::TextToFile(QStringLiteral("x"), QStringLiteral("\\Wrk\\prueba.log"), false, true, true),
        suite + QStringLiteral("Wrk/prueba.log"));
    // A bare file name goes to Tmp, whether or not the fifth argument is given.
    EXPECT_EQ(TmvUtils::TextToFile(QStringLiteral("x"), QStringLiteral("suelto.txt")),
              suite + QStringLiteral("Tmp/suelto.txt"));
    EXPECT_EQ(TmvUtils::TextToFile(QStringLiteral("x"), QStringLiteral("suelto2.txt"), false, true, true),
              suite + QStringLiteral("Tmp/suelto2.txt"));
    EXPECT_EQ(readAll(suite + QStringLiteral("Tmp/suelto.txt")), QStringLiteral("x"));
    // A path under C:\Veltra is mapped to the root that sys::veltraRoot() gives.
    const QString mapped =
        TmvUtils::TextToFile(QStringLiteral("x"), QStringLiteral("C:\\Veltra\\Wrk\\m.txt"));
    EXPECT_EQ(mapped, sys::veltraRoot() + QStringLiteral("/Wrk/m.txt"));
    EXPECT_TRUE(QFileInfo(mapped).isFile());
}

TEST(TmvUtils, TextToFileFailureRaises) {
    const QString dir = test::tempDir(QStringLiteral("texttofile-fail"));
    // a file stands where the folder should be
    QFile blocker(dir + QStringLiteral("/ocupado"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        // The folder cannot be created because ocupado is a file; the failure has to surface as
        // Error with its own message.
        TmvUtils::TextToFile(QStringLiteral("x"), dir + QStringLiteral("/ocupado/log.txt"));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("No se pudo escribir el archivo "))) << e.what();
    }
}

TEST(TmvUtils, TextToFileInTheSystemEncoding) {
    const QString dir = test::tempDir(QStringLiteral("texttofile-enc"));
    const QString path =
        TmvUtils::TextToFile(QStringLiteral("año"), dir + QStringLiteral("/s.txt"), false, false);
    // readAll would assume UTF-8 here. Where the system encoding is UTF-8 too, this test cannot
    // tell the two modes apart.
    QStringDecoder system(QStringConverter::System);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString(system(f.readAll())), QStringLiteral("año"));
}

// Notes the paths it is asked to open, in call order, and launches nothing.
class RecordingOpener : public diagnostics::FileOpener {
  public:
    void open(const QString& path) override { opened << path; }
    QStringList opened;
};

TEST(TmvUtils, AbrirArchivoOpensOnlyExistingFiles) {
    RecordingOpener rec;
    // The opener is global and rec lives on this stack, so the previous one must be restored
    // before the test returns; otherwise later calls would use a dead object.
    diagnostics::FileOpener* previous = diagnostics::setFileOpener(&rec);
    const QString path =
        TmvUtils::TextToFile(QStringLiteral("x"), QStringLiteral("C:\\Veltra\\Wrk\\abrir.txt"));
    TmvUtils::AbrirArchivo(QStringLiteral("C:\\Veltra\\Wrk\\abrir.txt"), true);
    TmvUtils::AbrirArchivo(QStringLiteral("C:\\Veltra\\Wrk\\no-existe.txt"));
    // This folder exists, since the file above was written into it, yet a folder must not be
    // opened.
    TmvUtils::AbrirArchivo(QStringLiteral("C:\\Veltra\\Wrk"));
    diagnostics::setFileOpener(previous);
    // Comparing the whole list shows exactly one opening, with the mapped path and not the
    // C:\Veltra text that was passed.
    EXPECT_EQ(rec.opened, QStringList{path});
}

TEST(TmvUtils, IsIDEVisibleFollowsTheDebugger) {
    EXPECT_EQ(IsIDEVisible(), sys::isDebuggerPresent());
}

}  // namespace
