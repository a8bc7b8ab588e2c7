#include "features/settings/pages/faq_page.h"

#include "core/config/config_file.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/i18n/localized_texts.h"
#include "features/auth/widgets/page_top_bar.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "features/settings/widgets/settings_list_parts.h"
#include "features/settings/widgets/settings_page_frame.h"
#include "shared/widgets/haptic_feedback.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {

const QList<FAQCategory> &faqCategories() {
    static const QList<FAQCategory> categories{
        {QStringLiteral("入门指南"), QStringLiteral("rocket"), 0xFF1E9AFE,
         {{QStringLiteral("如何注册账号？"),
           QStringLiteral("在应用中选择注册，填写用户名和密码即可创建账号。用户名注册后不能修改，请谨慎选择。")},
          {QStringLiteral("如何添加联系人？"),
           QStringLiteral("在联系人页面点击右上角的加号，按用户名或关键词搜索并添加用户；公开的群组和频道也可以通过搜索加入。")},
          {QStringLiteral("如何创建群组？"),
           QStringLiteral("在联系人页面选择新建群组，勾选要邀请的联系人并填写群名称即可。群成员、角色和禁言都在群内管理。")},
          {QStringLiteral("如何创建频道？"),
           QStringLiteral("在联系人页面选择新建频道，填写名称和简介即可。频道可以公开订阅，成员可以阅读频道消息。")}}},
        {QStringLiteral("联系人"), QStringLiteral("people"), 0xFF5856D6,
         {{QStringLiteral("联系人列表为什么是空的？"),
           QStringLiteral("进入 App 时会同步官方默认联系人；其他联系人可以在联系人页面点击加号添加。若提示对方已是联系人，返回联系人页面下拉刷新即可看到。")},
          {QStringLiteral("在线状态会实时更新吗？"),
           QStringLiteral("会。联系人上线或下线时，在线状态和最后在线时间会自动更新，无需手动刷新。")},
          {QStringLiteral("如何修改联系人备注？"),
           QStringLiteral("在与联系人的聊天页面或其资料页中编辑备注，备注仅自己可见。")}}},
        {QStringLiteral("聊天与消息"), QStringLiteral("chat"), 0xFFFF9500,
         {{QStringLiteral("消息发送失败怎么办？"),
           QStringLiteral("请先检查网络连接。网络正常时可以依次尝试：\n1. 下拉聊天列表刷新；\n2. 重新启动应用；\n3. 确认对方是否已将你屏蔽。")},
          {QStringLiteral("如何撤回消息？"),
           QStringLiteral("长按消息并选择撤回。只能撤回自己发送的消息，且需在规定时间内操作。")},
          {QStringLiteral("如何发送图片、语音、文件？"),
           QStringLiteral("点击输入框旁的加号，可以选择图片、拍照、视频、语音和文件；图片和文件从电脑中选取后发送。")},
          {QStringLiteral("如何编辑或删除已发消息？"),
           QStringLiteral("长按消息选择编辑或删除。编辑后会保留编辑记录；删除仅对自己隐藏该消息，对方可能仍能看到。")},
          {QStringLiteral("聊天记录可以清空吗？"),
           QStringLiteral("可以。在聊天详情或群组、频道设置中选择清空聊天记录，会同时删除本地和服务器上的会话消息，且无法恢复。")}}},
        {QStringLiteral("动态广场"), QStringLiteral("compass"), 0xFFFF2D55,
         {{QStringLiteral("如何发布动态？"),
           QStringLiteral("在动态页面点击右上角的加号，可以发布文字、图片或视频，并选择所有人、仅联系人、指定的人或仅自己可见。")},
          {QStringLiteral("如何点赞和评论？"),
           QStringLiteral("在动态卡片上点赞；点击评论图标查看和发表评论。点赞和评论都会通知对方。")},
          {QStringLiteral("如何屏蔽某条动态或用户？"),
           QStringLiteral("长按动态卡片，选择屏蔽该动态或其作者。被屏蔽的动态不会再出现在你的列表中。")},
          {QStringLiteral("如何举报不当内容？"),
           QStringLiteral("长按动态或消息，选择举报，填写原因后提交。我们会尽快处理。")}}},
        {QStringLiteral("隐私与安全"), QStringLiteral("shield"), 0xFF34C759,
         {{QStringLiteral("聊天记录安全吗？"),
           QStringLiteral("消息在传输和存储时由服务器加密，只有会话成员可以阅读。请妥善保管密码并定期修改。")},
          {QStringLiteral("如何屏蔽某人？"),
           QStringLiteral("在与该用户的聊天中，打开右上角的资料或设置并选择屏蔽。被屏蔽的用户可在设置的屏蔽列表中管理。")},
          {QStringLiteral("如何管理设备和会话？"),
           QStringLiteral("在设置中可以查看已登录的设备和活跃会话，并可以退出或终止它们。")},
          {QStringLiteral("如何删除我的账号？"),
           QStringLiteral("在设置的隐私与安全中选择删除账号。删除后账号及其数据将无法恢复。")}}},
        {QStringLiteral("账号与设置"), QStringLiteral("gear"), 0xFFAF52DE,
         {{QStringLiteral("如何修改昵称和头像？"),
           QStringLiteral("在设置的个人资料页中修改昵称、头像和简介；头像可以拍照或从相册选择。")},
          {QStringLiteral("如何修改密码？"),
           QStringLiteral("登录后在设置的账号与安全或修改密码中，输入旧密码和新密码即可。")},
          {QStringLiteral("如何设置聊天背景和字体？"),
           QStringLiteral("在聊天设置中可以更换聊天背景（纯色、渐变或自己的图片）并调整字体大小。")},
          {QStringLiteral("如何开启/关闭通知？"),
           QStringLiteral("在通知设置中管理消息通知、声音和振动；系统设置中也需要允许本应用的通知。")}}},
    };
    return categories;
}

QList<FAQCategory> filterFaq(const QList<FAQCategory> &categories, const QString &search) {
    if (search.isEmpty()) return categories;
    const QString needle = search.toLower();
    QList<FAQCategory> out;
    for (const FAQCategory &c : categories) {
        FAQCategory kept = c;
        kept.items.clear();
        for (const FAQItem &item : c.items)
            if (item.question.toLower().contains(needle) || item.answer.toLower().contains(needle)) kept.items.append(item);
        if (!kept.items.isEmpty()) out.append(kept);
    }
    return out;
}

namespace {

i18n::AppLocalizations faqTexts(AppContainer &c) {
    return i18n::AppLocalizations(c.read(i18n::languageProvider)->state());
}

QLabel *faqLabel(const QString &text, double size, QWidget *parent, int weight = QFont::Normal) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(theme::appFont(size, weight));
    return l;
}

} // namespace

FAQPage::FAQPage(AppContainer &container, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container), _desktop(isDesktop), _categories(faqCategories()) {
    setObjectName(QStringLiteral("faqPage"));
    auto *texts = new i18n::LocalizedTexts(container, this);
    PageTopBar *bar = nullptr;
    QVBoxLayout *col = buildSettingsPageFrame(this, isDesktop, QString(), &bar);
    if (bar) texts->bindTo(bar, QStringLiteral("faq_title"), &PageTopBar::setTitle);
    QWidget *inner = col->parentWidget();
    _search = new QLineEdit(inner);
    _search->setObjectName(QStringLiteral("faqSearch"));
    texts->bindTo(_search, QStringLiteral("search_question"), &QLineEdit::setPlaceholderText);
    _search->setClearButtonEnabled(true);
    _search->addAction(LineIcons::icon(LineIcon::search, 18, QColor(0x8A8A8A)), QLineEdit::LeadingPosition);
    _search->setMinimumHeight(40);
    col->addWidget(_search);
    auto *listHost = new QWidget(inner);
    _list = new QVBoxLayout(listHost);
    _list->setContentsMargins(0, 8, 0, 0);
    _list->setSpacing(12);
    col->addWidget(listHost);
    _empty = new QWidget(inner);
    _empty->setObjectName(QStringLiteral("faqEmpty"));
    auto *emptyCol = new QVBoxLayout(_empty);
    auto *emptyText = faqLabel(QString(), 15, _empty);
    emptyText->setObjectName(QStringLiteral("faqEmptyText"));
    texts->bindTo(emptyText, QStringLiteral("no_questions_found"), &QLabel::setText);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(emptyText);
    auto *help = new QPushButton(_empty);
    texts->bindTo(help, QStringLiteral("contact_support_for_help"), &QPushButton::setText);
    help->setObjectName(QStringLiteral("faqEmptySupport"));
    help->setFlat(true);
    connect(help, &QPushButton::clicked, this, [this] { _contactSupport(); });
    emptyCol->addWidget(help, 0, Qt::AlignHCenter);
    col->addWidget(_empty);
    col->addStretch(1);
    if (!isDesktop) {
        auto *fab = new QPushButton(this);
        fab->setObjectName(QStringLiteral("faqSupportButton"));
        texts->bindTo(fab, QStringLiteral("contact_support"), &QWidget::setToolTip);
        fab->setIcon(LineIcons::icon(LineIcon::people, 24, Qt::white));
        fab->setFixedSize(56, 56);
        fab->setStyleSheet(QStringLiteral("QPushButton { background: #1E9AFE; border-radius: 28px; }"));
        connect(fab, &QPushButton::clicked, this, [this] { _contactSupport(); });
        fab->raise();
    }
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &t) {
        _searchText = t;
        rebuild();
    });
    rebuild();
}

FAQPage::~FAQPage() = default;

QStringList FAQPage::shownHeaders() const { return _headers; }

void FAQPage::rebuild() {
    while (QLayoutItem *item = _list->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    _headers.clear();
    const QList<FAQCategory> shown = filterFaq(_categories, _searchText);
    for (const FAQCategory &c : shown) {
        auto *card = new SettingsCard(_list->parentWidget());
        card->setObjectName(QStringLiteral("faqCategory"));
        auto *header = new SettingsListRow(card);
        header->setTitle(c.title);
        header->setTitleColor(QColor::fromRgba(c.color));
        header->setValue(QString::number(c.items.size()) + QStringLiteral(" 个问题"));
        header->setCursor(Qt::ArrowCursor);
        card->addRow(header);
        _headers << c.title + QLatin1Char('|') + QString::number(c.items.size()) + QStringLiteral(" 个问题");
        for (const FAQItem &item : c.items) {
            auto *row = new SettingsListRow(card);
            row->setObjectName(QStringLiteral("faqQuestion"));
            row->setTitle(item.question);
            row->setChevron(true);
            row->onTap = [this, item] { _showAnswer(item); };
            card->addRow(row);
        }
        _list->addWidget(card);
    }
    _empty->setVisible(shown.isEmpty());
    if (QWidget *fab = findChild<QWidget *>(QStringLiteral("faqSupportButton"))) {
        fab->move(width() - 72, height() - 72);
        fab->raise();
    }
}

void FAQPage::_showAnswer(const FAQItem &item) {
    HapticFeedback::selection();
    const i18n::AppLocalizations l = faqTexts(_container);
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("faqAnswerSheet"));
    auto *col = new QVBoxLayout(sheet);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(14);
    col->addWidget(faqLabel(item.question, 18, sheet, QFont::DemiBold));
    auto *answer = faqLabel(item.answer, 15, sheet);
    answer->setObjectName(QStringLiteral("faqAnswer"));
    col->addWidget(answer);
    col->addWidget(faqLabel(l.get(u"was_this_helpful"), 14, sheet));
    auto *buttons = new QHBoxLayout;
    auto *yes = new QPushButton(LineIcons::icon(LineIcon::heart, 18, QColor(0x34C759)), l.get(u"helpful"), sheet);
    yes->setObjectName(QStringLiteral("faqHelpful"));
    auto *no = new QPushButton(LineIcons::icon(LineIcon::close, 18, QColor(0xFF3B30)), l.get(u"not_helpful"), sheet);
    no->setObjectName(QStringLiteral("faqNotHelpful"));
    buttons->addWidget(yes, 1);
    buttons->addWidget(no, 1);
    col->addLayout(buttons);
    QPointer<FAQPage> self(this);
    connect(yes, &QPushButton::clicked, sheet, [self, sheet] {
        ui::ModalRoute::closeFrom(sheet);
        if (self) ui::MessageBar::show(self, faqTexts(self->_container).get(u"thank_you_feedback"));
    });
    connect(no, &QPushButton::clicked, sheet, [self, sheet] {
        ui::ModalRoute::closeFrom(sheet);
        if (self) self->_contactSupport();
    });
    (void)ui::showBottomSheet(this, sheet);
}

void FAQPage::_contactSupport() {
    HapticFeedback::selection();
    const i18n::AppLocalizations l = faqTexts(_container);
    const ConfigFile config = ConfigFile::load();
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("faqSupportSheet"));
    auto *col = new QVBoxLayout(sheet);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    auto *title = faqLabel(l.get(u"contact_support"), 18, sheet, QFont::DemiBold);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *text = faqLabel(l.get(u"support_description"), 14, sheet);
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    auto *card = new SettingsCard(sheet);
    auto *online = new SettingsListRow(card);
    online->setObjectName(QStringLiteral("faqOnlineSupport"));
    online->setTitle(l.get(u"online_support"));
    online->setSubtitle(l.get(u"online_support_hint"));
    online->setChevron(true);
    card->addRow(online);
    auto *qq = new SettingsListRow(card);
    qq->setObjectName(QStringLiteral("faqQqSupport"));
    qq->setTitle(l.get(u"qq_support"));
    qq->setSubtitle(QStringLiteral("QQ：") + config.qqSupportNumber);
    qq->setChevron(true);
    card->addRow(qq);
    col->addWidget(card);
    QPointer<FAQPage> self(this);
    const QString link = config.onlineSupportLink;
    const QString number = config.qqSupportNumber;
    online->onTap = [self, sheet, link] {
        ui::ModalRoute::closeFrom(sheet);
        QGuiApplication::clipboard()->setText(link);
        if (self) ui::MessageBar::show(self, QStringLiteral("在线客服链接已复制，请粘贴到浏览器打开"));
    };
    qq->onTap = [self, sheet, number] {
        ui::ModalRoute::closeFrom(sheet);
        QGuiApplication::clipboard()->setText(number);
        if (self) ui::MessageBar::show(self, QStringLiteral("QQ ") + number + QStringLiteral(" 已复制到剪贴板"));
    };
    (void)ui::showBottomSheet(this, sheet);
}

} // namespace lirune
