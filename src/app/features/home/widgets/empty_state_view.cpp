#include "features/home/widgets/empty_state_view.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/home/widgets/home_palette.h"

#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QVBoxLayout>

namespace lirune {

EmptyStateView::Texts EmptyStateView::texts(int tab, i18n::AppLanguage language) {
    const QString code = language.code();
    const int lang = code == QLatin1String("en") ? 2 : code == QLatin1String("zh_TW") ? 1 : 0;
    // [tab][language]: zh_CN, zh_TW, en.
    static const char *const lines[4][3] = {
        {"选择一个聊天开始对话", "選擇一個聊天開始對話", "Select a chat to start messaging"},
        {"选择联系人开始聊天", "選擇聯絡人開始聊天", "Select a contact to start chatting"},
        {"选择一条动态查看详情", "選擇一條動態查看詳情", "Select a post to view details"},
        {"选择设置项查看详情", "選擇設定項查看詳情", "Select a setting to view details"},
    };
    static const char *const hints[4][3] = {
        {"或按 Ctrl+N 创建新聊天", "或按 Ctrl+N 創建新聊天", "or press Ctrl+N to start a new chat"},
        {"或按 Ctrl+N 添加新联系人", "或按 Ctrl+N 添加新聯絡人", "or press Ctrl+N to add a new contact"},
        {"点击动态卡片查看完整内容", "點擊動態卡片查看完整內容", "Click on a post card to view full content"},
        {"点击左侧菜单项进行设置", "點擊左側選單項進行設定", "Click on a menu item to configure"},
    };
    const int row = tab >= 1 && tab <= 3 ? tab : 0;
    return {QString::fromUtf8(lines[row][lang]), QString::fromUtf8(hints[row][lang])};
}

EmptyStateView::EmptyStateView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("emptyState"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addStretch(1);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("emptyStatePicture"));
    picture->setFixedSize(100, 100);
    _movie = new QMovie(QStringLiteral(":/assets/icons/chat/wink_3bcb645d.gif"), QByteArray(), picture);
    _movie->setScaledSize(QSize(100, 100));
    picture->setMovie(_movie);
    col->addWidget(picture, 0, Qt::AlignHCenter);
    col->addSpacing(20);
    _line = new QLabel(this);
    _line->setObjectName(QStringLiteral("emptyStateLine"));
    _line->setTextFormat(Qt::PlainText);
    _line->setAlignment(Qt::AlignCenter);
    _line->setFont(theme::appFont(16, QFont::Medium));
    col->addWidget(_line);
    col->addSpacing(8);
    _hint = new QLabel(this);
    _hint->setObjectName(QStringLiteral("emptyStateHint"));
    _hint->setTextFormat(Qt::PlainText);
    _hint->setAlignment(Qt::AlignCenter);
    _hint->setFont(theme::appFont(13));
    col->addWidget(_hint);
    col->addStretch(1);
    applyColors();
    setContent(0, i18n::AppLanguage::zhCN);
}

void EmptyStateView::setContent(int tab, i18n::AppLanguage language) {
    const Texts t = texts(tab, language);
    _line->setText(t.line);
    _hint->setText(t.hint);
}

QString EmptyStateView::line() const { return _line->text(); }
QString EmptyStateView::hint() const { return _hint->text(); }

void EmptyStateView::applyColors() {
    const HomePalette palette = HomePalette::of(theme::AppTheme::isDark());
    QPalette lp = _line->palette();
    lp.setColor(QPalette::WindowText, palette.text);
    _line->setPalette(lp);
    QPalette hp = _hint->palette();
    hp.setColor(QPalette::WindowText, palette.hint);
    _hint->setPalette(hp);
}

void EmptyStateView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), HomePalette::of(theme::AppTheme::isDark()).content);
}

// The picture plays only while it is on screen.
void EmptyStateView::showEvent(QShowEvent *) { _movie->start(); }
void EmptyStateView::hideEvent(QHideEvent *) { _movie->stop(); }

void EmptyStateView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColors();
}

} // namespace lirune
