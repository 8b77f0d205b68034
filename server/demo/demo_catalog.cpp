/*
 * Supplies the demo generator with constant lists, each built once in a function-local static on
 * its first call and handed out by const reference, so references stay valid until the program
 * ends. The lists lean on each other by number: a position names a cost centre, a prototype names
 * concepts, and a division belongs to a country code. Apart from conceptOf, which throws for a
 * code it cannot find, nothing here checks those links, so an edit to one list has to keep the
 * others in step.
 */
#include "server/demo/demo_catalog.h"

#include "platform/error.h"

namespace veltra::demo {

// Each entry is a single word because the generator takes the text before the first space as the
// mailbox name. Accents are fine there: asciiFold turns "Óscar" into "oscar". Changing the list
// can change the people that a given seed produces.
const QList<QString>& Catalog::maleNames() {
    static const QList<QString> v{
        "Juan",    "Carlos", "Andrés", "Luis",   "Jorge",     "José",   "Miguel", "Santiago", "Alejandro",
        "Diego",   "Felipe", "Camilo", "Julián", "Sebastián", "Óscar",  "Hernán", "Fabián",   "Mauricio",
        "Nicolás", "Iván",   "Édgar",  "Germán", "Ramón",     "Álvaro", "David",  "Esteban"};
    return v;
}

const QList<QString>& Catalog::femaleNames() {
    static const QList<QString> v{"María",   "Ana",   "Laura",   "Carolina", "Diana",  "Paula",   "Natalia",
                                  "Sandra",  "Luz",   "Claudia", "Ángela",   "Mónica", "Juliana", "Valentina",
                                  "Daniela", "Lucía", "Marcela", "Patricia", "Gloria", "Sofía",   "Adriana",
                                  "Beatriz", "Inés",  "Yolanda", "Catalina", "Ximena"};
    return v;
}

// Two entries are drawn independently for each employee, so both surnames may be the same. Only
// the first goes into the mailbox, where "Muñoz" becomes "munoz".
const QList<QString>& Catalog::surnames() {
    static const QList<QString> v{
        "Rodríguez", "Gómez",     "González", "Martínez", "García",   "López",   "Hernández", "Sánchez",
        "Ramírez",   "Pérez",     "Díaz",     "Muñoz",    "Rojas",    "Moreno",  "Jiménez",   "Vargas",
        "Castro",    "Gutiérrez", "Ospina",   "Restrepo", "Cárdenas", "Peña",    "Quintero",  "Zapata",
        "Londoño",   "Mejía",     "Suárez",   "Ortiz",    "Álvarez",  "Beltrán", "Ibáñez",    "Salazar",
        "Toro",      "Cañas",     "Arango",   "Valencia", "Patiño",   "Acuña"};
    return v;
}

// The order matters: contracts keep an index into this list, and index 0 is given to the first
// employee of each company. The manager's weight of 0 keeps him out of the random draw. The other
// weights add up to 98, so an operario, with weight 30, comes up in about 31 of 100 draws. The
// cost centre must be one of the codes in costCentres().
const QList<Position>& Catalog::positions() {
    static const QList<Position> v{
        {"GERGEN", "Gerente General", 18000000, 25000000, 1, false, 0},
        {"JEFRHH", "Jefe de Recursos Humanos", 6500000, 9000000, 1, false, 2},
        {"CONTAD", "Contador", 5000000, 7500000, 2, false, 3},
        {"ANANOM", "Analista de Nómina", 2800000, 3800000, 1, false, 4},
        {"AUXCON", "Auxiliar Contable", 1600000, 2200000, 2, false, 8},
        {"ASIADM", "Asistente Administrativo", 1700000, 2400000, 1, false, 8},
        {"VENDED", "Vendedor", 1500000, 2600000, 4, false, 14},
        {"SUPPRO", "Supervisor de Producción", 3200000, 4500000, 3, true, 5},
        {"OPEPRO", "Operario de Producción", kMinimumWage, 1900000, 3, true, 30},
        {"TECMAN", "Técnico de Mantenimiento", 2000000, 3000000, 5, true, 8},
        {"CONDUC", "Conductor", 1600000, 2100000, 6, true, 8},
        {"ALMACE", "Almacenista", 1500000, 2000000, 6, true, 8},
    };
    return v;
}

// These codes are copied into every company and reused in the contract rows, which also derive a
// level number from them as 100 plus the code.
const QList<Named>& Catalog::costCentres() {
    static const QList<Named> v{{1, "Administración"}, {2, "Contabilidad y Finanzas"}, {3, "Producción"},
                                {4, "Comercial"},      {5, "Mantenimiento"},           {6, "Logística"}};
    return v;
}

// Every constant in conc has its row here, and a new one needs a row too, because writeMovements
// looks up the kind of each movement through conceptOf. Rows that leave out the unit get an empty
// string, which the generator stores as NULL.
const QList<Concept>& Catalog::concepts() {
    static const QList<Concept> v{
        {conc::Sueldo, "Sueldo Básico", 'D', true, "Días"},
        {conc::Transporte, "Auxilio de Transporte", 'D', false},
        {conc::AjusteSueldo, "Ajuste de Sueldo", 'D', true},
        {conc::ExtrasDiurnas, "Horas Extras Diurnas", 'D', true, "Horas"},
        {conc::ExtrasNocturnas, "Horas Extras Nocturnas", 'D', true, "Horas"},
        {conc::RecargoNocturno, "Recargo Nocturno", 'D', true, "Horas"},
        {conc::Comisiones, "Comisiones", 'D', true},
        {conc::Vacaciones, "Vacaciones Disfrutadas", 'D', true, "Días"},
        {conc::VacacionesDinero, "Vacaciones Compensadas en Dinero", 'D', false, "Días"},
        {conc::Prima, "Prima de Servicios", 'D', false, "Días"},
        {conc::PrimaNavidad, "Prima Extralegal de Navidad", 'D', false},
        {conc::AnticipoPrima, "Anticipo Prima de Servicios", 'D', false},
        {conc::PrimaAntiguedad, "Prima Extralegal de Antigüedad", 'D', false},
        {conc::Bonificacion, "Bonificación por Resultados", 'D', false},
        {conc::Cesantias, "Cesantías", 'D', false, "Días"},
        {conc::InteresesCesantias, "Intereses sobre Cesantías", 'D', false, "Días"},
        {conc::AnticipoCesantias, "Anticipo de Cesantías", 'D', false},
        {conc::Indemnizacion, "Indemnización por Despido", 'D', false},
        {conc::Salud, "Aporte Salud", 'R', false},
        {conc::Pension, "Aporte Pensión", 'R', false},
        {conc::Solidaridad, "Fondo de Solidaridad Pensional", 'R', false},
        {conc::Prestamo, "Préstamo Empresa", 'R', false},
        {conc::Libranza, "Libranza", 'R', false},
        {conc::Retencion, "Retención en la Fuente", 'R', false},
    };
    return v;
}

// Linear search, cheap enough for a list this short. The result refers to the static list, so
// callers may keep it.
const Concept& Catalog::conceptOf(int code) {
    for (const Concept& c : concepts())
        if (c.code == code) return c;
    // Thrown while payroll rows are being written, this ends the generation before its commit.
    throw Error(QStringLiteral("Concepto de nómina desconocido: %1").arg(code));
}

// Each entry becomes one header row per company plus one row per excluded concept. Prototype 2,
// for example, gives one header and two exclusions.
const QList<Prototype>& Catalog::prototypes() {
    static const QList<Prototype> v{
        {1, "Excluye aportes de ley", {conc::Salud, conc::Pension, conc::Solidaridad}},
        {2, "Excluye préstamos y libranzas", {conc::Prestamo, conc::Libranza}},
        {3,
         "Excluye horas extras y recargos",
         {conc::ExtrasDiurnas, conc::ExtrasNocturnas, conc::RecargoNocturno}},
        {4, "Excluye retención en la fuente", {conc::Retencion}},
        {5,
         "Solo pagos salariales",
         {conc::Transporte, conc::Bonificacion, conc::PrimaNavidad, conc::PrimaAntiguedad, conc::Salud,
          conc::Pension, conc::Solidaridad, conc::Prestamo, conc::Libranza, conc::Retencion}},
    };
    return v;
}

// The last number is a currency code and need not equal the country code: Ecuador is 218 but
// carries 840, the same currency as the United States.
const QList<Country>& Catalog::countries() {
    static const QList<Country> v{
        {170, "COLOMBIA", "COL", 57, 170},      {862, "VENEZUELA", "VEN", 58, 928},
        {218, "ECUADOR", "ECU", 593, 840},      {604, "PERÚ", "PER", 51, 604},
        {591, "PANAMÁ", "PAN", 507, 590},       {724, "ESPAÑA", "ESP", 34, 978},
        {840, "ESTADOS UNIDOS", "USA", 1, 840}, {484, "MÉXICO", "MEX", 52, 484},
    };
    return v;
}

// Zeros mark the level of a row: 170, 5, 0, 0 is a department, 170, 5, 88, 0 a municipality in it,
// and 170, 11, 1, 2 a locality of a municipality. The cities that the demo companies use must
// appear here as municipalities.
const QList<Division>& Catalog::divisions() {
    static const QList<Division> v{
        {170, 5, 0, 0, "ANTIOQUIA"},        {170, 5, 1, 0, "MEDELLÍN"},
        {170, 5, 88, 0, "BELLO"},           {170, 5, 266, 0, "ENVIGADO"},
        {170, 5, 360, 0, "ITAGÜÍ"},         {170, 8, 0, 0, "ATLÁNTICO"},
        {170, 8, 1, 0, "BARRANQUILLA"},     {170, 8, 758, 0, "SOLEDAD"},
        {170, 11, 0, 0, "BOGOTÁ, D.C."},    {170, 11, 1, 0, "BOGOTÁ, D.C."},
        {170, 11, 1, 1, "USAQUÉN"},         {170, 11, 1, 2, "CHAPINERO"},
        {170, 11, 1, 3, "SANTA FE"},        {170, 11, 1, 8, "KENNEDY"},
        {170, 11, 1, 10, "ENGATIVÁ"},       {170, 11, 1, 11, "SUBA"},
        {170, 13, 0, 0, "BOLÍVAR"},         {170, 13, 1, 0, "CARTAGENA DE INDIAS"},
        {170, 68, 0, 0, "SANTANDER"},       {170, 68, 1, 0, "BUCARAMANGA"},
        {170, 76, 0, 0, "VALLE DEL CAUCA"}, {170, 76, 1, 0, "CALI"},
        {170, 76, 520, 0, "PALMIRA"},
    };
    return v;
}

}  // namespace veltra::demo
