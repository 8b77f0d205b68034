/*
 * Fills an empty database with invented companies, users, employees, contracts and twelve months
 * of payroll. DemoData::generate checks the options and runs one Generator in a single
 * transaction, committed only when everything is written. insertStaff must run before
 * insertPayroll, because it fills contracts_, which the payroll code then walks month by month.
 * Movements enter a vector through put() and leave it through writeMovements into a BatchInsert.
 * Staff and payroll draw from one seeded sequence, so an added, removed or reordered draw changes
 * the data that follows it.
 */
#include "server/demo/demo_data.h"

#include "platform/error.h"
#include "server/auth/password_hash.h"
#include "server/auth/secret_box.h"
#include "server/demo/batch_insert.h"
#include "server/demo/demo_catalog.h"
#include "server/demo/demo_dictionary.h"
#include "server/demo/demo_random.h"
#include "server/schema/statistics.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <memory>
#include <vector>

namespace veltra::demo {

namespace {

const QString kActUsua = QStringLiteral("VELTRA");
const QString kAdded = QStringLiteral("A");
const QString kPayrollTypes = QStringLiteral("NVDACXEP");
// The payroll types every company has in every month (normal payroll always, final settlements
// only when a contract ends).
const QString kMonthlyTypes = QStringLiteral("VACXEP");

struct CompanyDef {
    int code;
    QString initials, name, domain;
    double nit;
    bool fortnightly;               // else monthly payroll
    QList<QPair<int, int>> cities;  // (department, municipality) of Colombia
};

// The two companies of every demo database; --companies adds numbered ones after them.
const QList<CompanyDef>& baseCompanies() {
    // The codes must stay 1 and 2 in this order: companies are later looked up by code minus one,
    // and code 1 gets special treatment in several places.
    static const QList<CompanyDef> v{
        {1,
         "INDANDINAS",
         "Industrias Andinas S.A.S.",
         "andinas.example",
         900123456,
         true,
         {{11, 1}, {5, 1}, {5, 266}}},
        {2,
         "COMCARIBE",
         "Comercializadora del Caribe Ltda.",
         "caribe.example",
         800987654,
         false,
         {{8, 1}, {8, 758}, {13, 1}}},
    };
    return v;
}

// A count of 1 keeps only the first base company, and 2 keeps both. From 3 on they are built from
// a pattern: code 3 takes (3 + 1) % 2 = 0, the first company, as its model and gets the nit
// 901003333. Codes run from 1 without gaps, so a company's index is its code minus one.
QList<CompanyDef> companiesOf(int count) {
    QList<CompanyDef> v = baseCompanies().mid(0, count);
    for (int code = 3; code <= count; ++code) {
        // odd ones pay fortnightly in the cities of the first, even ones monthly in the second's
        const CompanyDef& like = baseCompanies().at((code + 1) % 2);
        v.append({code, QStringLiteral("EMPRESA%1").arg(code),
                  QStringLiteral("Empresa de Demostración %1 S.A.S.").arg(code),
                  QStringLiteral("empresa%1.example").arg(code), 901000000.0 + code * 1111, like.fortnightly,
                  like.cities});
    }
    return v;
}

struct UserDef {
    QString code, name, type;
    QString first, others;  // the nine permission letters in company 1 and in every other one
};

const QList<UserDef>& users() {
    static const QList<UserDef> v{
        {"SUPERVIS", "Supervisor del Sistema", "D", "SSSSSSSSS", "SSSSSSSSS"},
        {"NOMINA", "Analista de Nómina", "C", "SSNSSNNNN", "NNNSSNNNN"},
        {"AUDITOR", "Auditor Interno", "A", "NNNSSNNNN", "NNNSSNNNN"},
    };
    return v;
}

// A contract as insertStaff writes it and as the payroll rules read it. The salary is in pesos per
// month, divided by 30 for a day and by 240 for an hour. loan and libranza are monthly
// instalments, 0 when there is none.
struct Contract {
    int empr = 0;
    double empl = 0;
    QString nro;
    QDate ingr, reti;  // reti null while active
    int position = 0;
    int salary = 0;
    bool transport = false, integral = false;
    int loan = 0, libranza = 0;
    int ccos = 0;

    // Both ends count: the contract is active on its first and on its last day.
    bool activeOn(const QDate& d) const { return d >= ingr && (reti.isNull() || d <= reti); }
    // The far date lets an open contract go through the same comparisons and std::min calls as an
    // ended one.
    QDate last() const { return reti.isNull() ? QDate(9999, 12, 31) : reti; }
};

// One payroll line before it is numbered and written: fec is the date it is booked on, ini and fin
// the period it covers, can the quantity and val the amount in pesos.
struct Movement {
    QDate fec;
    QChar tip;
    int conc;
    double can, val;
    QDate ini, fin;
};

double pesos(double v) {
    return std::round(v);
}

// Form D splits an accented letter into its base letter and a combining mark; the mark lies above
// 127 and is dropped, so "Muñoz" becomes "munoz". Spaces, digits and hyphens go too, which leaves
// text fit for a mailbox name.
QString asciiFold(const QString& s) {
    QString out;
    for (QChar c : s.normalized(QString::NormalizationForm_D))
        if (c.unicode() < 128 && c.isLetter()) out += c.toLower();
    return out;
}

class Generator {
  public:
    // Keeps references to the connection and the options, so both must outlive the generator. The
    // audit stamp is 06:00 of the options' day, not the clock, so it does not vary between runs
    // with the same options.
    Generator(db::Connection& c, const DemoOptions& o)
        : c_(c),
          o_(o),
          rng_(o.seed),
          stamp_(dateTime(o.today.startOfDay().addSecs(6 * 3600))),
          companies_(companiesOf(o.companies)) {
        // Twelve first-of-month dates, oldest first: with a today in March they run from April of
        // the year before to March. Code below relies on months_.last() and index 11 being the
        // current month.
        const QDate current(o.today.year(), o.today.month(), 1);
        for (int m = 0; m < 12; ++m) months_.append(current.addMonths(m - 11));
    }

    DemoSummary run() {
        DemoSummary s;
        insertReference();
        insertDemoLanguages(c_, audit());
        s.users = insertUsers();
        s.companies = int(companies_.size());
        s.prototypes = insertCompanies();
        insertStaff(s);
        insertPayroll(s);
        return s;
    }

  private:
    static QString dateTime(const QDateTime& d) { return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
    // Caches the text by Julian day, because a great many movements share a small number of dates.
    // The midnight time is part of the stored form.
    QString date(const QDate& d) {
        auto it = dates_.constFind(d.toJulianDay());
        if (it != dates_.cend()) return *it;
        return *dates_.insert(d.toJulianDay(),
                              d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
    }
    // The values must keep the order of the three audit columns that table() and the lists written
    // out by hand end with.
    QVariantList audit() const { return {kActUsua, stamp_, kAdded}; }
    static QVariant orNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

    // Adds the audit columns to the list, so each row given to the result must end in audit(); a
    // row without it fails the value count check in BatchInsert::add.
    BatchInsert table(const QString& name, const QString& columns) {
        return BatchInsert(c_, name,
                           columns.split(QLatin1Char(',')) + QStringList{"ACT_USUA", "ACT_HORA", "ACT_ESTA"});
    }

    void insertReference() {
        auto paise = BatchInsert(
            c_, "gn_paise",
            {"cod_pais", "nom_pais", "abr_pais", "ind_pais", "cod_mone", "act_usua", "act_hora", "act_esta"});
        for (const Country& p : Catalog::countries())
            paise.add(QVariantList{p.code, p.name, p.abbreviation, p.dialing, p.currency} + audit());
        // The destructor of BatchInsert sends nothing, so rows still waiting would be lost if it
        // went out of scope before this call.
        paise.flush();
        auto divip = BatchInsert(
            c_, "gn_divip",
            {"cod_pais", "cod_dpto", "cod_mpio", "cod_loca", "nom_mpio", "act_usua", "act_hora", "act_esta"});
        for (const Division& d : Catalog::divisions())
            divip.add(QVariantList{d.pais, d.dpto, d.mpio, d.loca, d.name} + audit());
        divip.flush();
        auto flags = table("GN_DDIGI", "COD_PROG,COD_VARI,DES_VARI,VAL_VARI");
        flags.add(
            QVariantList{"VNmVadar", "DEBUG_SQL", "Registra las sentencias del proceso en el log", "N"} +
            audit());
        flags.add(QVariantList{"VNmVadar", "TRAZA_HILOS", "Traza de los hilos de ejecución", "N"} + audit());
        flags.add(
            QVariantList{"VNmVadar", "PDF_SIN_LOGO", "Desprendibles sin el logotipo de la empresa", "N"} +
            audit());
        flags.flush();
    }

    QStringList insertUsers() {
        // The one demo password is stored in two ways: protected with the server key as the
        // mailbox password, and hashed for the login in SV_CLAVE.
        const auth::SecretBox box(o_.serverKey);
        auto usuar = table("GN_USUAR", "COD_USUA,NOM_USUA,USU_MBOX,PAS_MBOX,COD_LANG,IND_ACTI");
        auto clave = table("SV_CLAVE", "COD_USUA,HAS_CLAV,CAM_CLAV");
        auto usemp = table("SV_USEMP", "COD_USUA,COD_EMPR,TIP_USUA,TXT_PERM");
        QStringList codes;
        for (const UserDef& u : users()) {
            const QString mailbox = u.code.toLower() + QStringLiteral("@") + companies_.first().domain;
            usuar.add(QVariantList{u.code, u.name, mailbox, box.protectMailPassword(o_.password), 1, "S"} +
                      audit());
            clave.add(QVariantList{u.code, auth::PasswordHash::hash(o_.password), "N"} + audit());
            // One row per user and company, so three users and two companies make six; the
            // permissions in company 1 differ from those in the rest.
            for (const CompanyDef& e : companies_)
                usemp.add(QVariantList{u.code, e.code, u.type, e.code == 1 ? u.first : u.others} + audit());
            codes << u.code;
        }
        usuar.flush();
        clave.flush();
        usemp.flush();
        return codes;
    }

    // Returns the prototypes added over all companies, so the same catalogue list counts once for
    // each of them.
    int insertCompanies() {
        auto empre = table("GN_EMPRE",
                           "COD_EMPR,INI_EMPR,NOM_EMPR,NIT_EMPR,PAI_EMPR,COD_LANG,EMP_DEFA,SER_CORR,PUE_RTOC,"
                           "USA_ESSL,USA_EXCH,USA_ETLS,USA_GMAI,VER_TLSS");
        auto ccost = table("GN_CCOST", "COD_EMPR,COD_CCOS,NOM_CCOS");
        auto cargo = table("BI_CARGO", "COD_EMPR,COD_CARG,NOM_CARG");
        auto conce = table("NM_CONCE", "COD_EMPR,COD_CONC,NOM_CONC,TIP_CONC,IND_SALA,UNI_CONC");
        auto tprot = table("NM_TPROT", "COD_EMPR,COD_PROT,NOM_PROT");
        auto proto = table("NM_PROTO", "COD_EMPR,COD_PROT,COD_CONC");
        auto confi = table("PE_CONFI", "COD_EMPR,COD_PROE");
        auto conse = table("GN_CONSE", "COD_EMPR,COD_CONS,NOM_CONS,PER_CONS,NUM_CONS");
        auto docum = table("GN_DOCUM", "COD_EMPR,COD_DOCU,NOM_DOCU,CON_LINE,COD_CONS");
        auto perco = table("GN_PERCO", "COD_EMPR,COD_CONS,ANO_PERI,MES_PERI,NUM_CONS,MAX_CONS");
        int prototypes = 0;
        for (const CompanyDef& e : companies_) {
            const bool main = e.code == 1;
            // the company whose mail settings the alert mails use: a local test SMTP port
            // the second company works in English
            empre.add(QVariantList{e.code, e.initials, e.name, e.nit, 170, e.code == 2 ? kEnglish : kSpanish,
                                   main ? "S" : "N", "127.0.0.1", 2525, "N", "N", "N", "N", 2} +
                      audit());
            for (const Named& cc : Catalog::costCentres())
                ccost.add(QVariantList{e.code, cc.code, cc.name} + audit());
            for (const Position& p : Catalog::positions())
                cargo.add(QVariantList{e.code, p.code, p.name} + audit());
            for (const Concept& k : Catalog::concepts())
                conce.add(QVariantList{e.code, k.code, k.name, QString(QChar(k.kind)), k.salary ? "S" : "N",
                                       k.unit.isEmpty() ? QVariant() : QVariant(k.unit)} +
                          audit());
            for (const Prototype& p : Catalog::prototypes()) {
                tprot.add(QVariantList{e.code, p.code, p.name} + audit());
                for (int k : p.excluded) proto.add(QVariantList{e.code, p.code, k} + audit());
                ++prototypes;
            }
            confi.add(QVariantList{e.code, main ? 2 : 1} + audit());
            // The period letter goes with the GN_PERCO rows below: "M" gets a row for each of the
            // twelve months, "A" one row for the current year with month 0, and "P" none.
            conse.add(QVariantList{e.code, 1, "Desprendibles de pago", main ? "M" : "P", 0} + audit());
            conse.add(QVariantList{e.code, 2, "Certificados laborales", "A", 0} + audit());
            // The last value of each document row is the consecutive it uses, 1 or 2 from the two
            // rows just above.
            docum.add(QVariantList{e.code, 1, "Desprendible de Pago", "S", 1} + audit());
            docum.add(QVariantList{e.code, 2, "Certificado Laboral", "S", 2} + audit());
            perco.add(QVariantList{e.code, 2, o_.today.year(), 0, 0, 99999} + audit());
            if (main)
                for (const QDate& m : months_)
                    perco.add(QVariantList{e.code, 1, m.year(), m.month(), 0, 99999} + audit());
        }
        // The ten tables are filled side by side, so a batch that filled up has already been sent
        // from add(); this sends what remains of each.
        for (BatchInsert* b :
             {&empre, &ccost, &cargo, &conce, &tprot, &proto, &confi, &conse, &docum, &perco})
            b->flush();
        return prototypes;
    }

    // Weighted draw: r falls in the total of the weights, and each weight is taken off until r
    // turns negative. With weights 1, 3 and 2, an r of 0 picks the first position, 1 to 3 the
    // second, 4 and 5 the third. A draw below the total returns inside the loop, so the last
    // return is only a fallback.
    int drawPosition() {
        int total = 0;
        for (const Position& p : Catalog::positions()) total += p.weight;
        int r = int(rng_.between(0, total - 1));
        for (int i = 0; i < Catalog::positions().size(); ++i) {
            r -= Catalog::positions().at(i).weight;
            if (r < 0) return i;
        }
        return int(Catalog::positions().size()) - 1;
    }

    Contract newContract(int empr, double empl, int seq, int position, const QDate& ingr) {
        const Position& p = Catalog::positions().at(position);
        Contract k;
        k.empr = empr;
        k.empl = empl;
        // Company 2 and sequence 37 give 200037. Numbers stay unique while a company has fewer
        // than 100000 contracts, and insertStaff takes the last five digits as the sequence.
        k.nro = QString::number(empr * 100000 + seq);
        k.ingr = ingr;
        k.position = position;
        // Drawn in thousands, so salaries are round thousands.
        k.salary = int(rng_.between(p.minSalary / 1000, p.maxSalary / 1000)) * 1000;
        // The limits are 18505500 pesos for an integral salary and 2847000 for the transport
        // allowance, both included. Any later change of the salary must set these two flags again.
        k.integral = k.salary >= 13 * kMinimumWage;
        k.transport = k.salary <= 2 * kMinimumWage;
        // chance() is asked first and the amount is drawn only when it says yes, so contracts use
        // up different numbers of draws.
        k.loan = rng_.chance(0.15) ? int(rng_.between(5, 40)) * 10000 : 0;
        k.libranza = rng_.chance(0.08) ? int(rng_.between(10, 60)) * 5000 : 0;
        k.ccos = p.costCentre;
        return k;
    }

    void insertStaff(DemoSummary& s) {
        auto emple = table("BI_EMPLE",
                           "COD_EMPR,COD_EMPL,NOM_EMPL,APE_EMPL,REL_EMPL,SEX_EMPL,FEC_NACI,MAI_EMPL,COD_PAIS,"
                           "COD_DPTO,COD_MPIO");
        auto contr = table("NM_CONTR",
                           "COD_EMPR,COD_EMPL,NRO_CONT,IND_ACTI,COD_TNOM,COD_CCOS,COD_CENP,COD_GPRO,SUE_BASI,"
                           "CON_FIJ1,CON_FIJ2,CON_FIJ3,COD_INTE,COD_CARG,RMT_NIVE,COD_NIV1,COD_NIV2,COD_NIV3,"
                           "COD_NIV4,COD_NIV5,COD_NIV6,COD_NIV7,TIP_SALA,FEC_INGR,FEC_RETI");
        // Declared outside the company loop, so an identity number is unique over the whole
        // database and not only within its company.
        QSet<qint64> ids;
        QHash<QString, int> mailboxes;
        // 60 % in the first company, the rest evenly over the others
        const int others = int(companies_.size()) - 1;
        // Adding 5 before dividing by 10 rounds to the nearest: 7 employees give 47 / 10 = 4, and
        // 8 give 53 / 10 = 5. A single company takes everybody, which also keeps the division by
        // others below from running with zero.
        const int first = others == 0 ? o_.employees : (o_.employees * 6 + 5) / 10;
        const QDate windowStart = months_.first();
        for (const CompanyDef& e : companies_) {
            const int rest = o_.employees - first;
            // The remainder goes one by one to the companies from code 2 on. With 10 people for 4
            // companies each gets 2, and codes 2 and 3 get one more.
            const int count = e.code == 1 ? first : rest / others + (e.code - 2 < rest % others ? 1 : 0);
            int seq = 0, rehired = 0;
            for (int i = 0; i < count; ++i) {
                qint64 id = 0;
                do {
                    id = rng_.chance(0.4) ? rng_.between(1000000000, 1099999999)
                                          : rng_.between(10000000, 99999999);
                } while (ids.contains(id));
                ids.insert(id);
                const bool female = rng_.chance(0.5);
                QString nom = rng_.pick(female ? Catalog::femaleNames() : Catalog::maleNames());
                if (rng_.chance(0.4)) {
                    const QString second = rng_.pick(female ? Catalog::femaleNames() : Catalog::maleNames());
                    if (second != nom) nom += QLatin1Char(' ') + second;
                }
                const QString ape1 = rng_.pick(Catalog::surnames()), ape2 = rng_.pick(Catalog::surnames());
                QString mailbox = asciiFold(nom.section(' ', 0, 0)) + QLatin1Char('.') + asciiFold(ape1);
                // Counts earlier uses of the same name in the same domain. The first person gets
                // "ana.rojas" and the next "ana.rojas2"; the same name in another domain starts
                // again without a number.
                const int n = mailboxes[mailbox + e.domain]++;
                if (n > 0) mailbox += QString::number(n + 1);
                const auto city = e.cities.at(i % e.cities.size());
                const QDate birth = o_.today.addDays(-rng_.between(19 * 365, 62 * 365));
                emple.add(QVariantList{e.code, double(id), nom, ape1 + QLatin1Char(' ') + ape2,
                                       QStringLiteral("CC ") + QString::number(id), female ? "F" : "M",
                                       date(birth), mailbox + QLatin1Char('@') + e.domain, 170, city.first,
                                       city.second} +
                          audit());
                ++s.employees;

                // The first employee of each company takes position 0, the manager; the others are
                // drawn by weight.
                const int position = i == 0 ? 0 : drawPosition();
                QDate ingr = windowStart.addDays(-rng_.between(30, 15 * 365));
                // One employee in eleven is hired inside the twelve months instead, which gives
                // partial periods. Index 0 to 10 leaves out the current month, and an offset of up
                // to 27 days stays within any month, February included.
                if (i % 11 == 5) ingr = months_.at(int(rng_.between(0, 10))).addDays(rng_.between(0, 27));
                Contract k = newContract(e.code, double(id), ++seq, position, ingr);
                // One employee in eight, at index 3, 11, 19 and so on, has two contracts in a row.
                if (i % 8 == 3) {
                    // a contract that ended and a second one from the next day; the first of them
                    // ends in the current month so that every month's final settlement shows up
                    const QDate month = months_.at(11 - rehired % 12);
                    k.reti = month.addDays(rng_.between(0, month.daysInMonth() - 1));
                    // A hire date moved into the twelve months can fall on or after the chosen
                    // end; the start is then set two years before the end, so that the contract
                    // has a valid span.
                    if (k.reti <= k.ingr) k.ingr = k.reti.addYears(-2);
                    // Counted per company: the first such contract ends in the current month, the
                    // second one month earlier, and the thirteenth in the current month again.
                    // Covering all twelve months takes 92 employees, as the twelfth case is at
                    // index 3 + 8 * 11 = 91.
                    ++rehired;
                    Contract next = newContract(e.code, double(id), ++seq, position, k.reti.addDays(1));
                    // Replaces the salary newContract drew with the old one plus 8 %, rounded to
                    // thousands: 1505000 becomes 1625400 and then 1625000. The two flags are set
                    // again because they still reflect the drawn salary.
                    next.salary = int(std::round(k.salary * 1.08 / 1000.0)) * 1000;
                    next.transport = next.salary <= 2 * kMinimumWage;
                    next.integral = next.salary >= 13 * kMinimumWage;
                    contracts_.push_back(k);
                    contracts_.push_back(next);
                } else {
                    contracts_.push_back(k);
                }
            }
        }
        for (const Contract& k : contracts_) {
            const CompanyDef& e = companies_.at(k.empr - 1);
            // Spreads contracts over the company's cities, counted from 1. With three cities,
            // 10000001 leaves a remainder of 2 and gets 3; fmod is used because the identity
            // number is a double.
            const int cenp = 1 + int(std::fmod(k.empl, double(e.cities.size())));
            const Position& p = Catalog::positions().at(k.position);
            contr.add(QVariantList{k.empr,
                                   k.empl,
                                   k.nro,
                                   k.reti.isNull() ? "A" : "I",
                                   e.fortnightly ? 1 : 2,
                                   k.ccos,
                                   cenp,
                                   1,
                                   double(k.salary),
                                   k.transport ? double(kTransportAllowance) : 0.0,
                                   double(k.loan),
                                   0.0,
                                   QStringLiteral("E%1-%2").arg(k.empr).arg(k.nro.right(5)),
                                   p.code,
                                   100 + k.ccos,
                                   k.empr,
                                   k.ccos,
                                   1 + k.position % 4,
                                   QVariant(),
                                   QVariant(),
                                   QVariant(),
                                   QVariant(),
                                   k.integral ? "I" : "F",
                                   date(k.ingr),
                                   k.reti.isNull() ? QVariant() : QVariant(date(k.reti))} +
                      audit());
            ++s.contracts;
        }
        emple.flush();
        contr.flush();
    }

    // ---- payroll ----

    void put(std::vector<Movement>& out, const QDate& fec, QChar tip, int conc, double can, double val,
             const QDate& ini, const QDate& fin) {
        // Callers pass whatever their formula gives, zero and negative results included, and rely
        // on this line to leave them out. Only the amount is rounded to whole pesos; the quantity
        // keeps its fraction.
        if (val <= 0) return;
        out.push_back({fec, tip, conc, can, pesos(val), ini, fin});
    }

    void contributions(std::vector<Movement>& out, const Contract& k, const QDate& fec, QChar tip,
                       double base, const QDate& ini, const QDate& fin) {
        // An integral salary contributes on 70 % of its amount: 20000000 becomes 14000000, and
        // health and pension take 560000 each.
        if (k.integral) base *= 0.7;
        put(out, fec, tip, conc::Salud, 4, base * 0.04, ini, fin);
        put(out, fec, tip, conc::Pension, 4, base * 0.04, ini, fin);
        // Tests the monthly salary and not the base, so a fortnight's half pay does not fall below
        // the limit of 5694000.
        if (k.salary >= 4 * kMinimumWage) put(out, fec, tip, conc::Solidaridad, 1, base * 0.01, ini, fin);
    }

    void normalPeriod(std::vector<Movement>& out, const Contract& k, const QDate& from, const QDate& to,
                      const QDate& pay, int periodDays, bool lastOfMonth) {
        // The part of the period the contract covers; nothing is written when they do not overlap.
        const QDate a = std::max(from, k.ingr), b = std::min(to, k.last());
        if (a > b) return;
        // A fully covered period counts its nominal days whatever the calendar says, so 16 to 28
        // February is 15 days and a month of 31 is 30. A partial one counts real days, both ends
        // included: hired on the 10th, the first fortnight has 6 days, and a salary of 3000000
        // pays 600000.
        const int days = (a == from && b == to) ? periodDays : std::min(periodDays, int(a.daysTo(b)) + 1);
        const Position& p = Catalog::positions().at(k.position);
        const double salary = k.salary / 30.0 * days;
        put(out, pay, 'N', conc::Sueldo, days, salary, from, to);
        if (k.transport)
            put(out, pay, 'N', conc::Transporte, days, kTransportAllowance / 30.0 * days, from, to);
        // Collects the base for contributions and withholding. The transport allowance is left
        // out, and later amounts are added rounded, just as put() stores them.
        double earned = salary;
        if (p.overtime && rng_.chance(0.3)) {
            const int hours = int(rng_.between(2, 20));
            const bool night = rng_.chance(0.3);
            // A salary of 2400000 makes 10000 an hour, so ten daytime hours pay 125000 and ten at
            // night 175000.
            const double v = k.salary / 240.0 * hours * (night ? 1.75 : 1.25);
            put(out, pay, 'N', night ? conc::ExtrasNocturnas : conc::ExtrasDiurnas, hours, v, from, to);
            earned += pesos(v);
        }
        if (p.overtime && rng_.chance(0.12)) {
            const int hours = int(rng_.between(8, 40));
            const double v = k.salary / 240.0 * hours * 0.35;
            put(out, pay, 'N', conc::RecargoNocturno, hours, v, from, to);
            earned += pesos(v);
        }
        // Tied to the last period of the month, so fortnightly companies pay commissions at most
        // once a month, like monthly ones.
        if (p.code == QLatin1String("VENDED") && lastOfMonth && rng_.chance(0.6)) {
            const double v = k.salary * double(rng_.between(5, 25)) / 100.0;
            put(out, pay, 'N', conc::Comisiones, 1, v, from, to);
            earned += pesos(v);
        }
        contributions(out, k, pay, 'N', earned, from, to);
        // Withholds 8 % of what 75 % of the earnings exceeds four minimum wages, scaled to the
        // days paid. For 10000000 over 30 days that is 7500000 - 5694000 = 1806000, so 144480.
        // Without extras, salaries up to 7592000 give no positive result and put() drops the line.
        if (k.salary > 5 * kMinimumWage)
            put(out, pay, 'N', conc::Retencion, 1, (earned * 0.75 - 4.0 * kMinimumWage * days / 30.0) * 0.08,
                from, to);
        // Instalments follow the days paid, so a full fortnight takes half of the monthly amount.
        if (k.loan > 0) put(out, pay, 'N', conc::Prestamo, 1, k.loan * days / 30.0, from, to);
        if (k.libranza > 0) put(out, pay, 'N', conc::Libranza, 1, k.libranza * days / 30.0, from, to);
    }

    // Days with both ends included, 0 when the range is empty and at most 360. The cap makes a
    // full calendar year exactly 360 / 360 in the formulas that use it.
    static int daysBetween(const QDate& a, const QDate& b) {
        return a > b ? 0 : std::min(360, int(a.daysTo(b)) + 1);
    }

    void vacation(std::vector<Movement>& out, const Contract& k, const QDate& month) {
        // Leave runs from the 5th to the 25th, 21 calendar days for 15 paid ones, and is booked on
        // the 4th, the day before it starts.
        const QDate start = month.addDays(4), end = start.addDays(20);
        const double v = k.salary / 30.0 * 15;
        put(out, month.addDays(3), 'V', conc::Vacaciones, 15, v, start, end);
        contributions(out, k, month.addDays(3), 'V', v, start, end);
    }

    // Final payment on the contract's last day. Accruals start on 1 January, or 1 January or 1
    // July for the Prima, or on the hire date if that is later. With a base of 1800000 and 180
    // days, Cesantias is 900000 and its interest 900000 * 0.12 * 180 / 360 = 54000. Integral
    // contracts skip this block but still get vacation money.
    void settlement(std::vector<Movement>& out, const Contract& k) {
        const QDate d = k.reti;
        const QDate yearStart(d.year(), 1, 1), semester(d.year(), d.month() <= 6 ? 1 : 7, 1);
        const double base = k.salary + (k.transport ? kTransportAllowance : 0);
        const int yearDays = daysBetween(std::max(yearStart, k.ingr), d);
        if (!k.integral) {
            const double cesantias = base * yearDays / 360.0;
            put(out, d, 'D', conc::Cesantias, yearDays, cesantias, yearStart, d);
            put(out, d, 'D', conc::InteresesCesantias, yearDays, cesantias * 0.12 * yearDays / 360.0,
                yearStart, d);
            const int semDays = daysBetween(std::max(semester, k.ingr), d);
            put(out, d, 'D', conc::Prima, semDays, base * semDays / 360.0, semester, d);
        }
        // Dividing by 24 gives 15 vacation days for 360 days worked, so 180 days leave 7.5 to pay.
        put(out, d, 'D', conc::VacacionesDinero, yearDays / 24.0, k.salary / 30.0 * yearDays / 24.0,
            yearStart, d);
        if (rng_.chance(0.3)) {
            const int days = int(rng_.between(20, 60));
            put(out, d, 'D', conc::Indemnizacion, days, k.salary / 30.0 * days, d, d);
        }
        if (k.loan > 0) put(out, d, 'D', conc::Prestamo, 1, k.loan * 3.0, d, d);
    }

    // One fallback movement of a payroll type, for a company month that has none.
    void fallback(std::vector<Movement>& out, const Contract& k, const QDate& month, QChar tip) {
        const QDate end(month.year(), month.month(), month.daysInMonth());
        // Handles just the letters of kMonthlyTypes and makes no random draw, so filling a gap
        // does not shift the data of later contracts.
        switch (tip.toLatin1()) {
            case 'V':
                vacation(out, k, month);
                break;
            case 'A': {
                const double v = k.salary * 0.04;
                put(out, month.addDays(25), 'A', conc::AjusteSueldo, 1, v, month, end);
                contributions(out, k, month.addDays(25), 'A', v, month, end);
                break;
            }
            case 'C':
                put(out, month.addDays(23), 'C', conc::AnticipoCesantias, 1, k.salary * 0.5, month, end);
                break;
            case 'X':
                put(out, month.addDays(26), 'X', conc::PrimaAntiguedad, 1, k.salary * 0.1, month, end);
                break;
            case 'E':
                put(out, month.addDays(26), 'E', conc::Bonificacion, 1, 300000, month, end);
                break;
            case 'P':
                put(out, month.addDays(18), 'P', conc::AnticipoPrima, 1, k.salary * 0.3, month, end);
                break;
        }
    }

    void contractMonth(std::vector<Movement>& out, const Contract& k, const QDate& month) {
        const QDate end(month.year(), month.month(), month.daysInMonth());
        // Returns before any draw, so a contract outside the month leaves the random sequence as
        // it was.
        if (k.ingr > end || k.last() < month) return;
        const CompanyDef& e = companies_.at(k.empr - 1);
        if (e.fortnightly) {
            // First fortnight, 1st to 15th, paid on the 15th; the second runs to the month's end,
            // whatever its length, and is paid on the last day.
            normalPeriod(out, k, month, month.addDays(14), month.addDays(14), 15, false);
            normalPeriod(out, k, month.addDays(15), end, end, 15, true);
        } else {
            normalPeriod(out, k, month, end, end, 30, true);
        }
        const bool wholeMonth = k.activeOn(month) && k.activeOn(end);
        // Whole years at the first of the month. Vacation falls six months after the hiring month:
        // March gives (3 + 5) % 12 + 1 = 9, September, and July gives 1, January.
        const int tenure = k.ingr.daysTo(month) / 365;
        const double base = k.salary + (k.transport ? kTransportAllowance : 0);
        // vacations once a year, in a month of the contract's own
        if (wholeMonth && tenure >= 1 && (k.ingr.month() + 5) % 12 + 1 == month.month())
            vacation(out, k, month);
        // The Prima is paid on 30 June and 20 December, for the half year that starts five months
        // earlier. Someone hired on 1 April has 91 days by the end of June, so a base of 1800000
        // pays 455000.
        if (!k.integral && (month.month() == 6 || month.month() == 12)) {
            const QDate pay = month.month() == 6 ? end : month.addDays(19);
            const QDate semester(month.year(), month.month() - 5, 1);
            const int days = daysBetween(std::max(semester, k.ingr), std::min(end, k.last()));
            // A contract no longer active on the pay date gets nothing here; its share is in
            // settlement().
            if (k.activeOn(pay)) put(out, pay, 'P', conc::Prima, days, base * days / 360.0, semester, end);
        } else if (wholeMonth && rng_.chance(0.02)) {
            put(out, month.addDays(19), 'P', conc::AnticipoPrima, 1, k.salary * 0.3, month, end);
        }
        // January pays the interest and February the Cesantias, both for the calendar year before.
        // A full year caps at 360 days, so a base of 2000000 gives 240000 and 2000000. For someone
        // hired this year the days are 0 and put() drops the line.
        if (!k.integral && month.month() <= 2 && k.activeOn(month.addDays(13))) {
            const QDate prevStart(month.year() - 1, 1, 1), prevEnd(month.year() - 1, 12, 31);
            const int days = daysBetween(std::max(prevStart, k.ingr), prevEnd);
            if (month.month() == 1)
                put(out, end, 'C', conc::InteresesCesantias, days, base * days / 360.0 * 0.12 * days / 360.0,
                    prevStart, prevEnd);
            else
                put(out, month.addDays(13), 'C', conc::Cesantias, days, base * days / 360.0, prevStart,
                    prevEnd);
        } else if (wholeMonth && rng_.chance(0.02)) {
            put(out, month.addDays(24), 'C', conc::AnticipoCesantias, 1, k.salary * 0.5, month, end);
        }
        if (k.empr == 1 && month.month() == 12 && k.activeOn(month.addDays(14)))
            put(out, month.addDays(14), 'X', conc::PrimaNavidad, 1, k.salary * 0.5, month, end);
        // Paid in the hiring month at 2 % of the salary per completed year, but at most 20 %,
        // which is reached at ten years. The quantity still shows the real number of years.
        if (wholeMonth && tenure >= 1 && k.ingr.month() == month.month())
            put(out, month.addDays(27), 'X', conc::PrimaAntiguedad, tenure,
                k.salary * 0.02 * std::min(tenure, 10), month, end);
        if (wholeMonth && rng_.chance(0.03))
            put(out, month.addDays(27), 'E', conc::Bonificacion, 1, double(rng_.between(20, 150)) * 10000,
                month, end);
        if (wholeMonth && rng_.chance(0.03)) {
            const double v = k.salary * double(rng_.between(2, 8)) / 100.0;
            put(out, month.addDays(24), 'A', conc::AjusteSueldo, 1, v, month, end);
            contributions(out, k, month.addDays(24), 'A', v, month, end);
        }
        // True only in the month that holds the end date, so each ended contract is settled at
        // most once in a pass over the months.
        if (!k.reti.isNull() && k.reti >= month && k.reti <= end) settlement(out, k);
    }

    void writeMovements(BatchInsert& sink, const Contract& k, std::vector<Movement>& moves) {
        QHash<QString, int> seq;
        for (const Movement& m : moves) {
            // Numbers movements that share date, type and concept as 1, 2, 3 within one call,
            // which keeps them apart in the table. The count restarts for each call; fallback
            // lines cannot clash with earlier ones, because their types had no movement in that
            // company month.
            const int s = ++seq[QStringLiteral("%1|%2|%3").arg(m.fec.toJulianDay()).arg(m.tip).arg(m.conc)];
            const Concept& c = Catalog::conceptOf(m.conc);
            // The values must follow the column list in insertPayroll one for one; here the audit
            // values are written out instead of added with audit().
            sink.add({k.empr, k.empl, k.nro, date(m.fec), QString(m.tip), m.conc, s, QString(QChar(c.kind)),
                      m.can, m.val, date(m.ini), date(m.fin), k.ccos, kActUsua, stamp_, kAdded});
        }
        // companyMonth uses the same vector for the next contract, which must start empty or its
        // lines would be written twice.
        moves.clear();
    }

    void companyMonth(BatchInsert& sink, int empr, const QDate& month) {
        std::vector<Movement> moves;
        QSet<QChar> types;
        const Contract* firstActive = nullptr;
        const QDate end(month.year(), month.month(), month.daysInMonth());
        for (const Contract& k : contracts_) {
            if (k.empr != empr) continue;
            contractMonth(moves, k, month);
            // Must come before writeMovements, which empties the vector.
            for (const Movement& m : moves) types.insert(m.tip);
            // Remembers a contract that covers the whole month, so that fallback lines go to
            // someone employed on all their dates. The pointer stays valid because contracts_ does
            // not change during payroll.
            if (!firstActive && k.activeOn(month) && k.activeOn(end)) firstActive = &k;
            writeMovements(sink, k, moves);
        }
        // Without such a contract nobody can carry the missing types, and the month keeps what it
        // has.
        if (!firstActive) return;
        for (QChar t : kMonthlyTypes)
            if (!types.contains(t)) fallback(moves, *firstActive, month, t);
        writeMovements(sink, *firstActive, moves);
    }

    void insertPayroll(DemoSummary& s) {
        const QStringList columns{"COD_EMPR", "COD_EMPL", "NRO_CONT", "FEC_ACUM", "TIP_NOMI", "COD_CONC",
                                  "SEC_CONC", "TIP_CONC", "CAN_CONC", "VAL_CONC", "FEC_INIC", "FEC_FINA",
                                  "COD_CCOS", "ACT_USUA", "ACT_HORA", "ACT_ESTA"};
        // Both payroll tables take the same column list, since writeMovements fills either of
        // them.
        BatchInsert acumu(c_, "NM_ACUMU", columns);
        for (const CompanyDef& e : companies_)
            for (const QDate& m : months_) companyMonth(acumu, e.code, m);
        acumu.flush();
        // the pre-payroll being computed for the current month: the same rules, its own draws
        rng_ = DemoRandom(o_.seed ^ 0x5052454E4F4D494Eull);
        BatchInsert preno(c_, "NM_PRENO", columns);
        for (const CompanyDef& e : companies_) companyMonth(preno, e.code, months_.last());
        preno.flush();
        // Read after both flushes, because count() leaves out rows that are still waiting.
        s.accumulated = acumu.count();
        s.prePayroll = preno.count();
    }

    db::Connection& c_;
    const DemoOptions& o_;
    DemoRandom rng_;
    QString stamp_;
    QList<QDate> months_;  // first days of the twelve payroll months, the current one last
    QList<CompanyDef> companies_;
    // Filled by insertStaff company by company and only read after that, so its order fixes the
    // order of the payroll draws.
    std::vector<Contract> contracts_;
    QHash<qint64, QString> dates_;
};

}  // namespace

DemoSummary DemoData::generate(db::Connection& connection, const DemoOptions& options) {
    // Zero is allowed and gives companies without staff or payroll.
    if (options.employees < 0) throw Error(QStringLiteral("El número de empleados no puede ser negativo"));
    if (options.companies < 1 || options.companies > DemoOptions::kMaxCompanies)
        throw Error(
            QStringLiteral("El número de empresas debe estar entre 1 y %1").arg(DemoOptions::kMaxCompanies));
    if (options.password.isEmpty())
        throw Error(QStringLiteral("Falta la clave de los usuarios de demostración"));
    // The generated codes start at 1, so they could collide with companies already there; the
    // check runs before anything is written.
    if (connection.scalar(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")).toInt() > 0)
        throw Error(QStringLiteral(
            "La base de datos ya tiene empresas; los datos de demostración se cargan en una base vacía"));
    db::Transaction tx(connection);
    // run() flushes each of its batches before it returns, so no row is left behind when the
    // commit follows.
    DemoSummary summary = Generator(connection, options).run();
    tx.commit();
    // what was just loaded is planned from its statistics from the first run on
    schema::Statistics::analyze(connection);
    return summary;
}

}  // namespace veltra::demo
