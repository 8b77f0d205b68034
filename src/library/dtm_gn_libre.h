// TDtmGnLibre: the shared data module that every process module carries. Its toolkit of payroll
// arithmetic (calendar and commercial 360-day dates, times and elapsed-time texts, rounding rules,
// number and text formatting, the installation's Textos.ini) comes first; the process log, flags,
// sequence numbers and query helpers join it as further groups of members, each group in its own
// dtm_gn_libre_<group>.cpp file.
// Threading: the toolkit keeps no state except the process-wide stopwatch table, so its static
// members may be called from any thread. The stopwatches are written only from the main thread
// (workers may read them); an instance belongs to the thread that created it.
#pragma once

#include "platform/datetime.h"
#include "platform/variant.h"

#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>

namespace veltra::library {

using dt::TDateTime;

// Rounding mode of RedondearValor.
enum TTipoRedondeo { trNormal, trPorArriba, trPorAbajo };

// (left bound, right bound), the result of IntersecRangNum.
using TArrayVar = std::array<Variant, 2>;
// The words of SepararPalabras.
using TArrayPalabras = QStringList;

class TDtmGnLibre : public QObject {
    Q_OBJECT

public:
    // Number of stopwatch slots; slots are numbered from 1.
    static constexpr int kCronometros = 5;
    // The installation's texts file, a path of the suite's install folder.
    static const QString kArchivoTextos;

    explicit TDtmGnLibre(QObject* parent = nullptr);
    ~TDtmGnLibre() override;
    TDtmGnLibre(const TDtmGnLibre&) = delete;
    TDtmGnLibre& operator=(const TDtmGnLibre&) = delete;

    // ---- Calendar (dtm_gn_libre_calendar.cpp) ---------------------------------------------------
    // Decoding and encoding raise veltra::Error with the platform's conversion messages.
    static quint16 Year(TDateTime pTDFecha);
    static quint16 Month(TDateTime pTDFecha);
    static quint16 Day(TDateTime pTDFecha);
    static TDateTime EneroPrimero(TDateTime pDTFecha);
    static TDateTime DiciembreUltimo(TDateTime pDTFecha);
    static TDateTime PrimerDiaDelMes(TDateTime pDTFecha);
    static TDateTime UltimoDiaDelMes(TDateTime pDTFecha);
    // Every fourth year, with no century rule (1900 and 2100 answer true).
    static bool EsBisiesto(quint16 pWoAno);
    // Months outside 1..12 roll into neighbouring years; days past a short month's end are pulled
    // back to it. A day of 0 or above 31 raises the date conversion error.
    static TDateTime EncodeDateC(qint16 pSmAno, qint16 pSmMes, qint16 pSmDia);
    // Units A/Y years, M months, D days, S weeks (either case); anything else raises
    // "Unidad de Tiempo inválida para la función SumaAFecha".
    static TDateTime SumaAFecha(qint16 pSmCantidad, QChar pChUnidad, TDateTime pTDFecha, bool pBoAjusteUnDia);
    // As SumaAFecha; on calendar 'C' days also step over the 31sts they cross.
    static TDateTime SumaAFechaComerc(qint16 pSmCantidad, QChar pChUnidad, TDateTime pTDFecha, bool pBoAjusteUnDia,
                                      QChar pChTipoCalen);
    // Days from start to end, both included, on calendar "A" (actual) or "C" (30-day months); 0 for
    // any other calendar. The count is 16-bit, as stored.
    static qint16 DiasEntre(TDateTime pDTFechaIni, TDateTime pDTFechaFin, const QString& pStTipoDeCalentario);
    // The consolidation variant: signed actual spans and a start on February's last day kept.
    static qint16 DiasEntreConsol(TDateTime pDTFechaIni, TDateTime pDTFechaFin, const QString& pStTipoDeCalentario);
    // A month's last day becomes the 30th (February's too).
    static void ValidarLimFecCalCom(quint16& pWoYear, quint16& pWoMonth, quint16& pWoDay);
    // Only a 31st becomes the 30th.
    static void ValidarLimFecCalComInic(quint16& pWoYear, quint16& pWoMonth, quint16& pWoDay);
    // "ENERO".."DICIEMBRE" for pChTipo 'C', "ENE".."DIC" otherwise; empty outside 1..12.
    static QString NombreMes(qint16 pSmMes, QChar pChTipo);
    // The picture is lower-cased first, so "DD/MM/YYYY" reads as "dd/mm/yyyy".
    static QString FormatearFecha(TDateTime pTDFecha, const QString& pStFormato);
    // True when the variant converts to a date; only conversion errors answer false.
    static bool EsFecha(const Variant& pVrFecha);

    // ---- Times and stopwatches (dtm_gn_libre_time.cpp, dtm_gn_libre_stopwatch.cpp) --------------
    // Units H, M, S, L (either case); another unit leaves the time as it is. A result of 24 hours
    // or more raises the time conversion error.
    static TDateTime SumaATiempo(qint16 pSmCantidad, QChar pChUnidad, TDateTime pTDTiempo);
    // "1D:2H:3M:4S." style text of the span, truncated to the second.
    static QString TimeEllapsed(TDateTime pDtHorInic, TDateTime pDtHorFina);
    // Slots 1..kCronometros; another slot raises. Main thread only.
    static TDateTime IniciarCronometro(int pByCronometro);
    // Days since the slot was started (since the zero date when it never was).
    static TDateTime GetTiempoCronometro(int pByCronometro);
    // Action 'I' starts, 'R' reads (upper case only); another raises
    // "Accion inválida para la función Cronometro".
    static TDateTime Cronometro(int pByCronometro, QChar pChAccion);

    // ---- Rounding (dtm_gn_libre_utilities.cpp) ---------------------------------------------------
    // To a power of ten, half up; negative numbers are cut toward zero.
    static double RedondearFloat(double pExNumero, qint16 pSmPotenciaDiez);
    // To a multiple of pNumeroDeRedondeo; negative values come back as they are.
    static double RedondearValor(double pNumeroARedondear, qint32 pNumeroDeRedondeo, TTipoRedondeo pTipoRedondeo);
    // Two decimals, raised when the third and fourth decimals round to 5 or more.
    static double RedondearVenez(double pExNumero);

    // ---- Number and text formatting (dtm_gn_libre_utilities.cpp) ---------------------------------
    // Pictures and separators are the format settings in force (fmt::settings()).
    // Formats with the picture and reads the text back; raises when it is not a number.
    static double FormatearFloat(const QString& pStFormato, double pExNumero);
    static QString FormatFloatDef(const QString& Format, const Variant& Value, double Default);
    // The general float text with a point as decimal separator whatever the settings.
    static QString FStFormatearFlotante(double PExValFlot);
    // Whole part, separator, pSmDecimales decimal digits ("1234,50"); a zero fraction is "0".
    static QString FormatearNumero(double pExNumero, const QString& pStSeparador, qint16 pSmDecimales);
    static bool EsNumero(const Variant& pVrNumero);
    // The common part of two ranges, or (Null, Null) when they do not meet.
    static TArrayVar IntersecRangNum(const Variant& pVrRango1Izq, const Variant& pVrRango1Der,
                                     const Variant& pVrRango2Izq, const Variant& pVrRango2Der);
    // Cuts ('D' keeps the left, 'I' the right) or pads ('D' on the left, 'I' on the right) the text
    // to pSmLongitud characters; another mode character gives an empty text.
    static QString CorregirLongitud(qint16 pSmLongitud, const QString& pStCadena, QChar pChTruncamiento,
                                    QChar pChRelleno, QChar pChJustificacion);
    // The pieces between blanks, blank pieces skipped.
    static TArrayPalabras SepararPalabras(const QString& pStFrase);

    // ---- Installation settings (dtm_gn_libre_settings.cpp) ---------------------------------------
    // The date in the picture of [FormatoFechaServidor] Formato; raises
    // "No se ha configurado un formato para fecha de servidor" when none is set.
    static QString FechaServidor(TDateTime pDTFecha);
    // [VERSION] MSSQL, 65 when missing or not a number.
    static qint16 VersionMSSQL();

    // ---- The module's other groups (process log, flags and sequences, query helpers) follow,
    // each with its members here and its code in its own dtm_gn_libre_<group>.cpp. ----------------

private:
    // The stopwatch table: start times of slots 1..kCronometros at index slot - 1, one table for
    // the whole process, all zero at start. Atomic so that a worker reading a slot never races
    // the main thread's write; no lock is needed.
    static std::array<std::atomic<TDateTime>, kCronometros> lArCronometros;
};

}  // namespace veltra::library
