#pragma once

#include "features/chat/providers/message_reconcile.h"

#include <QList>
#include <optional>

namespace lirune {

// Merges pages into a list the way reconcileMessages(list + page) would,
// while going over only the page and the positions it meets: the keys of the
// list are kept from one merge to the next as long as nothing else changed
// the list. A list whose keys meet each other, or that is out of order, goes
// the whole way through reconcileMessages.
class MessagePageMerger {
public:
    struct Outcome {
        qsizetype appended = 0;   // items added at the end of the list
        bool othersKept = false;  // every item held before is unchanged and in place
        // The list as it was when a held item was merged into or moved: those
        // who read the held items in place can compare with it while it lives.
        MessageItems replaced;
    };

    // `list` is the result of this merger's last merge unless forget() was
    // called since. A page that only adds items at the end, in order, is
    // appended in place: the held items are neither copied nor touched.
    Outcome merge(MessageItems &list, const QList<MessageItem> &page);
    // The list changed some other way: its keys are read again at the next merge.
    void forget() { _keys.reset(); }

private:
    bool adopt(const MessageItems &list);
    // Whether merging the page leaves every held item alone and appends its
    // items in order (no page item meets a held one).
    bool onlyAppends(const MessageItems &list, const QList<MessageItem> &page) const;

    std::optional<MessageKeys> _keys;
    qsizetype _size = -1;
};

} // namespace lirune
