/*
 * Builds a fixed 420 by 200 About dialog with a painted 420 by 150 picture at the top. Below it
 * the version text is drawn twice, in two colours two pixels apart, to give a shadow. A mouse
 * press on the dialog or on any of its three labels accepts it.
 */
#include "TSplashForm.h"

#include "TIconSet.h"
#include "VersionText.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace {

// Drawn for the screen's pixel ratio, in logical pixels.
QPixmap Picture(qreal ratio)
{
    // The physical size is the logical size times the ratio: with ratio 2 the pixmap is 840 by 300
    // pixels, but after setDevicePixelRatio it is painted in 420 by 150 logical coordinates.
    QPixmap picture(static_cast<int>(420 * ratio), static_cast<int>(150 * ratio));
    picture.setDevicePixelRatio(ratio);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 420, 150);
    sky.setColorAt(0, QColor(18, 60, 40));
    sky.setColorAt(1, QColor(40, 120, 80));
    p.fillRect(QRect(0, 0, 420, 150), sky);
    // A faint trace pattern, like the module's board.
    p.setPen(QPen(QColor(255, 255, 255, 28), 2));
    // Each stroke rises to the right over 150 pixels. Starting at -150 lets the first stroke, from
    // (-150,150) to (0,0), reach the top-left corner, so the stripes cover the whole width.
    for (int x = -150; x < 420; x += 26)
        p.drawLine(x, 150, x + 150, 0);
    p.drawPixmap(24, 35, TIconSet::AppPixmap(80, ratio));
    p.setPen(Qt::white);
    QFont title;
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(120, 40, 290, 40), Qt::AlignLeft | Qt::AlignVCenter, "Corvane Brelk");
    QFont subtitle;
    subtitle.setPixelSize(15);
    p.setFont(subtitle);
    p.setPen(QColor(220, 240, 225));
    p.drawText(QRect(122, 80, 290, 30), Qt::AlignLeft | Qt::AlignVCenter,
               "Integrated Development Environment");
    return picture;
}

} // namespace

TSplashForm::TSplashForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint)
{
    setWindowTitle("About the Corvane IDE");
    auto* picture = new QLabel(this);
    picture->setPixmap(Picture(TIconSet::ScreenPixelRatio()));
    picture->move(0, 0);
    picture->installEventFilter(this);

    const QString text =
        "Version: " + QString::fromStdString(VersionText()) + " for Brelk version $5x";
    QFont font;
    font.setPixelSize(14);
    font.setBold(true);
    VersionShadow = new QLabel(text, this);
    VersionShadow->setFont(font);
    VersionShadow->setStyleSheet("color: #b8c4bc;");
    VersionShadow->move(22, 167);
    // Created after the shadow, so this sibling is stacked above it.
    Version = new QLabel(text, this);
    Version->setFont(font);
    Version->setStyleSheet("color: #1c4a30;");
    Version->move(20, 165);
    Version->installEventFilter(this);
    VersionShadow->installEventFilter(this);
    setFixedSize(420, 200);
}

void TSplashForm::mousePressEvent(QMouseEvent*)
{
    accept();
}

bool TSplashForm::eventFilter(QObject* watched, QEvent* event)
{
    // Presses on the filtered labels are consumed and close the dialog like a press on the dialog
    // itself.
    if (event->type() == QEvent::MouseButtonPress) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
