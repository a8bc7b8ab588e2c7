#pragma once

#include "features/wallet/models/money.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace lirune {

struct WithdrawMethod;

enum class FormFieldType { text, phone, number, idCard, bankCard, select };

// One input of a withdraw method's form, as the server describes it.
struct FormFieldConfig {
    QString key;
    QString label;
    std::optional<QString> hint;
    FormFieldType type = FormFieldType::text;
    bool required = true;
    std::optional<QStringList> options;
    std::optional<int> maxLength;

    // "phone", "number", "bankCard", "idCard" and "select" exactly; anything else is text.
    static FormFieldType _parseFieldType(const QString &text);
    // The text a field may hold after an edit: digits only for phone (at most
    // 11), number and bank card; digits and X/x for an identity card; then cut
    // to maxLength.
    QString filtered(const QString &text) const;
    // The message under an empty required field, or nothing.
    std::optional<QString> validate(const QString &value) const;
};

// The withdraw page's form of one server method.
struct WithdrawMethodConfig {
    QString id;
    QString name;
    QString icon;
    QList<FormFieldConfig> fields;
    Money minAmount;
    Money maxAmount;
    std::optional<QString> description; // the fee line, in the language it was last set in
    double fee = 0;                      // percent
    bool isEnabled = false;

    static WithdrawMethodConfig from(const WithdrawMethod &method);
    // Sets the fee line again in the language of the moment.
    void retranslate();
    // The fields of a "fields" text; empty when the text is not a JSON array
    // of well-formed field objects (never a partial list).
    static QList<FormFieldConfig> parseFields(const QString &text);

    // The method's id as a number for the request (0 when it does not read).
    qint64 numericId() const;
    // Whether a withdrawal of `amount` with these field texts may be sent:
    // an amount within the limits and every required field filled.
    bool canSubmit(Money amount, const QHash<QString, QString> &values) const;
    // "单笔限额：¥10 - ¥50000".
    QString limitsText() const;
};

} // namespace lirune
