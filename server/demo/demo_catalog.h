// The fixed lists the demo data draws from: names, positions with their salary ranges, cost
// centres, payroll concepts (Colombian style), prototypes, countries and the political division.
// Constant data; thread-safe.
#pragma once

#include <QList>
#include <QString>

namespace veltra::demo {

// Concept codes the generator writes.
namespace conc {
constexpr int Sueldo = 1, Transporte = 2, AjusteSueldo = 3, ExtrasDiurnas = 10, ExtrasNocturnas = 11,
              RecargoNocturno = 12, Comisiones = 13, Vacaciones = 20, VacacionesDinero = 21, Prima = 30,
              PrimaNavidad = 31, AnticipoPrima = 32, PrimaAntiguedad = 33, Bonificacion = 35, Cesantias = 40,
              InteresesCesantias = 41, AnticipoCesantias = 42, Indemnizacion = 50, Salud = 100, Pension = 101,
              Solidaridad = 102, Prestamo = 110, Libranza = 111, Retencion = 120;
}

struct Concept {
    int code;
    QString name;
    char kind;                 // 'D' earning, 'R' deduction
    bool salary;               // part of the salary base of health and pension
    QString unit = QString();  // of its quantity, when it counts days or hours
};

struct Position {
    QString code;
    QString name;
    int minSalary, maxSalary;
    int costCentre;
    bool overtime;  // paid overtime and night work
    int weight;     // how often it is drawn
};

struct Named {
    int code;
    QString name;
};

struct Prototype {
    int code;
    QString name;
    QList<int> excluded;
};

struct Division {
    int pais, dpto, mpio, loca;
    QString name;
};

struct Country {
    int code;
    QString name, abbreviation;
    int dialing, currency;
};

struct Catalog {
    static const QList<QString>& maleNames();
    static const QList<QString>& femaleNames();
    static const QList<QString>& surnames();
    static const QList<Position>& positions();  // the first one is the company's manager
    static const QList<Named>& costCentres();
    static const QList<Concept>& concepts();
    static const Concept& conceptOf(int code);
    static const QList<Prototype>& prototypes();
    static const QList<Country>& countries();
    static const QList<Division>& divisions();
};

// Payroll constants of the demo (pesos).
constexpr int kMinimumWage = 1423500;
constexpr int kTransportAllowance = 200000;

}  // namespace veltra::demo
