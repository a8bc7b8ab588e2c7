#pragma once

#include "core/async/listeners.h"
#include "core/async/scheduler.h"
#include "core/services/api/models/search_message.h"
#include "core/ui/virtual_list.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;

namespace lirune {

class AppContainer;
class ListAvatarPictures;
class ProgressRing;

// Searches the messages of one chat for a keyword. The group and channel
// forms know the chat and search 300 ms after the typing stops; the user form
// looks up the private chat with the user when it opens and searches on every
// change of the text. Only the answer for the text still in the field is
// shown. Rows show the sender (group and channel), the message text and its
// time; a tap on a row does nothing.
class SearchMessagesPage final : public QWidget, private ui::VirtualListAdapter {
public:
    enum class Form { group, channel, user };
    static constexpr qint64 kQuietMs = 300;

    // group and channel: the chat id; user: the other user's id.
    SearchMessagesPage(Form form, QString id, QString name, QWidget *parent = nullptr);
    ~SearchMessagesPage() override;

    QString hint() const;
    QLineEdit *field() const { return _field; }
    const QList<SearchMessageItem> &results() const { return _results; }
    bool isSearching() const { return _isSearching; }
    const std::optional<QString> &chatId() const { return _chatId; }
    // The text under the results when there are none ("" while rows show).
    QString emptyText() const;
    void search(const QString &query);
    void tapRow(int row);

    // "HH:mm" today, "MM-dd HH:mm" this year, else "yyyy-MM-dd".
    static QString formatDate(Timestamp time, Timestamp now);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> _findPrivateChat();
    QCoro::Task<void> _run(QString query);
    void _refresh();
    int rowCount() const override { return int(_results.size()); }
    quint64 rowKey(int row) const override;
    int measureRow(int, int) const override;
    void paintRow(QPainter &painter, int row, const QRect &rect, const ui::RowPaintState &state) const override;

    AppContainer *_container;
    Form _form;
    QString _id;
    QString _name;
    std::optional<QString> _chatId;
    QString _lastQuery;
    QList<SearchMessageItem> _results;
    bool _isSearching = false;
    TimerHandle _quiet;
    QLineEdit *_field;
    ui::VirtualListView *_list;
    ProgressRing *_ring;
    QWidget *_empty;
    QLabel *_emptyText;
    std::unique_ptr<ListAvatarPictures> _pictures;
    Listeners<int, QPoint>::Subscription _clicks;
};

} // namespace lirune
