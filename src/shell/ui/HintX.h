#pragma once
// A hint window with an optional picture under its text: the node editor shows the person
// category under the mouse with it. GUI thread only.
#include <QLabel>
#include <QPixmap>

class TIconHintX : public QLabel {
    Q_OBJECT
public:
    explicit TIconHintX(QWidget *AParent = nullptr);

    // APicture null: text only.
    void SetImage(const QPixmap &APicture) { FImage = APicture; }
    bool HasImage() const { return !FImage.isNull(); }
    // The size the text needs within AMaxWidth, 5 pixels plus the picture's height taller with a
    // picture.
    QSize CalcHintRect(int AMaxWidth, const QString &AHint) const;
    // Sets the text, sizes the window and shows it at AGlobalPos.
    void ActivateHint(const QPoint &AGlobalPos, const QString &AHint, int AMaxWidth = 500);

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    QPixmap FImage;
};
