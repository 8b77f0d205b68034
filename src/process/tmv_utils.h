// Small shared helpers of the client framework: date-time stamps, splitting delimited text,
// questions about variants and variant arrays, padding and shortening texts, and the file and
// folder utilities (TmvUtils) with the suite's own path rules.
//
// Threading: everything here is a pure function or touches only the files it is given, and may be
// called from any thread (the process workers included). AbrirArchivo goes through the
// process-wide file opener, which belongs to the main thread.
#pragma once

#include "platform/datetime.h"
#include "platform/variant.h"

#include <QString>
#include <QStringList>

namespace veltra {

// A date-time as digits: with aDate "yyyy-mm-dd" ("yyyymmdd" without aDots), with aTime
// "hh:nn:ss" ("hhnnss"), joined by a blank when aDots and both parts are asked for. A value
// outside the platform's date range gives empty text.
QString TimeStampSTR(dt::TDateTime v, bool aDots, bool aDate, bool aTime);

// The parts of text between the delimiter, empty parts kept (a trailing delimiter gives a last
// empty part, an empty text no part at all); a part that starts with a double quote runs to the
// closing quote, doubled quotes inside standing for one.
QStringList splitDelimitedText(const QString& text, QChar delimiter, QChar quote = QLatin1Char('"'));
// Fills pLista with the parts of pTexto, the first character of pSeparador (a blank when it is
// empty) being the only delimiter; answers the list.
QStringList& Split(QStringList& pLista, const QString& pTexto, const QString& pSeparador);
QStringList Split(const QString& pTexto, const QString& pSeparador);

// Variant helpers.
int Length(const Variant& v);    // 0 when not an array, else high bound + 1
int Longitud(const Variant& v);  // the same (Null is not an array either)
bool EsArray(const Variant& v);  // an array with at least one element
bool EsNulo(const Variant& v);   // Unassigned or Null
// Both arrays of the same non-zero length whose elements compare equal in order, by the
// platform's variant comparison (values that cannot be compared are unequal).
bool IsEqualToArray(const Variant& v, const Variant& other);

// S padded on the left with Ch to Len characters; a longer S keeps only its last Len characters.
QString LeftPad(const QString& S, int Len, QChar Ch = QLatin1Char(' '));
// S when not longer than MaxLen, otherwise its first MaxLen characters ending in "..."; never
// longer than MaxLen.
QString StrMaxLen(const QString& S, int MaxLen);

// Whether the program runs under a development tool: a debugger attached to the process.
bool IsIDEVisible();

// The variant-array operations under the names the remote call envelope uses.
struct TmvVariants {
    static int Length(const Variant& v) { return mvGetArrayLength(v); }
    static Variant CreateArray(int n) { return mvCreateArray(n); }
};

// System special folders, by the identifiers the suite passes.
enum class TSpecialFolder {
    Desktop = 0x0000,        // CSIDL_DESKTOP
    Personal = 0x0005,       // CSIDL_PERSONAL: the user's documents
    AppData = 0x001a,        // CSIDL_APPDATA: the user's settings
    LocalAppData = 0x001c,   // CSIDL_LOCAL_APPDATA
    CommonAppData = 0x0023,  // CSIDL_COMMON_APPDATA: the installation's shared data
    Profile = 0x0028,        // CSIDL_PROFILE: the user's home
};

// File and folder utilities. The folder functions and TextToFile answer native paths (the
// suite's "C:\Veltra\..." texts mapped by sys::nativePath); AjustarTrailingPath works on the text.
class TmvUtils {
  public:
    // The special folder's native path, with no trailing separator; created when pForce. Empty
    // for an identifier that has no counterpart here.
    static QString GetSpecialFolderPath(TSpecialFolder Folder, bool pForce = false);
    // That folder plus pPath, normalised by AjustarTrailingPath; with pForceDirectory the folder of
    // the result is created (a failure is ignored).
    static QString GetSpecialFolder(TSpecialFolder Folder, const QString& pPath = QString(),
                                    bool pForceDirectory = false);
    static QString getLocalAppDataFolder(const QString& pPath = QString(), bool pForceDirectory = false);
    // The suite's own folder under the local application data: "\Tessalworks\Veltra\" + pPath.
    static QString getVeltraLocalAppDataFolder(const QString& pPath = QString(),
                                               bool pForceDirectory = false);

    // The folder part trimmed, doubled backslashes made single (a leading "\\" of a network path
    // kept), a trailing backslash ensured, then the file name appended. A bare file name stays
    // as it is.
    static QString AjustarTrailingPath(const QString& pArchivo);

    // Writes pTexto to pRutaArchivo (under the suite's local folder when pToLocalAppData; a bare
    // file name goes to its "Tmp" folder), creating the folder. With pAppend and an existing file
    // the old text comes first, then one empty line, then the new text. UTF-8 when pUTF8, else the
    // system's encoding. Answers the native path written; raises veltra::Error when the file
    // cannot be read or written.
    static QString TextToFile(const QString& pTexto, const QString& pRutaArchivo, bool pAppend = false,
                              bool pUTF8 = true, bool pToLocalAppData = false);

    // Opens an existing file with the text editor (pBoBlockNotas) or its associated program;
    // nothing happens when the file does not exist. Both go to the desktop's default program,
    // which for the suite's text files is the text editor.
    static void AbrirArchivo(const QString& pNombreArchivo, bool pBoBlockNotas = false);
};

}  // namespace veltra
