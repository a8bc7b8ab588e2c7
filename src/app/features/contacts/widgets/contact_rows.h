#pragma once

#include "core/ui/virtual_list.h"
#include "features/contacts/utils/contact_grouping.h"
#include "shared/widgets/list_avatar_pictures.h"

#include <QSet>
#include <functional>

namespace lirune {

// The contacts page's sections in a virtual list: one header row per letter,
// then that letter's contacts. Rows are painted; none is a widget.
class ContactRows final : public ui::VirtualListAdapter {
public:
    static constexpr int kHeaderHeight = 30;
    static constexpr int kRowHeight = 66;
    static constexpr int kLeft = 16;
    static constexpr int kAvatar = 46;
    static constexpr int kAvatarRadius = 9;
    static constexpr int kDividerInset = 74;
    static constexpr QRgb kOnlineGreen = 0xFF4FAE4E;

    struct Row {
        int section = 0;
        int contact = -1; // -1: the section's header
    };

    explicit ContactRows(ui::VirtualListView *view);
    ~ContactRows() override;

    void setSections(QList<ContactSection> sections);
    void setOfficialUsers(QSet<QString> uuids);
    // "Now" for the presence texts.
    void setNow(std::function<Timestamp()> now) { _now = std::move(now); }

    const QList<ContactSection> &sections() const { return _sections; }
    const Row &row(int index) const { return _rows[size_t(index)]; }
    const ContactItem *contactAt(int index) const;
    // The list row of a section's header, or -1.
    int headerRowOf(const QString &letter) const;
    bool isOfficial(const ContactItem &c) const;
    // The avatar's rectangle inside a contact row at this row rectangle.
    static QRect avatarRect(const QRect &row);
    // The status line of a row: its text and whether it is the green "在线".
    static QString statusText(const ContactItem &c, Timestamp now, bool *online = nullptr,
                              const i18n::AppLocalizations &texts = i18n::AppLocalizations(i18n::AppLanguage::zhCN));

    int rowCount() const override { return int(_rows.size()); }
    quint64 rowKey(int row) const override;
    int measureRow(int row, int width) const override;
    int estimatedRowHeight() const override { return kRowHeight; }
    void paintRow(QPainter &painter, int row, const QRect &rect, const ui::RowPaintState &state) const override;

private:
    void paintHeader(QPainter &p, const QRect &rect, const QString &letter) const;
    void paintContact(QPainter &p, const QRect &rect, const ContactItem &c, bool divider, bool hovered) const;

    ui::VirtualListView *_view;
    QList<ContactSection> _sections;
    std::vector<Row> _rows;
    QSet<QString> _official;
    std::function<Timestamp()> _now;
    mutable ListAvatarPictures _pictures;
};

} // namespace lirune
