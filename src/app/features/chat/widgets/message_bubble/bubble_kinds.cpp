#include "features/chat/widgets/message_bubble/bubble_kind.h"
#include "features/chat/widgets/message_bubble/plain_bubble.h"

#include <QHash>

namespace lirune {

namespace {

struct BubbleKindTable {
    QHash<int, std::shared_ptr<const BubbleKind>> byType;
    PlainBubble plain;
};

BubbleKindTable &bubbleKindTable() {
    static BubbleKindTable table;
    return table;
}

} // namespace

BubbleKinds::Registration::Registration(std::initializer_list<MessageItemType> types, const Factory &factory) {
    BubbleKinds::add(types, std::shared_ptr<const BubbleKind>(factory()));
}

void BubbleKinds::add(std::initializer_list<MessageItemType> types, std::shared_ptr<const BubbleKind> kind) {
    for (MessageItemType t : types) bubbleKindTable().byType.insert(int(t), kind);
}

const BubbleKind &BubbleKinds::forType(MessageItemType type) {
    const BubbleKindTable &table = bubbleKindTable();
    auto it = table.byType.constFind(int(type));
    return it == table.byType.constEnd() ? static_cast<const BubbleKind &>(table.plain) : **it;
}

bool BubbleKinds::hasOwnKind(MessageItemType type) { return bubbleKindTable().byType.contains(int(type)); }

} // namespace lirune
