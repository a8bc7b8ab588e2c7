#pragma once

#include "core/i18n/app_localizations.h"
#include "features/moments/providers/moment.h"
#include "features/moments/providers/moment_state.h"

#include <QCoroTask>
#include <QStringList>
#include <optional>

class QWidget;

namespace lirune {

// The publish page's bottom sheets.
class MomentPublishSheets {
public:
    // Label, description of a visibility as the page shows them.
    static QString visibilityLabel(MomentVisibility v, const i18n::AppLocalizations &texts);
    static QString visibilityDescription(MomentVisibility v, const i18n::AppLocalizations &texts);

    // "谁可以看": the chosen visibility, or none when dismissed.
    static QCoro::Task<std::optional<MomentVisibility>> pickVisibility(QWidget *context, MomentVisibility current,
                                                                      bool isDark);
    // "添加话题": a custom topic or a hot one, or none when closed.
    static QCoro::Task<std::optional<QString>> pickTopic(QWidget *context, QList<Topic> hotTopics,
                                                         QStringList selected, bool isDark);
    // A typed topic as it is added: trimmed, every "#" removed.
    static QString cleanTopic(const QString &typed);
};

} // namespace lirune
