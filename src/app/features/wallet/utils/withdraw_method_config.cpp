/*
 * Builds the withdraw form of a server method and checks what is typed into it. The from() factory
 * copies the method's limits and fee and has parseFields read the field list out of JSON text.
 * After that, filtered() trims a field's text, validate() gives the message for an empty required
 * field, and canSubmit() judges the amount and the required fields together.
 */
#include "features/wallet/utils/withdraw_method_config.h"

#include "core/i18n/current_texts.h"
#include "core/json/json.h"
#include "features/wallet/models/wallet_methods.h"

#include <cmath>

namespace lirune {
namespace {

bool withdrawDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The shortest decimal that reads back as the same number, always with a fraction: 1.0, 0.5.
QString withdrawFeeText(double fee) {
    QString s = QString::number(fee, 'g', 17);
    // Tries one more significant digit each time: 0.25 does not survive at one digit but does at
    // two. The 17 digits set above are the fallback, enough to restore a finite double.
    for (int precision = 1; precision <= 17; ++precision) {
        const QString t = QString::number(fee, 'g', precision);
        if (t.toDouble() == fee) {
            s = t;
            break;
        }
    }
    if (!s.contains(u'.') && !s.contains(u'e')) s += QStringLiteral(".0");
    return s;
}

} // namespace

FormFieldType FormFieldConfig::_parseFieldType(const QString &text) {
    if (text == QStringLiteral("phone")) return FormFieldType::phone;
    if (text == QStringLiteral("number")) return FormFieldType::number;
    if (text == QStringLiteral("bankCard")) return FormFieldType::bankCard;
    if (text == QStringLiteral("idCard")) return FormFieldType::idCard;
    if (text == QStringLiteral("select")) return FormFieldType::select;
    // An unknown type still gives a usable field, one that takes any character.
    return FormFieldType::text;
}

QString FormFieldConfig::filtered(const QString &text) const {
    QString out;
    for (QChar c : text) {
        switch (type) {
        case FormFieldType::phone:
        case FormFieldType::number:
        case FormFieldType::bankCard:
            if (withdrawDigit(c)) out += c;
            break;
        case FormFieldType::idCard:
            if (withdrawDigit(c) || c == u'X' || c == u'x') out += c;
            break;
        default: out += c;
        }
    }
    if (type == FormFieldType::phone) out.truncate(11);
    // The cut comes after the character filter, so dropped characters use up no length: a number
    // field with maxLength 4 turns "12-345" into "12345" and then "1234", where cutting first
    // would leave "123". A select field is exempt and keeps its text whole.
    if (maxLength && *maxLength >= 0 && type != FormFieldType::select) out.truncate(*maxLength);
    return out;
}

std::optional<QString> FormFieldConfig::validate(const QString &value) const {
    if (!required || !value.isEmpty()) return std::nullopt;
    return i18n::currentTexts().get(type == FormFieldType::select ? u"withdraw_field_choose" : u"withdraw_field_enter").arg(label);
}

QList<FormFieldConfig> WithdrawMethodConfig::parseFields(const QString &text) {
    const std::optional<Json> json = parseJson(text);
    if (!json || !json->is_array()) return {};
    QList<FormFieldConfig> out;
    // A missing member and one of the wrong type both return nothing; only the second clears ok.
    // That lets the caller use a default for the first and reject the list for the second, null
    // included.
    auto str = [](const Json &o, const char *k, bool &ok) -> std::optional<QString> {
        if (!o.contains(k)) return std::nullopt;
        const Json &v = o[k];
        if (!v.is_string()) {
            ok = false;
            return std::nullopt;
        }
        return QString::fromStdString(v.get<std::string>());
    };
    for (const Json &o : *json) {
        if (!o.is_object()) return {};
        bool ok = true;
        FormFieldConfig f;
        f.key = str(o, "key", ok).value_or(QString());
        f.label = str(o, "label", ok).value_or(QString());
        f.hint = str(o, "hint", ok);
        f.type = FormFieldConfig::_parseFieldType(str(o, "type", ok).value_or(QStringLiteral("text")));
        if (o.contains("required")) {
            if (!o["required"].is_boolean()) return {};
            f.required = o["required"].get<bool>();
        }
        if (o.contains("options")) {
            if (!o["options"].is_array()) return {};
            QStringList options;
            for (const Json &v : o["options"]) {
                if (!v.is_string()) return {};
                options << QString::fromStdString(v.get<std::string>());
            }
            f.options = options;
        }
        if (o.contains("maxLength")) {
            const Json &v = o["maxLength"];
            // The type is tested before the value is read, and the range is checked in 64 bits
            // before the cast to int, so a huge number is rejected rather than wrapped.
            if (!v.is_number_integer() || v.get<qint64>() < 0 || v.get<qint64>() > 1000000) return {};
            f.maxLength = int(v.get<qint64>());
        }
        // Tested once for all the str() calls above; a single bad member discards the fields
        // already collected too.
        if (!ok) return {};
        out.push_back(std::move(f));
    }
    return out;
}

WithdrawMethodConfig WithdrawMethodConfig::from(const WithdrawMethod &m) {
    WithdrawMethodConfig c;
    c.id = QString::number(m.id);
    c.name = m.name;
    c.icon = m.icon ? *m.icon : m.name.toLower();
    c.fields = parseFields(m.fields);
    c.minAmount = m.minAmount;
    c.maxAmount = m.maxAmount;
    c.fee = m.fee;
    // Needs c.fee, so it has to follow that assignment.
    c.retranslate();
    c.isEnabled = m.status == 1;
    return c;
}

void WithdrawMethodConfig::retranslate() {
    const i18n::AppLocalizations l = i18n::currentTexts();
    description = fee > 0 ? l.get(u"withdraw_fee").arg(withdrawFeeText(fee)) : l.get(u"withdraw_no_fee");
}

qint64 WithdrawMethodConfig::numericId() const {
    bool ok = false;
    const qint64 v = id.toLongLong(&ok);
    return ok ? v : 0;
}

bool WithdrawMethodConfig::canSubmit(Money amount, const QHash<QString, QString> &values) const {
    // Both limits are inclusive: with 10 to 50000, exactly 10.00 and 50000.00 pass. Zero is
    // refused even when the minimum is 0.
    if (amount.cents <= 0 || amount < minAmount || amount > maxAmount) return false;
    // A key absent from the values reads as an empty string, so a required field that was never
    // touched blocks sending.
    for (const FormFieldConfig &f : fields)
        if (f.required && values.value(f.key).isEmpty()) return false;
    return true;
}

// Rounds to whole yuan for display only, halves away from zero; canSubmit compares the exact
// amounts.
QString WithdrawMethodConfig::limitsText() const {
    return i18n::currentTexts()
        .get(u"withdraw_limits")
        .arg(std::llround(minAmount.toYuan()))
        .arg(std::llround(maxAmount.toYuan()));
}

} // namespace lirune
