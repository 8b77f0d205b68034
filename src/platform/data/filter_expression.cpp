/*
 * Compiles a filter text once into a tree of conditions and then tests rows against that tree. The
 * parser splits the text into tokens in its constructor, and parse() turns them into nodes by
 * recursive descent, resolving field names to column numbers and converting literals to their
 * column's type on the way. Matching a row walks the tree with a small evaluator that changes
 * nothing. A literal that does not fit its field therefore raises an error while compiling, not
 * while rows are filtered.
 */
#include "platform/data/filter_expression.h"

#include "platform/error.h"

#include <QRegularExpression>
#include <limits>
#include <optional>
#include <vector>

namespace veltra::data {

// One condition of the compiled tree; kind decides which of the other members count. The evaluator
// indexes children without checking, so Or and And must have two of them and Not one.
struct FilterExpression::Node {
    enum Kind { Or, And, Not, Compare, IsNull, Like, In, Const } kind = Const;
    // The order matters: the parser uses these values as indexes into its table of turned-around
    // operators.
    enum Op { Eq, Ne, Lt, Le, Gt, Ge } op = Eq;
    bool negate = false;         // IS NOT NULL, NOT LIKE, NOT IN
    bool constant = false;       // Const
    // Stays -1 only for IsNull on a literal and for Const; LIKE, IN and Compare nodes are built
    // only with a field here.
    int column = -1;             // left operand when it is a field
    Variant left, right;         // literal operands
    int rightColumn = -1;        // right operand when it is a field
    std::vector<Variant> list;   // IN
    QRegularExpression pattern;  // LIKE
    bool prefix = false;         // a text ending in '*'
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

// For a quoted text or a bracketed name, text holds the content without its delimiters.
struct Token {
    enum Type { End, Name, Text, Number, Symbol } type = End;
    QString text;
    int pos = 0;
};

// Each level of precedence has its own method, and the loosest calls the next tighter one:
// parseOr, parseAnd, parseNot, parsePrimary. So "A = 1 OR B = 2 AND C = 3" groups as A = 1 OR (B =
// 2 AND C = 3). The position only moves forward, so one parser serves one parse() call.
class Parser {
  public:
    Parser(const QString& text, const RecordLayout& layout, const FilterExpression::Resolver& resolve,
           bool ci, bool partial)
        : src_(text), layout_(layout), resolve_(resolve), ci_(ci), partial_(partial) {
        tokenize();
    }

    // Whatever follows a complete condition is an error: "A = 1 B" stops at B with "unexpected
    // 'B'". An empty text also fails, because parseOperand meets the end at once.
    std::unique_ptr<FilterExpression::Node> parse() {
        auto n = parseOr();
        if (peek().type != Token::End) fail(QStringLiteral("unexpected '%1'").arg(peek().text));
        return n;
    }

  private:
    using NodeP = std::unique_ptr<FilterExpression::Node>;
    using N = FilterExpression::Node;

    // Nesting deeper than any filter a person writes is refused before it can exhaust the stack.
    static constexpr int kMaxDepth = 64;
    // Counts the recursion for as long as it is in scope. A pair of parentheses costs two levels,
    // one in parseNot and one in parsePrimary, so 31 nested pairs reach exactly 64 and a 32nd is
    // refused. Each further NOT or sign costs one.
    struct Nested {
        explicit Nested(Parser& p) : p_(p) {
            if (++p_.depth_ > kMaxDepth) p_.fail(QStringLiteral("nested too deeply"));
        }
        ~Nested() { --p_.depth_; }
        Parser& p_;
    };

    [[noreturn]] void fail(const QString& why) const {
        throw Error(QStringLiteral("Filter expression '%1' is not valid: %2").arg(src_, why));
    }

    void tokenize() {
        int i = 0;
        const int n = int(src_.size());
        while (i < n) {
            const QChar c = src_[i];
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i;
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                const QChar q = c;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (src_[i] == q) {
                        // A doubled quote stands for one quote character and does not close the
                        // text: 'it''s' gives it's. The other kind of quote needs no doubling.
                        if (i + 1 < n && src_[i + 1] == q) {
                            t.text += q;
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    t.text += src_[i++];
                }
                if (!closed) fail(QStringLiteral("unterminated text"));
                t.type = Token::Text;
            } else if (c == QLatin1Char('[')) {
                const int close = int(src_.indexOf(QLatin1Char(']'), i));
                if (close < 0) fail(QStringLiteral("unterminated field name"));
                t.type = Token::Name;
                t.text = src_.mid(i + 1, close - i - 1).trimmed();
                i = close + 1;
            } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && src_[i + 1].isDigit())) {
                // Takes digits and dots without checking their arrangement; "1.2.3" becomes one
                // token that parseOperand later refuses as a number.
                int j = i;
                while (j < n && (src_[j].isDigit() || src_[j] == QLatin1Char('.'))) ++j;
                // The exponent is taken only when a digit follows it, after an optional sign. In
                // "1e" the number ends after the 1, and the e starts a name token.
                if (j < n && (src_[j] == QLatin1Char('e') || src_[j] == QLatin1Char('E'))) {
                    int k = j + 1;
                    if (k < n && (src_[k] == QLatin1Char('+') || src_[k] == QLatin1Char('-'))) ++k;
                    if (k < n && src_[k].isDigit()) {
                        j = k;
                        while (j < n && src_[j].isDigit()) ++j;
                    }
                }
                t.type = Token::Number;
                t.text = src_.mid(i, j - i);
                i = j;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                int j = i;
                while (j < n && (src_[j].isLetterOrNumber() || src_[j] == QLatin1Char('_') ||
                                 src_[j] == QLatin1Char('.') || src_[j] == QLatin1Char('$') ||
                                 src_[j] == QLatin1Char('#')))
                    ++j;
                t.type = Token::Name;
                t.text = src_.mid(i, j - i);
                i = j;
            } else {
                // Pairs are tried before single characters, otherwise "<=" would be read as "<"
                // followed by "=". The position then moves on by the length of the symbol found.
                static const char* two[] = {"<>", "<=", ">=", "!="};
                t.type = Token::Symbol;
                for (const char* s : two) {
                    if (src_.mid(i, 2) == QLatin1String(s)) t.text = QLatin1String(s);
                }
                if (t.text.isEmpty()) {
                    if (QStringLiteral("=<>(),-+").contains(c))
                        t.text = c;
                    else
                        fail(QStringLiteral("unexpected '%1'").arg(c));
                }
                i += int(t.text.size());
            }
            tokens_.push_back(t);
        }
        // The closing End token lets peek() work at the end of the text without a bounds check.
        // Each caller that takes an End token fails at once, so the position never moves beyond
        // it.
        Token end;
        end.pos = n;
        tokens_.push_back(end);
    }

    const Token& peek() const { return tokens_[pos_]; }
    Token take() { return tokens_[pos_++]; }
    bool isKeyword(const Token& t, const char* k) const {
        return t.type == Token::Name && t.text.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
    }
    bool acceptKeyword(const char* k) {
        if (!isKeyword(peek(), k)) return false;
        ++pos_;
        return true;
    }
    bool acceptSymbol(const char* s) {
        if (peek().type != Token::Symbol || peek().text != QLatin1String(s)) return false;
        ++pos_;
        return true;
    }

    // The loop makes the operators group from the left: "a OR b OR c" becomes (a OR b) OR c. It
    // also keeps long chains from using up the nesting limit.
    NodeP parseOr() {
        NodeP left = parseAnd();
        while (acceptKeyword("OR")) {
            auto n = std::make_unique<N>();
            n->kind = N::Or;
            n->children.push_back(std::move(left));
            n->children.push_back(parseAnd());
            left = std::move(n);
        }
        return left;
    }

    NodeP parseAnd() {
        NodeP left = parseNot();
        while (acceptKeyword("AND")) {
            auto n = std::make_unique<N>();
            n->kind = N::And;
            n->children.push_back(std::move(left));
            n->children.push_back(parseNot());
            left = std::move(n);
        }
        return left;
    }

    // Calls itself after NOT, so "NOT NOT a" is accepted. NOT binds tighter than AND but takes in
    // a whole comparison: "NOT A = 1" negates A = 1.
    NodeP parseNot() {
        const Nested nested(*this);
        if (acceptKeyword("NOT")) {
            auto n = std::make_unique<N>();
            n->kind = N::Not;
            n->children.push_back(parseNot());
            return n;
        }
        return parsePrimary();
    }

    // An operand: a field (column set) or a literal.
    struct Operand {
        int column = -1;
        Variant value;
        bool isText = false;  // a quoted literal
    };

    // Consumes one operand, including its signs. The result has either a column number or a value;
    // a field leaves value unassigned, which parsePrimary relies on to recognise a lone boolean
    // field.
    Operand parseOperand() {
        Operand o;
        const Token t = take();
        switch (t.type) {
            case Token::Text:
                o.value = t.text;
                o.isText = true;
                return o;
            case Token::Number: {
                bool ok = false;
                // Whole numbers become the smallest type that holds them: 5 is an int and
                // 2147483648 a 64-bit integer. What toLongLong refuses, such as 12.5, 1e3 or
                // 9223372036854775808, is read as a double.
                const qlonglong i = t.text.toLongLong(&ok);
                if (ok)
                    o.value = i >= INT32_MIN && i <= INT32_MAX ? Variant(int(i)) : Variant(qint64(i));
                else {
                    const double d = t.text.toDouble(&ok);
                    if (!ok) fail(QStringLiteral("'%1' is not a number").arg(t.text));
                    o.value = d;
                }
                return o;
            }
            case Token::Symbol:
                if (t.text == QLatin1String("-") || t.text == QLatin1String("+")) {
                    // The sign is a token of its own and its operand is read by recursion, so "-
                    // -5" gives 5. Only literals can be signed; "-Qty" is refused because the tree
                    // has no node for arithmetic.
                    const Nested nested(*this);
                    Operand inner = parseOperand();
                    if (inner.column >= 0 || !inner.value.isNumeric())
                        fail(QStringLiteral("a sign before something that is not a number"));
                    // the smallest 64-bit integer has no negative of its own type
                    if (t.text == QLatin1String("-"))
                        inner.value = inner.value.type() == VarType::Double ||
                                              inner.value.toInt64() == std::numeric_limits<qint64>::min()
                                          ? Variant(-inner.value.toDouble())
                                          : Variant(qint64(-inner.value.toInt64()));
                    return inner;
                }
                // fail() does not return, so control cannot run on into the case for names.
                fail(QStringLiteral("unexpected '%1'").arg(t.text));
            case Token::Name:
                if (isKeyword(t, "NULL")) {
                    o.value = Variant::null();
                    return o;
                }
                if (isKeyword(t, "TRUE")) {
                    o.value = true;
                    return o;
                }
                if (isKeyword(t, "FALSE")) {
                    o.value = false;
                    return o;
                }
                // The name is resolved once, here; rows are later read by column number alone. An
                // unknown field raises its own message without quoting the filter text.
                o.column = resolve_(t.text);
                if (o.column < 0) throw Error(QStringLiteral("Field '%1' not found").arg(t.text));
                return o;
            case Token::End:
                fail(QStringLiteral("incomplete expression"));
        }
        fail(QStringLiteral("incomplete expression"));
    }

    // The literal in the type of the field it is compared with.
    Variant literalFor(const Variant& v, int column) const {
        // Null is passed on without conversion, and compareCell later reports it as not
        // comparable.
        if (v.isEmptyOrNull()) return Variant::null();
        try {
            return layout_.coerce(v, column);
        } catch (const Error& e) {
            // Rethrown through fail(), so that the message also shows the filter text and not just
            // the conversion error.
            fail(e.message());
        }
    }

    NodeP parsePrimary() {
        const Nested nested(*this);
        // Parentheses group conditions, not values: "(A = 1)" is accepted, but in "Qty = (5)"
        // parseOperand refuses the bracket.
        if (acceptSymbol("(")) {
            NodeP n = parseOr();
            if (!acceptSymbol(")")) fail(QStringLiteral("missing ')'"));
            return n;
        }
        Operand left = parseOperand();
        auto n = std::make_unique<N>();
        if (acceptKeyword("IS")) {
            n->kind = N::IsNull;
            n->negate = acceptKeyword("NOT");
            if (!acceptKeyword("NULL")) fail(QStringLiteral("NULL expected after IS"));
            // Both forms of the operand are kept, since a literal may also stand before IS; the
            // evaluator looks at the literal only when the column is -1.
            n->column = left.column;
            n->left = left.value;
            return n;
        }
        bool negate = false;
        // NOT is consumed only when LIKE or IN comes next. Looking one token further stays in
        // range, because a NOT token is never the last one: End follows it.
        if (isKeyword(peek(), "NOT") &&
            (isKeyword(tokens_[pos_ + 1], "LIKE") || isKeyword(tokens_[pos_ + 1], "IN"))) {
            ++pos_;
            negate = true;
        }
        if (acceptKeyword("LIKE")) {
            if (left.column < 0) fail(QStringLiteral("LIKE needs a field on its left"));
            const Token pat = take();
            if (pat.type != Token::Text) fail(QStringLiteral("LIKE needs a quoted pattern"));
            QString rx;
            // Translates the pattern character by character and escapes everything but the two
            // wildcards, so that a dot or bracket in the text matches itself: 'a%b.c' becomes
            // a.*b\.c.
            for (QChar c : pat.text) {
                if (c == QLatin1Char('%'))
                    rx += QLatin1String(".*");
                else if (c == QLatin1Char('_'))
                    rx += QLatin1Char('.');
                else
                    rx += QRegularExpression::escape(QString(c));
            }
            n->kind = N::Like;
            n->negate = negate;
            n->column = left.column;
            // Anchoring makes the pattern cover the whole value: 'ab' does not match abc, while
            // 'ab%' does. The dot option lets % and _ match line breaks too. Case handling is
            // fixed in the pattern here, not at evaluation.
            n->pattern = QRegularExpression(
                QRegularExpression::anchoredPattern(rx),
                (ci_ ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption) |
                    QRegularExpression::DotMatchesEverythingOption);
            return n;
        }
        if (acceptKeyword("IN")) {
            if (left.column < 0) fail(QStringLiteral("IN needs a field on its left"));
            if (!acceptSymbol("(")) fail(QStringLiteral("'(' expected after IN"));
            n->kind = N::In;
            n->negate = negate;
            n->column = left.column;
            // At least one value is required: for "IN ()" parseOperand meets the closing bracket
            // and fails. Each value is converted to the type of the field on the left, as a
            // comparison's literal is.
            do {
                Operand item = parseOperand();
                if (item.column >= 0) fail(QStringLiteral("IN lists values only"));
                n->list.push_back(literalFor(item.value, left.column));
            } while (acceptSymbol(","));
            if (!acceptSymbol(")")) fail(QStringLiteral("missing ')'"));
            return n;
        }
        const Token opTok = peek();
        static const std::pair<const char*, N::Op> ops[] = {{"=", N::Eq}, {"<>", N::Ne}, {"!=", N::Ne},
                                                            {"<", N::Lt}, {"<=", N::Le}, {">", N::Gt},
                                                            {">=", N::Ge}};
        bool found = false;
        if (opTok.type == Token::Symbol) {
            for (const auto& [s, op] : ops)
                if (opTok.text == QLatin1String(s)) n->op = op, found = true;
        }
        if (!found) {
            // In "Active AND Qty > 5" no operator follows Active, so it is stored as Active =
            // TRUE. The AND stays in the token list for parseAnd, and a Null flag does not match.
            if (left.column >= 0 && left.value.isUnassigned() &&
                layout_.type(left.column) == FieldType::Boolean) {
                // a lone boolean field is a condition of its own
                n->kind = N::Compare;
                n->op = N::Eq;
                n->column = left.column;
                n->right = true;
                return n;
            }
            if (opTok.type == Token::End) fail(QStringLiteral("incomplete expression"));
            fail(QStringLiteral("unexpected '%1'").arg(opTok.text));
        }
        ++pos_;
        Operand right = parseOperand();
        n->kind = N::Compare;
        if (left.column < 0 && right.column >= 0) {
            // literal op field: turn around
            std::swap(left, right);
            // Indexed by the operator read: "5 < Qty" has Lt, whose entry is Gt, and becomes "Qty
            // > 5". Equal and not equal stay as they are.
            static const N::Op flipped[] = {N::Eq, N::Ne, N::Gt, N::Ge, N::Lt, N::Le};
            n->op = flipped[n->op];
        }
        if (left.column < 0) {
            // Two literals, as in "1 = 1", give the same answer for every row, so it is worked out
            // now. A Null on either side makes it false, as it does for fields.
            n->kind = N::Const;
            const Variant& a = left.value;
            const Variant& b = right.value;
            if (a.isEmptyOrNull() || b.isEmptyOrNull())
                n->constant = false;
            else {
                int r = 0;
                try {
                    r = a.compare(b);
                } catch (const Error& e) {
                    fail(e.message());
                }
                n->constant = apply(n->op, r);
            }
            return n;
        }
        n->column = left.column;
        if (right.column >= 0) {
            // The type of the right field is not checked here; the evaluator converts its value to
            // the left column's type for each row.
            n->rightColumn = right.column;
            return n;
        }
        Variant lit = right.value;
        const bool textField = layout_.cell(left.column) == RecordLayout::Cell::Text;
        // Only a quoted text compared by = or <> becomes a prefix: Name = 'Sm*' keeps Sm and
        // matches Smith. With an ordering operator, or with partial compare off, the star stays an
        // ordinary character.
        if (textField && partial_ && right.isText && lit.toString().endsWith(QLatin1Char('*')) &&
            (n->op == N::Eq || n->op == N::Ne)) {
            n->prefix = true;
            QString s = lit.toString();
            s.chop(1);
            lit = s;
        }
        n->right = literalFor(lit, left.column);
        return n;
    }

  public:
    // Turns a three-way result (negative, zero, positive) into the answer for an operator. It is
    // public and static so that the evaluator treats rows exactly as the parser treats constant
    // comparisons.
    static bool apply(FilterExpression::Node::Op op, int r) {
        using N = FilterExpression::Node;
        switch (op) {
            case N::Eq:
                return r == 0;
            case N::Ne:
                return r != 0;
            case N::Lt:
                return r < 0;
            case N::Le:
                return r <= 0;
            case N::Gt:
                return r > 0;
            case N::Ge:
                return r >= 0;
        }
        return false;
    }

  private:
    QString src_;
    const RecordLayout& layout_;
    const FilterExpression::Resolver& resolve_;
    bool ci_;
    bool partial_;
    int depth_ = 0;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
};

// Holds only a reference and a flag, so matches() can build a new one for each row.
struct Evaluator {
    const RecordLayout& layout;
    bool ci;

    // Compares a row's column with a value already in the column's type; nullopt for Null.
    std::optional<int> compareCell(const QByteArray& row, int c, const Variant& v, bool prefix) const {
        if (layout.isNull(row, c) || v.isEmptyOrNull()) return std::nullopt;
        switch (layout.cell(c)) {
            case RecordLayout::Cell::Text: {
                const QStringView cell = layout.text(row, c);
                const QString s = v.toString();
                const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
                // A prefix test has no order, only match (0) or no match (1). That is enough
                // because the parser sets prefix for = and <> alone.
                if (prefix) return cell.startsWith(s, cs) ? 0 : 1;
                return cell.compare(s, cs);
            }
            case RecordLayout::Cell::Int:
            case RecordLayout::Cell::Bool: {
                // Booleans are compared as 0 and 1, so they share the integer path. The comparison
                // avoids subtraction, which could overflow for distant 64-bit values.
                const std::int64_t a = layout.integer(row, c),
                                   b = v.type() == VarType::Boolean ? (v.toBool() ? 1 : 0) : v.toInt64();
                return a < b ? -1 : (a > b ? 1 : 0);
            }
            case RecordLayout::Cell::Currency: {
                // Compares the scaled integers directly, so amounts do not pass through a double
                // and pick up rounding.
                const std::int64_t a = layout.integer(row, c), b = v.currencyScaled();
                return a < b ? -1 : (a > b ? 1 : 0);
            }
            case RecordLayout::Cell::Real: {
                const double a = layout.real(row, c),
                             b = v.type() == VarType::Date ? v.toDateTime() : v.toDouble();
                return a < b ? -1 : (a > b ? 1 : 0);
            }
            case RecordLayout::Cell::Bytes:
                return layout.bytes(row, c).compare(v.toByteArray());
        }
        return std::nullopt;
    }

    // Each node yields plain true or false, with no third state for Null. With Qty Null, "Qty <>
    // 5" is false, but "NOT (Qty = 5)" is true, because Not inverts the false of the inner
    // comparison.
    bool eval(const FilterExpression::Node& n, const QByteArray& row) const {
        using N = FilterExpression::Node;
        switch (n.kind) {
            case N::Or:
                return eval(*n.children[0], row) || eval(*n.children[1], row);
            case N::And:
                return eval(*n.children[0], row) && eval(*n.children[1], row);
            case N::Not:
                return !eval(*n.children[0], row);
            case N::Const:
                return n.constant;
            case N::IsNull: {
                const bool isNull = n.column >= 0 ? layout.isNull(row, n.column) : n.left.isEmptyOrNull();
                // The inequality applies the negation: for IS NOT NULL negate is true, so the
                // result is true exactly when the value is not Null.
                return isNull != n.negate;
            }
            case N::Like: {
                // Tested before the negation is applied, so a Null field matches neither LIKE nor
                // NOT LIKE.
                if (layout.isNull(row, n.column)) return false;
                const QString s = layout.cell(n.column) == RecordLayout::Cell::Text
                                      ? layout.text(row, n.column).toString()
                                      : layout.value(row, n.column).toString();
                return n.pattern.match(s).hasMatch() != n.negate;
            }
            case N::In: {
                if (layout.isNull(row, n.column)) return false;
                bool found = false;
                for (const auto& v : n.list) {
                    // A Null in the list equals nothing and is passed over: "Qty NOT IN (5, NULL)"
                    // still accepts 7. A Null field itself has already been rejected, with or
                    // without NOT.
                    const auto r = compareCell(row, n.column, v, false);
                    if (r && *r == 0) {
                        found = true;
                        break;
                    }
                }
                return found != n.negate;
            }
            case N::Compare: {
                std::optional<int> r;
                if (n.rightColumn >= 0) {
                    if (layout.isNull(row, n.column) || layout.isNull(row, n.rightColumn)) return false;
                    const Variant rv = layout.value(row, n.rightColumn);
                    try {
                        // Converts the right value to the left column's type, so which field
                        // stands on the left decides how the two are compared.
                        r = compareCell(row, n.column, layout.coerce(rv, n.column), false);
                    } catch (const Error&) {
                        return false;  // values of two fields that cannot be compared do not match
                    }
                } else {
                    r = compareCell(row, n.column, n.right, n.prefix);
                }
                // No result means that one side was Null; this is false for every operator, <>
                // included.
                if (!r) return false;
                return Parser::apply(n.op, *r);
            }
        }
        return false;
    }
};

}  // namespace

// The resolver is called only while parsing and need not outlive this constructor. If parsing
// throws, no expression comes into being, so there is no half-compiled state to handle.
FilterExpression::FilterExpression(const QString& text, const RecordLayout& layout, const Resolver& resolve,
                                   bool caseInsensitive, bool partialCompare)
    : layout_(layout) {
    Parser p(text, layout, resolve, caseInsensitive, partialCompare);
    root_ = p.parse();
    ci_ = caseInsensitive;
}

// Defined here because the header only declares Node, and destroying the unique_ptr needs the
// complete type.
FilterExpression::~FilterExpression() = default;

bool FilterExpression::matches(const QByteArray& row) const {
    if (!root_) return true;
    return Evaluator{layout_, ci_}.eval(*root_, row);
}

}  // namespace veltra::data
