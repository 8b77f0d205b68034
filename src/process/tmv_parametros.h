// The named parameter list a process hands to the application server and gets back from it.
// The list packs into a variant array whose element 0 is "<%PARAMETROS%>", element 1 the names
// joined by ";", then one element per value and a trailing Unassigned element; special
// parameters ("<%__SESSIONID%>123") are loose text elements appended to any variant array.
// Names match without regard to ASCII letter case and surrounding blanks; the list keeps the
// spelling a name was created with and the order of insertion. Nothing here raises: lookups
// answer null or create, typed getters fall back to defaults, unpacking a foreign array leaves
// the list empty.
//
// Threading: a list, its parameters and the arrays it packs belong to one thread at a time;
// each process worker has lists of its own.
#pragma once

#include "platform/datetime.h"
#include "platform/variant.h"
#include "protocol/parameter_tags.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace veltra {

class TmvParametros;

class TmvParametro {
  public:
    TmvParametro(QString nombre, Variant valor);

    const QString& Nombre() const { return FNombre; }
    void SetNombre(const QString& pNombre);
    const Variant& Valor() const { return FValor; }
    void SetValor(const Variant& pValor) { FValor = pValor; }

    // Typed views: the getters answer their default (empty, 0, false) for Unassigned, Null or a
    // value that does not convert; the setters store a variant of their own kind.
    QString AsString() const;
    void SetAsString(const QString& v) { FValor = Variant(v); }
    qint32 AsInteger() const;
    void SetAsInteger(qint32 v) { FValor = Variant(int(v)); }
    double AsFloat() const;
    void SetAsFloat(double v) { FValor = Variant(v); }
    bool AsBoolean() const;
    void SetAsBoolean(bool v) { FValor = Variant(v); }
    // A date-time with its time part; stored as a plain double, not as a date.
    dt::TDateTime AsDate() const;
    void SetAsDate(dt::TDateTime v) { FValor = Variant(double(v)); }
    dt::TDateTime AsDateTime() const;
    void SetAsDateTime(dt::TDateTime v) { FValor = Variant::date(v); }

  private:
    friend class TmvParametros;

    QString FNombre;
    Variant FValor;
    TmvParametros* FLista = nullptr;  // the list that holds it, told of renames; not owned
};

class TmvParametros : public QObject {
  public:
    explicit TmvParametros(QObject* AOwner = nullptr);
    ~TmvParametros() override;

    int Count() const { return int(FLista.size()); }
    // The parameter at Index (0-based), or null outside 0..Count-1.
    TmvParametro* ByIndex(int Index) const;
    // The first parameter whose name matches, or null.
    TmvParametro* FgetParametro(const QString& pNombre) const;
    // The matching parameter; when none matches, a new one with that name and the value Null.
    TmvParametro* GetParametro(const QString& pNombre);
    TmvParametro* Parametro(const QString& pNombre) { return GetParametro(pNombre); }
    TmvParametro& operator[](const QString& pNombre) { return *GetParametro(pNombre); }

    // Sets the matching parameter's value (keeping its spelling), or appends a new parameter.
    TmvParametros& SetParam(const QString& pNombre, const Variant& pValor);
    void DeleteParam(const QString& pNombre);
    TmvParametros& Clear();

    // One line per parameter: name, " = ", the value as text, each line ended by "\r\n".
    QString ToString() const;

    // Packs the list into pVarArray; an empty list gives an empty array.
    TmvParametros& AssignToVarArray(Variant& pVarArray);
    // Replaces the content with what a packed array holds; anything else leaves the list empty.
    TmvParametros& AssignFromVarArray(const Variant& pVarArray);

    // Special parameters on any variant array. The tag is written in upper case (ASCII letters).
    // Appends the text tag + value as a new last element (a value that is not an array with at
    // least one element becomes a one-element array).
    static void IncludeSpecialParam(const QString& pParametro, const QString& pValor, Variant& pVarArray);
    // Removes the element that holds the tag (the last one, when several do) and answers its
    // value: the element's text without the tag, trimmed; "NULL" when only the tag was there;
    // empty text, with the array left as it was, when no element holds the tag.
    static QString ExtractSpecialParam(const QString& pParametro, Variant& pVarArray);
    // Index of the last text element that contains the tag, or -1.
    static int GetIndexParametro(const QString& pParametro, const Variant& pVarArray);
    static int LongitudVarArray(const Variant& pArray) { return mvGetArrayLength(pArray); }

  private:
    friend class TmvParametro;

    static QString matchKey(const QString& nombre);
    TmvParametro* find(const QString& key) const;
    TmvParametro* append(const QString& key, const QString& pNombre, const Variant& pValor);
    void renamed() { FIndexValid = false; }
    void addToIndex(const QString& key, TmvParametro* p) const;
    void rebuildIndex() const;

    // The parameters in insertion order, owned; an index from the match key to the first
    // parameter with that key, rebuilt lazily after a rename or a removal.
    std::vector<std::unique_ptr<TmvParametro>> FLista;
    mutable QHash<QString, TmvParametro*> FIndex;
    mutable bool FIndexValid = true;
};

}  // namespace veltra
