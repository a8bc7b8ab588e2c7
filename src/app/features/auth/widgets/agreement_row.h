#pragma once

#include <QWidget>
#include <functional>

namespace lirune {

enum class AgreementType;

// The agreement check of the signed-out pages, centred on one line: a 20 px
// check box, the prefix, the links "《用户协议》" and "《隐私政策》" joined by
// "和". A link opens that text; a tap anywhere else on the row toggles the box.
class AgreementRow final : public QWidget {
public:
    explicit AgreementRow(const QString &prefix, QWidget *parent = nullptr);

    bool isChecked() const { return _checked; }
    void setChecked(bool checked);
    void setPrefix(const QString &prefix);
    QString text() const;

    std::function<void(bool)> onToggled;
    std::function<void(AgreementType)> onOpenAgreement;

    // Where the box and the links are drawn (tests click them).
    QRect checkBoxRect() const;
    QRect linkRect(AgreementType type) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Geometry {
        QRectF box, prefix, userLink, joiner, privacyLink;
    };
    Geometry geometry() const;
    void toggle();

    QString _prefix;
    bool _checked = false;
};

} // namespace lirune
