/*
 * Shows one of two legal texts fetched from the server. The constructor stacks a loading, an error
 * and a text view, then starts _loadAgreement, which sets _isLoading, _error, _title and _content
 * around one request and calls _buildBody before and after it. _buildBody picks the visible view
 * from that state alone, so the fields must be set before it is called. The text goes through
 * renderMarkdown, which writes colours into the document itself and therefore runs again when the
 * palette changes.
 */
#include "features/auth/pages/agreement_page.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/json/json_reader.h"
#include "core/services/api/api_client.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/navigator.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/page_top_bar.h"
#include "shared/widgets/progress_ring.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QVBoxLayout>

namespace lirune {
namespace {

// A document that never loads a resource: images and style sheets named by
// the text (remote or local) stay empty.
class ClosedTextDocument final : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    // Does not fall back to the base class, whose version would pass the request on to the parent
    // text edit.
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

class ErrorIcon final : public QWidget {
public:
    explicit ErrorIcon(QWidget *parent) : QWidget(parent) { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        LineIcons::paint(p, LineIcon::error, QRectF(rect()), QColor::fromRgba(theme::kGrey));
    }
};

} // namespace

QString agreementEndpoint(AgreementType type) {
    return type == AgreementType::userAgreement ? QStringLiteral("/app/user-agreement")
                                                : QStringLiteral("/app/privacy-policy");
}

QString agreementFallbackTitle(AgreementType type) {
    return i18n::currentTexts().get(type == AgreementType::userAgreement ? u"user_agreement_title" : u"privacy_policy_title");
}

AgreementPage::AgreementPage(AgreementType type, QWidget *parent) : QWidget(parent), _type(type) {
    setObjectName(QStringLiteral("agreementPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *bar = new PageTopBar(LineIcon::back, this);
    QPointer<AgreementPage> self(this);
    // The bar keeps this callback, so it holds a guarded pointer to the page instead of a bare
    // one. Without a navigator around the page a click does nothing.
    bar->onLeading = [self] {
        if (!self) return;
        if (ui::Navigator *nav = ui::Navigator::of(self)) nav->pop();
    };
    // The label belongs to the bar and is found by its object name; if the name does not match,
    // the pointer is null, which _buildBody allows for.
    _titleLabel = bar->findChild<QLabel *>(QStringLiteral("pageTitle"));
    col->addWidget(bar);

    _body = new QStackedWidget(this);
    col->addWidget(_body, 1);

    _loadingView = new QWidget(_body);
    auto *lv = new QVBoxLayout(_loadingView);
    lv->addStretch(1);
    lv->addWidget(new ProgressRing(32, {}, 3, _loadingView), 0, Qt::AlignCenter);
    lv->addStretch(1);
    _body->addWidget(_loadingView);

    _errorView = new QWidget(_body);
    _errorView->setObjectName(QStringLiteral("agreementError"));
    auto *ev = new QVBoxLayout(_errorView);
    ev->addStretch(1);
    ev->addWidget(new ErrorIcon(_errorView), 0, Qt::AlignCenter);
    ev->addSpacing(16);
    _errorText = new QLabel(_errorView);
    _errorText->setObjectName(QStringLiteral("agreementErrorText"));
    _errorText->setTextFormat(Qt::PlainText);
    _errorText->setWordWrap(true);
    _errorText->setAlignment(Qt::AlignCenter);
    _errorText->setFont(theme::appFont(15));
    _errorText->setStyleSheet(QStringLiteral("color:%1;").arg(QColor::fromRgba(theme::kGrey).name()));
    ev->addWidget(_errorText);
    ev->addSpacing(24);
    auto *retry = new QPushButton(i18n::currentTexts().get(u"retry"), _errorView);
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setCursor(Qt::PointingHandCursor);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. _loadAgreement clears the old error first, so a retry goes back to the loading view.
    connect(retry, &QPushButton::clicked, this, [this] { _loadAgreement(); });
    ev->addWidget(retry, 0, Qt::AlignCenter);
    ev->addStretch(1);
    _body->addWidget(_errorView);

    _view = new QTextEdit(_body);
    _view->setObjectName(QStringLiteral("agreementContent"));
    // The view is the parent and so deletes the document with itself. It has to be in place before
    // the first rendering, because renderMarkdown writes into whatever document the view holds
    // then.
    _view->setDocument(new ClosedTextDocument(_view));
    _view->setReadOnly(true);
    _view->setTextInteractionFlags(Qt::NoTextInteraction); // not selectable; links not opened
    _view->setFrameShape(QFrame::NoFrame);
    _view->setContextMenuPolicy(Qt::NoContextMenu);
    _view->viewport()->setCursor(Qt::ArrowCursor);
    _view->setStyleSheet(QStringLiteral("QTextEdit{background:transparent;border:none;padding:0;}"));
    _body->addWidget(_view);

    applyTheme();
    _loadAgreement();
}

AgreementPage::~AgreementPage() = default;

void AgreementPage::open(QWidget *context, AgreementType type) {
    ui::Navigator *nav = ui::Navigator::of(context);
    if (!nav) return;
    // The page is created only once a navigator is found, since its constructor already sends the
    // request.
    nav->push(new AgreementPage(type), ui::PageKind::slide);
}

QString AgreementPage::title() const { return _title.isEmpty() ? agreementFallbackTitle(_type) : _title; }

QCoro::Task<void> AgreementPage::_loadAgreement() {
    _isLoading = true;
    _error.reset();
    // Shows the loading view before the request is awaited. The title is the fallback on the first
    // load, as _title is still empty.
    _buildBody();
    AppContainer *c = AppContainer::current();
    if (!c) co_return;
    auto client = c->read(apiClientProvider);
    // The page can be destroyed while the request is under way. The coroutine then resumes with a
    // dangling this, so no member may be touched between the co_await and the test of self.
    QPointer<AgreementPage> self(this);
    const ApiResponse<Json> r = co_await client->get(agreementEndpoint(_type));
    if (!self) co_return;
    if (r.code == 0 && r.data && r.data->is_object()) {
        try {
            const JsonReader data(*r.data);
            // A missing field becomes an empty string. An empty title makes title() return the
            // fallback; an empty content renders as an empty page, not as an error.
            _title = data.textOrNull("title").value_or(QString());
            _content = data.textOrNull("content").value_or(QString());
        } catch (const std::exception &) {
            _error = i18n::currentTexts().get(u"network_error");
        }
    } else if (r.code == 0 && r.data && !r.data->is_null()) {
        // Data that is not an object cannot be read as the text.
        _error = i18n::currentTexts().get(u"network_error");
    } else {
        // Reached by a nonzero code, and also by code 0 with absent or null data; either way the
        // response's own message is shown.
        _error = r.message;
    }
    // Has to be cleared before _buildBody, which tests it first and would otherwise keep the
    // loading view in front of the result.
    _isLoading = false;
    _buildBody();
}

void AgreementPage::_buildBody() {
    if (_titleLabel) _titleLabel->setText(title());
    if (_isLoading) {
        _body->setCurrentWidget(_loadingView);
    } else if (_error) {
        _errorText->setText(*_error);
        _body->setCurrentWidget(_errorView);
    } else {
        renderMarkdown(_view, _content, theme::AppTheme::isDark());
        _body->setCurrentWidget(_view);
    }
}

// Works in two passes: setMarkdown replaces the whole document with parsed text, then the loop
// overrides the format of each block and of each text piece in it. Since nothing of the old
// document is kept, the function can be called again with the other theme.
void AgreementPage::renderMarkdown(QTextEdit *view, const QString &markdown, bool dark) {
    QTextDocument *doc = view->document();
    doc->setDocumentMargin(16);
    doc->setDefaultFont(theme::appFont(15));
    // MarkdownNoHTML is added to the GitHub dialect so that HTML in the text is not interpreted as
    // markup.
    doc->setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                               QTextDocument::MarkdownNoHTML));
    const QColor text = dark ? QColor(Qt::white) : QColor(0x1A, 0x1A, 0x1A);
    const QColor muted = QColor::fromRgba(theme::kGrey);
    const QColor accent = QColor::fromRgba(theme::kAccent);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat bf = block.blockFormat();
        const int heading = bf.headingLevel();
        const bool quote = bf.intProperty(QTextFormat::BlockQuoteLevel) > 0;
        int size = 15;
        // Left unset for body text so that emphasis survives: in a plain paragraph a bold word
        // stays bold at 15 px, while in a level 1 heading every piece becomes 24 px bold.
        std::optional<int> weight;
        if (heading == 1) {
            size = 24;
            weight = QFont::Bold;
        } else if (heading == 2) {
            size = 20;
            weight = QFont::Bold;
        } else if (heading >= 3) {
            size = 18;
            weight = QFont::DemiBold;
        } else {
            bf.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
        }
        // Qt stores a Markdown rule as this property on a block. The block is stretched to 100
        // percent of the width, and its foreground colours the line.
        if (bf.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
            bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
            bf.setForeground(dark ? QColor(0x2A, 0x2A, 0x2A) : QColor(0xE5, 0xE5, 0xE5));
        }
        QTextCursor(block).setBlockFormat(bf);
        // Each piece keeps its own emphasis; size, weight and colour follow the block.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            QTextCharFormat cf = f.charFormat();
            // The importer marks headings with a relative size adjustment. That and any point size
            // are removed so that the pixel size set below is the one that counts.
            cf.clearProperty(QTextFormat::FontPointSize);
            cf.clearProperty(QTextFormat::FontSizeAdjustment);
            cf.setProperty(QTextFormat::FontPixelSize, size);
            if (weight) cf.setFontWeight(*weight);
            if (quote) cf.setFontItalic(true);
            if (cf.isAnchor()) {
                cf.setForeground(accent); // shown as a link, never opened
                cf.setFontUnderline(true);
            } else {
                cf.setForeground(quote ? muted : text);
            }
            QTextCursor range(doc);
            range.setPosition(f.position());
            // Selects just this piece: with position 10 and length 4 the anchor stays at 10 and
            // the cursor moves to 14. The next call replaces the format there, which is why cf
            // starts as a copy of the piece's own format.
            range.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            range.setCharFormat(cf);
        }
    }
}

void AgreementPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), theme::AppTheme::active().pageBackground);
}

void AgreementPage::applyTheme() {
    // While loading or after an error the text view is not in front, and _buildBody reads the
    // theme itself when it renders later.
    if (!_isLoading && !_error) renderMarkdown(_view, _content, theme::AppTheme::isDark());
}

void AgreementPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyTheme();
}

} // namespace lirune
