#include "library/dtm_gn_libre.h"

#include "platform/error.h"
#include "platform/fmt.h"

#include <cmath>

namespace veltra::library {

namespace {

// The platform's Int and Frac: the whole part kept as a float, and what is left, both with the
// sign of the value.
double intPart(double x) {
    return std::trunc(x);
}
double fracPart(double x) {
    return x - std::trunc(x);
}

// The platform raises on a float division by zero where C++ would answer an infinity.
double divide(double x, double y) {
    if (y == 0) throw Error(QStringLiteral("Floating point division by zero"));
    return x / y;
}

}  // namespace

double TDtmGnLibre::RedondearFloat(double pExNumero, qint16 pSmPotenciaDiez) {
    // a single-precision power, as the rounding has always carried (0.01 is not exact in it)
    const double a = double(std::pow(10.0f, float(pSmPotenciaDiez)));
    const double q = divide(pExNumero, a);
    return fracPart(q) >= 0.5 ? (intPart(q) + 1) * a : intPart(q) * a;
}

double TDtmGnLibre::RedondearValor(double pNumeroARedondear, qint32 pNumeroDeRedondeo,
                                   TTipoRedondeo pTipoRedondeo) {
    double q = divide(pNumeroARedondear, double(pNumeroDeRedondeo));
    if (fracPart(q) > 0) {
        switch (pTipoRedondeo) {
            case trNormal:
                q = fracPart(q) >= 0.5 ? intPart(q) + 1 : intPart(q);
                break;
            case trPorArriba:
                q = intPart(q) + 1;
                break;
            case trPorAbajo:
                q = intPart(q);
                break;
        }
    }
    return double(pNumeroDeRedondeo) * q;
}

double TDtmGnLibre::RedondearVenez(double pExNumero) {
    double x = pExNumero;
    const double p = (x - std::trunc(x)) * 100;
    // the digits after the second decimal as one digit, ties to even
    const double f = std::nearbyint(fracPart(p) * 10);
    if (f >= 5) x = std::trunc(x) + (intPart(p) + 1) / 100;
    const double y = x * 100;
    return (intPart(y) + intPart(fracPart(y) * 2)) / 100;
}

double TDtmGnLibre::FormatearFloat(const QString& pStFormato, double pExNumero) {
    return fmt::strToFloat(fmt::formatFloat(pStFormato, pExNumero));
}

QString TDtmGnLibre::FormatFloatDef(const QString& Format, const Variant& Value, double Default) {
    return fmt::formatFloat(Format, EsNumero(Value) ? Value.toDouble() : Default);
}

QString TDtmGnLibre::FStFormatearFlotante(double PExValFlot) {
    QString text = fmt::floatToStr(PExValFlot);
    const qsizetype comma = text.indexOf(u',');
    if (comma >= 0) text[comma] = u'.';
    return text;
}

QString TDtmGnLibre::FormatearNumero(double pExNumero, const QString& pStSeparador, qint16 pSmDecimales) {
    // The digits are worked out on the magnitude, so a negative number shows its sign once, and
    // a fraction that rounds to a whole unit carries into the whole part.
    const double magnitude = std::abs(pExNumero);
    double whole = intPart(magnitude);
    const double unit = std::pow(10.0, double(pSmDecimales));
    QString decimals = fmt::formatFloat(QStringLiteral("0"), fracPart(magnitude) * unit);
    if (pSmDecimales >= 0 && fmt::strToFloat(decimals) >= unit) {
        whole += 1;
        decimals = QStringLiteral("0");
    }
    if (decimals != QStringLiteral("0"))
        decimals = CorregirLongitud(pSmDecimales, decimals, u'D', u'0', u'D');
    QString text = fmt::formatFloat(QStringLiteral("0"), whole);
    if (pExNumero < 0 && (whole != 0 || decimals != QStringLiteral("0"))) text.prepend(u'-');
    return text + pStSeparador + decimals;
}

bool TDtmGnLibre::EsNumero(const Variant& pVrNumero) {
    try {
        pVrNumero.toDouble();
        return true;
    } catch (const Error&) {
        return false;
    }
}

TArrayVar TDtmGnLibre::IntersecRangNum(const Variant& pVrRango1Izq, const Variant& pVrRango1Der,
                                       const Variant& pVrRango2Izq, const Variant& pVrRango2Der) {
    const Variant& left = pVrRango1Izq.compare(pVrRango2Izq) > 0 ? pVrRango1Izq : pVrRango2Izq;
    const Variant& right = pVrRango1Der.compare(pVrRango2Der) < 0 ? pVrRango1Der : pVrRango2Der;
    if (left.compare(right) > 0) return {Variant::null(), Variant::null()};
    return {left, right};
}

QString TDtmGnLibre::CorregirLongitud(qint16 pSmLongitud, const QString& pStCadena, QChar pChTruncamiento,
                                      QChar pChRelleno, QChar pChJustificacion) {
    const qsizetype length = pStCadena.size();
    if (length == pSmLongitud) return pStCadena;
    if (length > pSmLongitud) {
        if (pSmLongitud <= 0) return QString();
        if (pChTruncamiento == u'D') return pStCadena.left(pSmLongitud);
        if (pChTruncamiento == u'I') return pStCadena.right(pSmLongitud);
        return QString();
    }
    const QString fill(pSmLongitud - length, pChRelleno);
    if (pChJustificacion == u'D') return fill + pStCadena;
    if (pChJustificacion == u'I') return pStCadena + fill;
    return QString();
}

TArrayPalabras TDtmGnLibre::SepararPalabras(const QString& pStFrase) {
    TArrayPalabras words;
    for (const QString& piece : pStFrase.split(u' '))
        if (!piece.trimmed().isEmpty()) words.append(piece);
    return words;
}

}  // namespace veltra::library
