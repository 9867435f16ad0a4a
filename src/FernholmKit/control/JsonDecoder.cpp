/*
 * Decodes gateway JSON replies into typed values, recording failures in a shared context whose
 * messages name the coding path where the fault lies. Value and Object wrap a QJsonValue or
 * QJsonObject together with a PathNode chain and that context. Once the context has failed, later
 * checks return fallback values without adding messages, so only the first fault is reported.
 * parseObject turns a reply body into its top-level object. numbersReadAsSmallest scans the raw
 * text for negative numbers that land on the double -2^63 without being exactly -2^63, and answers
 * their paths in the form PathNode::render produces; toInteger asks the context about such paths.
 */
#include "FernholmKit/control/JsonDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>

#include <cmath>
#include <limits>

namespace fernholm::json {

namespace {

// Names a value's JSON type, used as the "found" part of a typeMismatch message.
const char* typeName(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return "null";
    case QJsonValue::Bool:
        return "a Boolean";
    case QJsonValue::Double:
        return "a number";
    case QJsonValue::String:
        return "a string";
    case QJsonValue::Array:
        return "an array";
    case QJsonValue::Object:
        return "an object";
    case QJsonValue::Undefined:
        return "nothing";
    }
    return "an unknown value";
}

} // namespace

// Builds the path from the root down: an index appends "[n]" directly, while a key joins with "."
// except at the root. For example, key "items", then index 2, then key "id" renders "items[2].id".
// A literal key wins over mapKey.
QString PathNode::render() const {
    QString parentPath = parent ? parent->render() : QString();
    if (index >= 0) {
        return parentPath + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
    }
    const QString name = key ? QString::fromLatin1(key) : mapKey;
    return parentPath.isEmpty() ? name : parentPath + QLatin1Char('.') + name;
}

// Only the first failure is recorded. Once the context has failed, every check answers false
// without a new message, so each conversion returns its fallback (an empty string, false or 0).
bool Value::expect(bool condition, const char* expected) {
    if (m_ctx->failed()) {
        return false;
    }
    if (!condition) {
        m_ctx->fail(QStringLiteral("typeMismatch: expected %1 at coding path \"%2\", found %3")
                        .arg(QLatin1String(expected), path(), QLatin1String(typeName(m_value))));
        return false;
    }
    return true;
}

QString Value::toString() {
    return expect(m_value.isString(), "a string") ? m_value.toString() : QString();
}

bool Value::toBool() {
    return expect(m_value.isBool(), "a Boolean") ? m_value.toBool() : false;
}

qint64 Value::toInteger() {
    if (!expect(m_value.isDouble(), "an integer")) {
        return 0;
    }
    // Qt keeps integers that fit 64 bits as integers; anything else arrives as a double.
    const QVariant variant = m_value.toVariant();
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int) {
        const qint64 n = variant.toLongLong();
        // Only an integer equal to -2^63 is checked with the context's isBelowRange for this path.
        // Any other integer returns at once, and a flagged minimum falls through to the
        // dataCorrupted failure.
        if (n != std::numeric_limits<qint64>::min() || !m_ctx->isBelowRange(path())) {
            return n;
        }
    } else {
        const double d = m_value.toDouble();
        // 2^63 is exactly representable; the range is [-2^63, 2^63).
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
            return static_cast<qint64>(d);
        }
    }
    // The number is printed with 17 significant digits, so the message shows the double as it was
    // read.
    m_ctx->fail(QStringLiteral("dataCorrupted: the number %1 at coding path \"%2\" does not fit a 64-bit integer")
                    .arg(QString::number(m_value.toDouble(), 'g', 17), path()));
    return 0;
}

double Value::toDouble() {
    return expect(m_value.isDouble(), "a number") ? m_value.toDouble() : 0.0;
}

QStringList Value::toStringList() {
    return toList<QString>();
}

Value Object::required(const char* key) {
    // The node includes the key, so any failure under this value names it.
    const PathNode node{m_node, key, QString(), -1};
    const auto it = m_object.constFind(QLatin1String(key));
    // A missing key fails with the object's own path and yields an undefined value, whose
    // conversions then return fallbacks.
    if (it == m_object.constEnd()) {
        m_ctx->fail(QStringLiteral("keyNotFound: no value for key \"%1\" at coding path \"%2\"")
                        .arg(QLatin1String(key), path()));
        return Value(*m_ctx, QJsonValue(), node);
    }
    // A null is reported at the key's path, yet the value is still returned; because the context
    // has failed, its conversions answer fallbacks.
    if (it->isNull()) {
        m_ctx->fail(QStringLiteral("valueNotFound: key \"%1\" is null at coding path \"%2\"")
                        .arg(QLatin1String(key), node.render()));
    }
    return Value(*m_ctx, *it, node);
}

std::optional<Value> Object::optional(const char* key) {
    const auto it = m_object.constFind(QLatin1String(key));
    // An absent key, a null and an already failed context all read as no value, so an optional
    // field never adds a second failure.
    if (it == m_object.constEnd() || it->isNull() || m_ctx->failed()) {
        return std::nullopt;
    }
    return Value(*m_ctx, *it, PathNode{m_node, key, QString(), -1});
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether a JSON number's text is exactly -2^63, however it is written: its significant digits
// are those of 2^63 and stand where they do in it.
bool isExactlySmallest(QByteArrayView number) {
    QByteArray digits;
    // Gathers the digits as one string, lowering scale for each fraction digit and adding the
    // exponent; trailing zeros then move into scale. So "-9.223372036854775808e18" gives
    // 9223372036854775808 with scale -18+18 = 0 and counts as exact, while "-9223372036854775809"
    // does not. An exponent that does not parse, or lies beyond ±100, answers false.
    qsizetype i = 1; // past the minus sign
    qsizetype scale = 0;
    for (; i < number.size() && isDigit(number[i]); ++i) {
        digits += number[i];
    }
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && isDigit(number[i]); ++i) {
            digits += number[i];
            --scale;
        }
    }
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        bool ok = false;
        const qlonglong exponent = number.sliced(i + 1).toByteArray().toLongLong(&ok);
        if (!ok || exponent > 100 || exponent < -100) {
            return false;
        }
        scale += exponent;
    }
    while (digits.startsWith('0')) {
        digits.remove(0, 1);
    }
    while (digits.endsWith('0')) {
        digits.chop(1);
        ++scale;
    }
    return digits == "9223372036854775808" && scale == 0;
}

// A string's text as JSON reads it, escapes and all.
QString stringAt(const QByteArray& json, qsizetype begin, qsizetype end) {
    // The span includes both quotes. Parsing it as a one-element array lets QJsonDocument undo the
    // escapes, so "a\"b" gives a"b.
    return QJsonDocument::fromJson("[" + json.mid(begin, end - begin) + "]").array().at(0).toString();
}

// Whether the text holds anything that looks like a negative number with an exponent or of 19
// digits or more, strings included: the only numbers that can round onto -2^63. Most replies hold
// none, and are not walked at all.
bool mayHoldNumbersNearSmallest(const QByteArray& json) {
    // Each '-' is a candidate: it qualifies with 19 or more digits after it, or with digits (and
    // an optional fraction) followed by e or E. So "-1.5e3" qualifies and "-12.5" does not.
    for (qsizetype i = json.indexOf('-'); i >= 0; i = json.indexOf('-', i + 1)) {
        qsizetype j = i + 1;
        while (j < json.size() && isDigit(json[j])) {
            ++j;
        }
        if (j - i - 1 >= 19) {
            return true;
        }
        if (j > i + 1 && j < json.size() && json[j] == '.') {
            for (++j; j < json.size() && isDigit(json[j]); ++j) {
            }
        }
        if (j > i + 1 && j < json.size() && (json[j] == 'e' || json[j] == 'E')) {
            return true;
        }
    }
    return false;
}

} // namespace

QSet<QString> numbersReadAsSmallest(const QByteArray& json) {
    if (!mayHoldNumbersNearSmallest(json)) {
        return {};
    }
    // One pass over the text keeping the path to where it is: for each open object the span of
    // its current key, for each open array its current index. Only a negative number with an
    // exponent or of 19 digits or more can round onto -2^63; only those are read.
    struct Level {
        bool object = false;
        // keyBegin and keyEnd span the current key with its quotes. index starts at -1 and is
        // raised before each element, so the first element is 0.
        qsizetype keyBegin = 0;
        qsizetype keyEnd = 0;
        qsizetype index = -1;
    };
    QList<Level> levels;
    QSet<QString> found;
    // Keys are decoded only when a path is actually recorded.
    const auto renderPath = [&] {
        QString path;
        for (const Level& level : std::as_const(levels)) {
            if (level.object) {
                const QString key = stringAt(json, level.keyBegin, level.keyEnd);
                path += path.isEmpty() ? key : QLatin1Char('.') + key;
            } else {
                path += QLatin1Char('[') + QString::number(level.index) + QLatin1Char(']');
            }
        }
        return path;
    };
    bool expectKey = false;
    for (qsizetype i = 0; i < json.size();) {
        const char c = json[i];
        if (c == '"') {
            const qsizetype begin = i;
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                // Stepping past the character after a backslash keeps an escaped quote from ending
                // the string.
                if (json[i] == '\\') {
                    ++i;
                }
            }
            ++i;
            // A string right after '{' or after a comma inside an object is a key, and one inside
            // an array is an element. A string value inside an object changes no level.
            if (expectKey && !levels.isEmpty()) {
                levels.last().keyBegin = begin;
                levels.last().keyEnd = i;
                expectKey = false;
            } else if (!levels.isEmpty() && !levels.last().object) {
                ++levels.last().index; // a string is an element of its array like any value
            }
        } else if (c == '{' || c == '[') {
            if (!levels.isEmpty() && !levels.last().object) {
                ++levels.last().index;
            }
            levels.append(Level{c == '{', 0, 0, -1});
            expectKey = c == '{';
            ++i;
        } else if (c == '}' || c == ']') {
            if (!levels.isEmpty()) {
                levels.removeLast();
            }
            ++i;
        } else if (c == ',') {
            // After a comma, an object expects its next key; inside an array, the next element
            // raises the index itself.
            expectKey = !levels.isEmpty() && levels.last().object;
            ++i;
        } else if (c == '-' || isDigit(c)) {
            const qsizetype begin = i;
            bool exponent = false;
            qsizetype leadingDigits = 0;
            bool inFraction = false;
            // Consumes the sign, digits, '.', and the exponent with its sign. leadingDigits counts
            // only the integer part, so "-9223372036854775809" has 19 digits and qualifies.
            for (; i < json.size() && (isDigit(json[i]) || json[i] == '-' || json[i] == '+' || json[i] == '.' ||
                                       json[i] == 'e' || json[i] == 'E');
                 ++i) {
                if (json[i] == 'e' || json[i] == 'E') {
                    exponent = true;
                } else if (json[i] == '.') {
                    inFraction = true;
                } else if (isDigit(json[i]) && !inFraction && !exponent) {
                    ++leadingDigits;
                }
            }
            if (!levels.isEmpty() && !levels.last().object) {
                ++levels.last().index;
            }
            const QByteArrayView number(json.constData() + begin, i - begin);
            // A number is recorded only when its text reads as the double -2^63 without being
            // exactly -2^63. For example, "-9223372036854775809" rounds onto it and is recorded
            // under its path, such as "a[1]".
            if (c == '-' && (exponent || leadingDigits >= 19) &&
                number.toByteArray().toDouble() == -9223372036854775808.0 && !isExactlySmallest(number)) {
                found.insert(renderPath());
            }
        } else {
            // Only a literal's first letter counts as an array element; "true", "false" and "null"
            // hold no later t, f or n.
            if ((c == 't' || c == 'f' || c == 'n') && !levels.isEmpty() && !levels.last().object) {
                ++levels.last().index;
            }
            // A literal's remaining letters, white space and ':' move on one by one.
            ++i;
        }
    }
    return found;
}

// A parse error and a valid top level that is not an object both become GatewayError::decoding.
// The parse error carries Qt's message and byte offset, and an array or a scalar at the top level
// is a typeMismatch.
std::variant<QJsonObject, GatewayError> parseObject(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        return GatewayError::decoding(
            QStringLiteral("dataCorrupted: the given data was not valid JSON (%1 at offset %2)")
                .arg(error.errorString())
                .arg(error.offset));
    }
    if (!document.isObject()) {
        return GatewayError::decoding(
            QStringLiteral("typeMismatch: expected an object at the top level, found %1")
                .arg(document.isArray() ? QStringLiteral("an array") : QStringLiteral("something else")));
    }
    return document.object();
}

} // namespace fernholm::json
