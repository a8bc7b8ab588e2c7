#pragma once

#include <QList>
#include <QString>

namespace lirune {

// The payment details of a recharge method's account info: one row per
// member of a JSON object, in its order, labelled by the known keys (others
// by the key itself); any other text is one row labelled "信息" for copying
// and shown without a label.
struct RechargeAccountInfo {
    struct Row {
        QString label;     // shown in the label column; empty for plain text
        QString value;     // shown and copied
        QString copyLabel; // what the copy message names
    };
    static QList<Row> rows(const QString &accountInfo);
    static QString labelFor(const QString &key);
};

} // namespace lirune
