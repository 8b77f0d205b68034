// Building JSON documents pair by pair: texts with the suite's rules for empty values, numbers,
// booleans and dates as "yyyy-mm-dd". Documents are nlohmann::ordered_json objects, so pairs keep
// the order they were set in; setting a name again removes the earlier pair and appends the new
// one at the end, so a name occurs once. Every function does nothing when the object is absent (nullptr) or
// is not a JSON object.
//
// Threading: pure functions on the document they are given; one document belongs to one thread.
#pragma once

#include "platform/datetime.h"

#include <QFlags>
#include <QString>
#include <nlohmann/json.hpp>

namespace veltra {

enum TAddOption {
    aoOmiteVacios = 0x1,     // an empty text is left out
    aoVacioEsNulo = 0x2,     // an empty text is written as null
    aoForceJsonValue = 0x4,  // kept for callers that pass it; it changes nothing here
};
Q_DECLARE_FLAGS(TAddOptions, TAddOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TAddOptions)

class TJsonUtils {
  public:
    using Json = nlohmann::ordered_json;

    // A non-empty pValue as a string; an empty one left out with aoOmiteVacios (an earlier pair
    // of that name goes too), null with aoVacioEsNulo, otherwise the string pDefault.
    static void SetStr(Json* pObj, const QString& pKey, const QString& pValue, TAddOptions pOptions = {},
                       const QString& pDefault = QString());
    static void SetNumber(Json* pObj, const QString& pPath, double pValor);
    static void SetNumber(Json* pObj, const QString& pPath, qint64 pValor);
    static void SetNumber(Json* pObj, const QString& pPath, int pValor) {
        SetNumber(pObj, pPath, qint64(pValor));
    }
    static void SetBool(Json* pObj, const QString& pKey, bool AValue);
    // Empty text for the empty date (0, or any day of 1899) and for values outside the calendar;
    // otherwise "yyyy-mm-dd".
    static QString EncodeDate(dt::TDateTime pDate);
    // SetStr of EncodeDate(pValue) with no options: the empty date becomes an empty string.
    static void setDate(Json* pObj, const QString& pKey, dt::TDateTime pValue);

    // The document in its compact text form; empty text for an absent object.
    static QString ToJSON(const Json* pObj);
};

}  // namespace veltra
