#include "qbe/criteria_grammar.h"

#include "qbe/criteria_tokens.h"

#include "platform/fmt.h"

#include <QRegularExpression>

namespace veltra::qbe {

using data::FieldType;

namespace {

// How much of a refused criterion the message repeats.
constexpr int kShownLength = 80;
// Parentheses a criterion may nest.
constexpr int kMaxDepth = 16;

using criteria::parseDate;
using criteria::parseNumber;
using criteria::Refused;
using criteria::Tok;
using criteria::Token;
using criteria::tokenize;

bool isDigit(QChar c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// --- refusal

CriterionError CriterionError::refused(const QString& criterio, const QString& campo) {
    return CriterionError(messageFor(criterio, campo));
}

QString CriterionError::messageFor(const QString& criterio, const QString& campo) {
    QString shown = criterio.trimmed();
    shown.replace(QRegularExpression(QStringLiteral("[\\r\\n]+")), QStringLiteral(" "));
    if (shown.size() > kShownLength) shown = shown.left(kShownLength - 3) + QStringLiteral("...");
    return QStringLiteral("El criterio \"%1\" del campo \"%2\" no es válido").arg(shown, campo.trimmed());
}

bool isBareDateMask(const QString& text) {
    static const QRegularExpression mask(QStringLiteral("^[dmy]+(?:[^dmy0-9\\s][dmy]+)*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return mask.match(text.trimmed()).hasMatch();
}

// --- the parser of one criterion

class CriterionParser {
  public:
    CriterionParser(CriteriaCompiler& compiler, const QList<Token>& tokens) : c_(compiler), t_(tokens) {}

    // pred ((and|or) (pred | column pred))*, over the cell's own column
    QString chain(const QString& reference, const QString& tipo) {
        QString out = predicate(reference, tipo);
        while (isKeyword("AND") || isKeyword("OR")) {
            out += ' ' + take().text.toLower() + ' ';
            if (peek().kind == Tok::Word && !isPredicateKeyword()) {
                const OfferedColumn& col = column();
                out += predicate(col.reference, col.tipo);
            } else {
                out += predicate(reference, tipo);
            }
        }
        expectEnd();
        return '(' + out + ')';
    }

    // EXPR(...): a condition of column predicates with and, or, not and parentheses
    QString expression() {
        QString out = orTerm(0);
        expectEnd();
        return '(' + out + ')';
    }

  private:
    QString orTerm(int depth) {
        QString out = andTerm(depth);
        while (isKeyword("OR")) {
            take();
            out += QStringLiteral(" or ") + andTerm(depth);
        }
        return out;
    }

    QString andTerm(int depth) {
        QString out = factor(depth);
        while (isKeyword("AND")) {
            take();
            out += QStringLiteral(" and ") + factor(depth);
        }
        return out;
    }

    QString factor(int depth) {
        if (depth > kMaxDepth) throw Refused{};
        if (isKeyword("NOT")) {
            take();
            return QStringLiteral("not ") + factor(depth + 1);
        }
        if (peek().kind == Tok::Open) {
            // a condition in parentheses, or an arithmetic operand that begins with one
            const int at = at_;
            const qsizetype bound = c_.params_.size();
            try {
                take();
                const QString inner = orTerm(depth + 1);
                expect(Tok::Close);
                return '(' + inner + ')';
            } catch (const Refused&) {
                at_ = at;
                c_.params_.resize(bound);
            }
        }
        Operand left = arith(depth, QString());
        const QString out = predicate(left.text, left.tipo, depth);
        // A condition must name a column: "1=1" says nothing about the rows.
        if (!left.column && !lastHadColumn_) throw Refused{};
        return out;
    }

    struct Operand {
        QString text;
        QString tipo;         // the column's type when the operand is one column alone
        bool column = false;  // it names a column
    };

    // term (('+'|'-') term)*
    Operand arith(int depth, const QString& tipo) {
        Operand out = term(depth, tipo);
        while (peek().kind == Tok::Arith && (peek().text == "+" || peek().text == "-")) {
            const QString op = take().text;
            const Operand next = term(depth, tipo);
            out = {out.text + ' ' + op + ' ' + next.text, QString(), out.column || next.column};
        }
        return out;
    }

    // atom (('*'|'/') atom)*
    Operand term(int depth, const QString& tipo) {
        Operand out = atom(depth, tipo);
        while (peek().kind == Tok::Arith && (peek().text == "*" || peek().text == "/")) {
            const QString op = take().text;
            const Operand next = atom(depth, tipo);
            out = {out.text + ' ' + op + ' ' + next.text, QString(), out.column || next.column};
        }
        return out;
    }

    Operand atom(int depth, const QString& tipo) {
        if (depth > kMaxDepth) throw Refused{};
        const Token& t = peek();
        if (t.kind == Tok::Open) {
            take();
            const Operand inner = arith(depth + 1, tipo);
            expect(Tok::Close);
            return {'(' + inner.text + ')', QString(), inner.column};
        }
        if (t.kind == Tok::Word) {
            const OfferedColumn& col = column();
            return {col.reference, col.tipo, true};
        }
        return {value(tipo.isEmpty() ? QStringLiteral("I") : tipo), QString(), false};
    }

    // depth >= 0: inside EXPR, where values may be arithmetic over columns
    QString predicate(const QString& reference, const QString& tipo, int depth = -1) {
        lastHadColumn_ = false;
        const auto operand = [&] {
            if (depth < 0) return value(tipo);
            const Operand o = arith(depth + 1, tipo);
            lastHadColumn_ = lastHadColumn_ || o.column;
            return o.text;
        };
        const Token& t = peek();
        if (t.kind == Tok::Op) {
            const QString op = take().text;
            return reference + ' ' + op + ' ' + operand();
        }
        bool negated = false;
        if (isKeyword("IS")) {
            take();
            if (isKeyword("NOT")) {
                take();
                negated = true;
            }
            if (!isKeyword("NULL")) throw Refused{};
            take();
            return reference + (negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
        }
        if (isKeyword("NOT")) {
            take();
            negated = true;
        }
        const QString no = negated ? QStringLiteral("not ") : QString();
        if (isKeyword("IN")) {
            take();
            expect(Tok::Open);
            QStringList items;
            items << operand();
            while (peek().kind == Tok::Comma) {
                take();
                items << operand();
            }
            expect(Tok::Close);
            return reference + ' ' + no + QStringLiteral("IN (") + items.join(QStringLiteral(", ")) + ')';
        }
        if (isKeyword("BETWEEN")) {
            take();
            const QString low = operand();
            if (!isKeyword("AND")) throw Refused{};
            take();
            const QString high = operand();
            return reference + ' ' + no + QStringLiteral("between ") + low + QStringLiteral(" and ") + high;
        }
        if (isKeyword("LIKE")) {
            take();
            const Token v = take();
            if (v.kind != Tok::Text && v.kind != Tok::Literal) throw Refused{};
            return reference + ' ' + no + QStringLiteral("like ") + c_.bind(FieldType::String, v.text);
        }
        throw Refused{};
    }

    // A value as the column's type wants it, bound; or another offered column.
    QString value(const QString& tipo) {
        const Token t = take();
        if (t.kind == Tok::Word) {
            if (isReserved(t.text)) throw Refused{};
            const OfferedColumn* col = c_.findColumn(t.text);
            if (!col) throw Refused{};
            return col->reference;
        }
        if (t.kind != Tok::Text && t.kind != Tok::Literal) throw Refused{};
        if (tipo == QLatin1String("D")) {
            Variant d;
            if (!parseDate(t.text, d, c_.dateFormat_)) throw Refused{};
            return c_.bind(FieldType::DateTime, d);
        }
        if (tipo == QLatin1String("S") || tipo == QLatin1String("M") || t.kind == Tok::Text)
            return c_.bind(FieldType::String, t.text);
        Variant n;
        if (!parseNumber(t.text, n)) throw Refused{};
        return c_.bind(n.type() == VarType::Double ? FieldType::Float : FieldType::LargeInt, n);
    }

    const OfferedColumn& column() {
        const Token t = take();
        if (t.kind != Tok::Word || isReserved(t.text)) throw Refused{};
        const OfferedColumn* col = c_.findColumn(t.text);
        if (!col) throw Refused{};
        return *col;
    }

    static bool isReserved(const QString& word) {
        static const QStringList words = {"AND",  "OR",   "NOT",  "IN",     "BETWEEN", "IS",
                                          "NULL", "LIKE", "EXPR", "SELECT", "FROM",    "WHERE"};
        return words.contains(word.toUpper());
    }

    bool isPredicateKeyword() const {
        return isKeyword("IS") || isKeyword("NOT") || isKeyword("IN") || isKeyword("BETWEEN") ||
               isKeyword("LIKE");
    }

    bool isKeyword(const char* word) const {
        const Token& t = peek();
        return t.kind == Tok::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    const Token& peek() const { return t_[at_]; }
    Token take() {
        const Token t = t_[at_];
        if (t.kind != Tok::End) ++at_;
        return t;
    }
    void expect(Tok kind) {
        if (take().kind != kind) throw Refused{};
    }
    void expectEnd() const {
        if (peek().kind != Tok::End) throw Refused{};
    }

    CriteriaCompiler& c_;
    const QList<Token>& t_;
    int at_ = 0;
    bool lastHadColumn_ = false;  // the last predicate's values named a column
};

// --- the compiler

CriteriaCompiler::CriteriaCompiler(QList<OfferedColumn> offered, QString paramPrefix)
    : offered_(std::move(offered)), prefix_(std::move(paramPrefix)) {}

QString CriteriaCompiler::bind(FieldType type, const Variant& value) {
    if (params_.size() >= kMaxParams) throw Refused{};
    const QString name = prefix_ + QString::number(params_.size() + 1);
    params_ << data::ParamValue{name, type, value};
    return ':' + name;
}

const OfferedColumn* CriteriaCompiler::findColumn(const QString& name) const {
    const auto bare = [](const QString& s) {
        const qsizetype dot = s.lastIndexOf('.');
        return dot >= 0 ? s.mid(dot + 1) : s;
    };
    for (const OfferedColumn& c : offered_)
        if (c.campo.compare(name, Qt::CaseInsensitive) == 0 ||
            c.reference.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    // An unqualified name that one offered column carries under a qualifier, or a qualified name
    // of a column the statement names unqualified (unambiguous there).
    const bool qualified = name.contains('.');
    const OfferedColumn* found = nullptr;
    for (const OfferedColumn& c : offered_) {
        if (qualified && c.campo.contains('.')) continue;
        if (bare(c.campo).compare(bare(name), Qt::CaseInsensitive) != 0) continue;
        if (found) return nullptr;  // ambiguous
        found = &c;
    }
    return found;
}

QString CriteriaCompiler::criterion(const QString& expresion, const QString& tipoIn, const QString& reference,
                                    const QString& label, const QString& placeholder) {
    const QString& e = expresion;
    const QString trimmed = e.trimmed();
    if (trimmed.isEmpty()) return {};
    const QString tipo = tipoIn.trimmed().toUpper();
    if (!placeholder.isEmpty() && trimmed.compare(placeholder.trimmed(), Qt::CaseInsensitive) == 0) return {};
    if (tipo == QLatin1String("D") && isBareDateMask(trimmed)) return {};

    const qsizetype mark = params_.size();
    try {
        if (e.size() > kMaxLength) throw Refused{};
        static const QRegularExpression exprCall(
            QStringLiteral("^expr\\s*\\((.*)\\)$"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = exprCall.match(trimmed);
        if (m.hasMatch()) {
            const QList<Token> tokens = tokenize(m.captured(1));
            return CriterionParser(*this, tokens).expression();
        }
        const auto chain = [&] {
            const QList<Token> tokens = tokenize(trimmed);
            return CriterionParser(*this, tokens).chain(reference, tipo);
        };
        if (tipo == QLatin1String("S") || tipo == QLatin1String("M")) {
            // NULL in capitals asks for a NULL test; in any other case it is a text like any other.
            if (e.contains(QLatin1String("NULL"))) return chain();
            // A memo is compared as a text only: a list has nothing to match.
            static const QRegularExpression listLed(QStringLiteral("^in(?=[\\s(])"),
                                                    QRegularExpression::CaseInsensitiveOption);
            if (tipo == QLatin1String("M") && listLed.match(trimmed).hasMatch()) throw Refused{};
            if (tipo == QLatin1String("M"))
                return '(' + reference + QStringLiteral(" like ") + bind(FieldType::String, e) + ')';
            // "in" leads only as a word of its own: names such as INES are texts.
            static const QRegularExpression operatorLed(QStringLiteral("^(?:in(?=[\\s(])|=|<>)"),
                                                        QRegularExpression::CaseInsensitiveOption);
            if (operatorLed.match(trimmed).hasMatch()) return chain();
            double number = 0;
            if (fmt::tryStrToFloat(trimmed, number))
                return '(' + reference + QStringLiteral(" = ") + bind(FieldType::String, trimmed) + ')';
            return QStringLiteral("(UPPER(") + reference + QStringLiteral(") like UPPER(") +
                   bind(FieldType::String, e) + QStringLiteral("))");
        }
        if (isDigit(trimmed[0]) || (trimmed[0] == '-' && trimmed.size() > 1 && isDigit(trimmed[1]))) {
            Variant v;
            if (tipo == QLatin1String("D")) {
                if (!parseDate(trimmed, v, dateFormat_)) throw Refused{};
                return '(' + reference + QStringLiteral(" = ") + bind(FieldType::DateTime, v) + ')';
            }
            if (!parseNumber(trimmed, v)) throw Refused{};
            return '(' + reference + QStringLiteral(" = ") +
                   bind(v.type() == VarType::Double ? FieldType::Float : FieldType::LargeInt, v) + ')';
        }
        return chain();
    } catch (const Refused&) {
        params_.resize(mark);
        throw CriterionError::refused(e, label);
    }
}

QString CriteriaCompiler::filter(const QString& valueIn, const QString& column, const QString& tipo,
                                 bool likeColumn, const QString& label) {
    const QString value = valueIn.trimmed();
    if (value.isEmpty()) return {};
    const qsizetype mark = params_.size();
    try {
        if (value.size() > kMaxLength) throw Refused{};
        if (likeColumn)
            return QStringLiteral("(UPPER (") + column + QStringLiteral(") LIKE UPPER (") +
                   bind(FieldType::String, value) + QStringLiteral("))");
        if (isDigit(value[0])) {
            Variant v;
            if (tipo == QLatin1String("D")) {
                if (!parseDate(value, v, dateFormat_)) throw Refused{};
                return '(' + column + '=' + bind(FieldType::DateTime, v) + ')';
            }
            if (!parseNumber(value, v)) throw Refused{};
            return '(' + column + '=' +
                   bind(v.type() == VarType::Double ? FieldType::Float : FieldType::LargeInt, v) + ')';
        }
        const QList<Token> tokens = tokenize(value);
        return CriterionParser(*this, tokens).chain(column, tipo);
    } catch (const Refused&) {
        params_.resize(mark);
        throw CriterionError::refused(valueIn, label);
    }
}

QString CriteriaCompiler::sortColumn(const QString& column, const QString& entry) const {
    const OfferedColumn* c = findColumn(column.trimmed());
    if (!c || column.trimmed().isEmpty()) throw CriterionError::refused(entry, column);
    return c->reference;
}

}  // namespace veltra::qbe
