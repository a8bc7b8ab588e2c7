#pragma once

#include <QWidget>
#include <functional>

namespace lirune {

enum class SoundOption;

// The alert-tone sheet: its title and hint, then one row per tone (a play
// disc for tones with a sound, a muted disc for none, the label and a check
// mark at the selected tone). The disc previews; the rest of a row chooses
// and closes the sheet.
class AlertToneSheet final : public QWidget {
public:
    AlertToneSheet(const QString &title, const QString &hint, SoundOption selected, QWidget *parent = nullptr);

    std::function<void(SoundOption)> onPreview;
    std::function<void(SoundOption)> onChoose;

    QRect rowRect(int index) const;
    QRect discRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString _title, _hint;
    SoundOption _selected;
};

} // namespace lirune
