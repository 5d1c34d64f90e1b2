/*
 * Supplies the IDE's icons and small images, each painted with QPainter onto a transparent canvas
 * sized in logical pixels at a given device pixel ratio. Icon looks a role up in the desktop theme
 * through a fixed name table and falls back to the painted image, caching the result per role for
 * the rest of the program's run. The shape helpers set their own pen and brush and leave them set,
 * so code after a call draws with the helper's last pen and brush unless it changes them.
 * IconAtEveryRatio turns a painting function into a QIcon holding images at ratio 1, ratio 2 and
 * the highest screen ratio.
 */
#include "TIconSet.h"

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <functional>

namespace TIconSet {

namespace {

// The logical edge of each toolbar icon: Painted draws in a 32 by 32 coordinate space, and the
// redo mirror flips about it.
constexpr int kSize = 32;
// Outline colour shared by the shapes; kPaper fills pages and labels, and kAccent colours the undo
// arrow, the floppy body, the program arrow and the help circle.
const QColor kInk(60, 72, 88);
const QColor kPaper(250, 250, 250);
const QColor kAccent(46, 116, 196);

// A transparent pixmap of `size` logical pixels drawn with `ratio` device pixels each; a
// painter on it works in logical pixels.
QPixmap Canvas(int size, qreal ratio)
{
    // Rounds up so a fractional ratio still covers the whole logical square: 32 at 1.5 gives 48
    // device pixels, and 14 at 1.25 gives ceil(17.5) = 18.
    const int device = static_cast<int>(std::ceil(size * ratio));
    QPixmap pixmap(device, device);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Painted for the ordinary and the doubled density, and for the screens' own.
QIcon IconAtEveryRatio(const std::function<QPixmap(qreal)>& paint)
{
    QIcon icon;
    // ScreenPixelRatio is read each time an icon is made; when it is 1 or 2, that density is
    // painted and added a second time.
    for (qreal ratio : {qreal(1), qreal(2), ScreenPixelRatio()})
        icon.addPixmap(paint(ratio));
    return icon;
}

// Draws a sheet inside r with its top-right corner cut 7 pixels each way, then the two fold lines
// of that dog-ear; it leaves the paper brush and the 1.6 ink pen set.
void Page(QPainter& p, QRectF r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 7, r.top());
    path.lineTo(r.right(), r.top() + 7);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setBrush(kPaper);
    p.setPen(QPen(kInk, 1.6));
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - 7, r.top()), QPointF(r.right() - 7, r.top() + 7));
    p.drawLine(QPointF(r.right() - 7, r.top() + 7), QPointF(r.right(), r.top() + 7));
}

// Proportions follow r, so the 18-pixel disks of "saveall" shrink with it; for r 22 wide, the
// label is 13.2 by 7.7 and the dark shutter is 11 by 6.6, ending 1.1 above the bottom edge.
void Floppy(QPainter& p, QRectF r)
{
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(kAccent);
    p.drawRoundedRect(r, 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(r.left() + r.width() * 0.2, r.top() + 2, r.width() * 0.6, r.height() * 0.35));
    p.setBrush(kInk);
    p.drawRect(QRectF(r.left() + r.width() * 0.25, r.bottom() - r.height() * 0.35, r.width() * 0.5,
                      r.height() * 0.3));
}

// A play triangle fixed in the 32-pixel space, outlined in a darker shade of its fill.
void Triangle(QPainter& p, QColor colour)
{
    QPainterPath play;
    play.moveTo(10, 6);
    play.lineTo(26, 16);
    play.lineTo(10, 26);
    play.closeSubpath();
    p.setPen(QPen(colour.darker(140), 1.4));
    p.setBrush(colour);
    p.drawPath(play);
}

// Eight teeth, each a bar from 1.25 to 0.75 radii out, drawn while the painter turns 45 degrees
// after each one; eight turns make a full 360, and save and restore undo the translation. Radius 9
// at (16, 16) reaches 11.25 out, from 4.75 to 27.25, inside the canvas.
void Gear(QPainter& p, QPointF centre, double radius, QColor colour)
{
    p.save();
    p.translate(centre);
    p.setPen(QPen(colour.darker(150), 1.2));
    p.setBrush(colour);
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-radius * 0.18, -radius * 1.25, radius * 0.36, radius * 0.5));
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), radius, radius);
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(0, 0), radius * 0.4, radius * 0.4);
    p.restore();
}

// Legs and antennae are drawn first, then the filled body and its centre seam, all outlined in
// ink.
void Bug(QPainter& p, QColor colour)
{
    p.setPen(QPen(kInk, 1.6));
    for (int y : {12, 17, 22}) {
        p.drawLine(QPointF(9, y - 2), QPointF(4, y));
        p.drawLine(QPointF(23, y - 2), QPointF(28, y));
    }
    p.drawLine(QPointF(13, 7), QPointF(10, 3));
    p.drawLine(QPointF(19, 7), QPointF(22, 3));
    p.setBrush(colour);
    p.drawEllipse(QRectF(9, 8, 14, 20));
    p.drawLine(QPointF(16, 10), QPointF(16, 28));
}

// Paints the built-in image for role at ratio in the 32-pixel space; a role matching no branch
// leaves the transparent canvas blank. Roles sharing a branch ("undo"/"redo", "resume"/"run",
// "help"/"about", "exit"/"close") differ at most by a mirror or one letter.
QPixmap Painted(const QString& role, qreal ratio)
{
    QPixmap pixmap = Canvas(kSize, ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (role == "new") {
        Page(p, QRectF(7, 3, 18, 26));
        p.setPen(QPen(QColor(230, 160, 0), 2));
        p.drawLine(QPointF(22, 20), QPointF(22, 30));
        p.drawLine(QPointF(17, 25), QPointF(27, 25));
    } else if (role == "open") {
        p.setPen(QPen(kInk, 1.6));
        p.setBrush(QColor(236, 190, 80));
        p.drawRoundedRect(QRectF(3, 8, 26, 19), 2, 2);
        p.setBrush(QColor(250, 214, 120));
        QPainterPath flap;
        flap.moveTo(3, 27);
        flap.lineTo(8, 14);
        flap.lineTo(30, 14);
        flap.lineTo(28, 27);
        flap.closeSubpath();
        p.drawPath(flap);
    } else if (role == "save") {
        Floppy(p, QRectF(5, 5, 22, 22));
    } else if (role == "saveall") {
        Floppy(p, QRectF(3, 3, 18, 18));
        Floppy(p, QRectF(11, 11, 18, 18));
    } else if (role == "cut") {
        p.setPen(QPen(kInk, 2));
        p.drawLine(QPointF(10, 4), QPointF(20, 22));
        p.drawLine(QPointF(22, 4), QPointF(12, 22));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(200, 40, 40), 2.2));
        p.drawEllipse(QPointF(9, 25), 4, 4);
        p.drawEllipse(QPointF(23, 25), 4, 4);
    } else if (role == "copy") {
        Page(p, QRectF(4, 3, 16, 20));
        Page(p, QRectF(12, 9, 16, 20));
    } else if (role == "paste") {
        p.setPen(QPen(kInk, 1.6));
        p.setBrush(QColor(190, 140, 80));
        p.drawRoundedRect(QRectF(5, 5, 20, 24), 2, 2);
        p.setBrush(kInk);
        p.drawRect(QRectF(11, 3, 8, 5));
        Page(p, QRectF(14, 12, 14, 18));
    } else if (role == "undo" || role == "redo") {
        if (role == "redo") {   // the same arrow, turned the other way
            // Maps x to 32 - x, so the arrowhead's tip at x 3 lands at 29; it is applied before
            // any drawing, so the whole shape is mirrored.
            p.translate(kSize, 0);
            p.scale(-1, 1);
        }
        QPainterPath arc;
        arc.moveTo(8, 14);
        arc.cubicTo(12, 6, 26, 6, 26, 17);
        arc.cubicTo(26, 24, 20, 27, 14, 27);
        p.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
        // The head is drawn after the curve and without an outline; it covers the curve's
        // round-capped start at (8, 14).
        QPainterPath head;
        head.moveTo(3, 9);
        head.lineTo(13, 9);
        head.lineTo(7, 19);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawPath(head);
    } else if (role == "options") {
        Gear(p, QPointF(16, 16), 9, QColor(140, 150, 165));
    } else if (role == "compile") {
        Page(p, QRectF(4, 3, 17, 23));
        Gear(p, QPointF(22, 22), 6, QColor(90, 160, 90));
    } else if (role == "program") {
        p.setPen(QPen(kInk, 1.4));
        // Pins at x 9, 13, 17 and 21, running out from the chip body's top and bottom edges.
        for (int x = 9; x <= 23; x += 4) {
            p.drawLine(QPointF(x, 18), QPointF(x, 15));
            p.drawLine(QPointF(x, 28), QPointF(x, 31));
        }
        p.setBrush(QColor(50, 50, 60));
        p.drawRoundedRect(QRectF(6, 18, 20, 10), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        // The arrow's tip stops at y 15, level with the tops of the upper pins.
        QPainterPath arrow;
        arrow.moveTo(13, 1);
        arrow.lineTo(19, 1);
        arrow.lineTo(19, 7);
        arrow.lineTo(24, 7);
        arrow.lineTo(16, 15);
        arrow.lineTo(8, 7);
        arrow.lineTo(13, 7);
        arrow.closeSubpath();
        p.drawPath(arrow);
    } else if (role == "debug") {
        Bug(p, QColor(120, 180, 90));
    } else if (role == "resume" || role == "run") {
        Triangle(p, QColor(70, 170, 70));
    } else if (role == "stop") {
        p.setPen(QPen(QColor(150, 30, 30), 1.4));
        p.setBrush(QColor(210, 50, 50));
        p.drawRoundedRect(QRectF(7, 7, 18, 18), 2, 2);
    } else if (role == "help" || role == "about") {
        p.setPen(QPen(kAccent.darker(130), 1.4));
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(16, 16), 13, 13);
        p.setPen(Qt::white);
        // A default QFont at 19 pixels, bold, centred in the circle's 26-pixel box.
        QFont font;
        font.setPixelSize(19);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, role == "help" ? "?" : "i");
    } else if (role == "print") {
        p.setPen(QPen(kInk, 1.6));
        p.setBrush(QColor(200, 200, 205));
        p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
        // Page leaves the 1.6 ink pen set, and the paper-filled output sheet below reuses it.
        Page(p, QRectF(9, 3, 14, 10));
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 20, 14, 9));
    } else if (role == "find") {
        p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(19, 19), QPointF(28, 28));
        p.setPen(QPen(kInk, 2));
        p.setBrush(QColor(200, 225, 250));
        p.drawEllipse(QPointF(13, 13), 8, 8);
    } else if (role == "breakpoint") {
        p.setPen(QPen(QColor(150, 20, 20), 1.4));
        p.setBrush(QColor(220, 40, 40));
        p.drawEllipse(QPointF(16, 16), 9, 9);
    } else if (role == "exit" || role == "close") {
        p.setPen(QPen(QColor(190, 50, 50), 3.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 9), QPointF(23, 23));
        p.drawLine(QPointF(23, 9), QPointF(9, 23));
    } else if (role == "app") {
        // AppPixmap carries its own device pixel ratio, so it lands at 32 logical pixels on this
        // canvas of the same ratio.
        p.drawPixmap(0, 0, AppPixmap(kSize, ratio));
    }
    return pixmap;
}

// Theme names, built once, for the roles a freedesktop theme provides; "saveall", "compile",
// "program", "debug", "breakpoint" and "app" have no entry and are always drawn here.
const QHash<QString, QString>& ThemeNames()
{
    static const QHash<QString, QString> names = {
        {"new", "document-new"}, {"open", "document-open"}, {"save", "document-save"},
        {"cut", "edit-cut"}, {"copy", "edit-copy"}, {"paste", "edit-paste"},
        {"undo", "edit-undo"}, {"redo", "edit-redo"}, {"help", "help-contents"}, {"print", "document-print"},
        {"find", "edit-find"}, {"about", "help-about"}, {"exit", "application-exit"},
        {"close", "window-close"}, {"run", "media-playback-start"},
        {"resume", "media-playback-start"}, {"stop", "media-playback-stop"},
        {"options", "preferences-system"}};
    return names;
}

} // namespace

// Starts at 1, so with no screens, or only screens below 1, the result is 1; with screens at 1 and
// 2 it is 2.
qreal ScreenPixelRatio()
{
    qreal ratio = 1;
    for (const QScreen* screen : QGuiApplication::screens())
        ratio = std::max(ratio, screen->devicePixelRatio());
    return ratio;
}

// Leaves a named theme alone unless it is "hicolor", the bare fallback theme; otherwise it takes
// Adwaita from the first search path holding that folder, and changes nothing when none does. Icon
// caches what it first finds per role, so a role requested before this runs keeps whatever it got
// then.
void SelectTheme()
{
    const QString current = QIcon::themeName();
    if (!current.isEmpty() && current != "hicolor")
        return;
    for (const QString& folder : QIcon::themeSearchPaths())
        if (QDir(folder + "/Adwaita").exists()) {
            QIcon::setThemeName("Adwaita");
            return;
        }
}

QIcon Icon(const QString& role)
{
    // Lasts for the rest of the program's run and gains an entry on each role's first call; later
    // calls return the cached QIcon without consulting the theme again.
    static QHash<QString, QIcon> cache;
    if (auto it = cache.find(role); it != cache.end())
        return *it;
    QIcon icon;
    // QIcon::fromTheme yields a null icon when the theme lacks the name, and that sends the role
    // on to painting below.
    if (auto name = ThemeNames().find(role); name != ThemeNames().end())
        icon = QIcon::fromTheme(*name);
    // The program's icon skips the theme: images at 16, 32, 64 and 128 logical pixels, plus 64 at
    // ratio 2, which is 128 device pixels.
    if (role == "app") {
        // Window lists and task switchers want it large too.
        for (int size : {16, 32, 64, 128})
            icon.addPixmap(AppPixmap(size, 1));
        icon.addPixmap(AppPixmap(64, 2));
    }
    if (icon.isNull())
        icon = IconAtEveryRatio([&role](qreal ratio) { return Painted(role, ratio); });
    // An unknown role is cached too, with its blank painted images.
    cache.insert(role, icon);
    return icon;
}

QIcon TabImage(int index)
{
    return IconAtEveryRatio([index](qreal ratio) { return TabPixmap(index, ratio); });
}

QPixmap TabPixmap(int index, qreal ratio)
{
    QPixmap pixmap = Canvas(16, ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A small box (the project); the active project's is green with a tick.
    const bool active = index == 20;
    p.setPen(QPen(active ? QColor(30, 110, 40) : QColor(80, 90, 110), 1.2));
    p.setBrush(active ? QColor(90, 190, 90) : QColor(170, 185, 210));
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 10), 1.5, 1.5);
    p.drawLine(QPointF(1.5, 6.5), QPointF(14.5, 6.5));
    if (active) {
        // The tick's two strokes meet at (7, 12), white so they stand out on the green fill.
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 10), QPointF(7, 12));
        p.drawLine(QPointF(7, 12), QPointF(11, 8));
    }
    return pixmap;
}

// Only "BreakPoint" gets the red dot; any other name, "CurrentLine" among them, gets the green
// right-pointing arrow. The header's default ratio is the highest screen ratio, read at each call.
QPixmap GutterImage(const QString& name, qreal ratio)
{
    QPixmap pixmap = Canvas(14, ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == "BreakPoint") {
        p.setPen(QPen(QColor(140, 10, 10), 1));
        p.setBrush(QColor(225, 30, 30));
        p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    } else {
        QPainterPath arrow;
        arrow.moveTo(1, 4.5);
        arrow.lineTo(7, 4.5);
        arrow.lineTo(7, 1);
        arrow.lineTo(13, 7);
        arrow.lineTo(7, 13);
        arrow.lineTo(7, 9.5);
        arrow.lineTo(1, 9.5);
        arrow.closeSubpath();
        p.setPen(QPen(QColor(0, 90, 0), 1));
        p.setBrush(QColor(40, 180, 40));
        p.drawPath(arrow);
    }
    return pixmap;
}

QIcon TypeImage(int index)
{
    return IconAtEveryRatio([index](qreal ratio) { return TypePixmap(index, ratio); });
}

// Draws the debugger tree image for index on a 16-pixel canvas; indexes 0 to 5 each have a shape,
// and 6 or any other value falls through to the hollow grey diamond.
QPixmap TypePixmap(int index, qreal ratio)
{
    QPixmap pixmap = Canvas(16, ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen outline(QColor(60, 60, 60), 1);
    switch (index) {
    case 0: {   // a stack frame: a stack of three plates
        p.setPen(outline);
        const QColor plates[3] = {QColor(90, 140, 220), QColor(120, 170, 240), QColor(160, 200, 250)};
        // Plates 4 pixels apart and 3 high, at y 2.5, 6.5 and 10.5, so the last ends at 13.5 with
        // a one-pixel gap between each pair.
        for (int i = 0; i < 3; ++i) {
            p.setBrush(plates[i]);
            p.drawRoundedRect(QRectF(2.5, 2.5 + 4 * i, 11, 3), 1, 1);
        }
        break;
    }
    case 1:   // an array: a row of cells
        p.setPen(outline);
        p.setBrush(QColor(250, 220, 120));
        // Cells at x 1.5, 6 and 10.5, each 4 wide with half a pixel between, the last ending at
        // 14.5.
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(1.5 + 4.5 * i, 5.5, 4, 5));
        break;
    case 2:   // elements not shown: three dots
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 90, 90));
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QRectF(2 + 4.5 * i, 7, 2.5, 2.5));
        break;
    case 3:   // an object or class: a cube
        p.setPen(outline);
        p.setBrush(QColor(230, 140, 60));
        // Front face first, then the top and right faces as parallelograms offset 3 pixels up and
        // right, each in its own shade.
        p.drawRect(QRectF(2.5, 5.5, 8, 8));
        p.setBrush(QColor(245, 180, 110));
        p.drawPolygon(QPolygonF({QPointF(2.5, 5.5), QPointF(5.5, 2.5), QPointF(13.5, 2.5), QPointF(10.5, 5.5)}));
        p.setBrush(QColor(200, 110, 40));
        p.drawPolygon(QPolygonF({QPointF(10.5, 5.5), QPointF(13.5, 2.5), QPointF(13.5, 10.5), QPointF(10.5, 13.5)}));
        break;
    case 4:   // a value: a small blue diamond
        p.setPen(outline);
        p.setBrush(QColor(70, 130, 200));
        p.drawPolygon(QPolygonF({QPointF(8, 2.5), QPointF(13.5, 8), QPointF(8, 13.5), QPointF(2.5, 8)}));
        break;
    case 5:   // a string: quotation marks
        p.setPen(QPen(QColor(150, 30, 120), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4.5, 3.5), QPointF(3.5, 7.5));
        p.drawLine(QPointF(8, 3.5), QPointF(7, 7.5));
        p.drawLine(QPointF(12.5, 8.5), QPointF(11.5, 12.5));
        p.drawLine(QPointF(9, 8.5), QPointF(8, 12.5));
        break;
    default:   // out of scope: a grey hollow diamond
        p.setPen(QPen(QColor(150, 150, 150), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF({QPointF(8, 2.5), QPointF(13.5, 8), QPointF(8, 13.5), QPointF(2.5, 8)}));
        break;
    }
    return pixmap;
}

QPixmap AppPixmap(int size, qreal ratio)
{
    QPixmap pixmap = Canvas(size, ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Draws in a fixed 64-unit space scaled by size / 64, so every size gets the same picture: at
    // 16 the scale is 0.25, and the board's 4 to 60 spans 1 to 15.
    p.scale(size / 64.0, size / 64.0);
    QLinearGradient board(0, 0, 64, 64);
    board.setColorAt(0, QColor(40, 110, 70));
    board.setColorAt(1, QColor(20, 70, 45));
    p.setPen(Qt::NoPen);
    p.setBrush(board);
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
    p.setPen(QPen(QColor(230, 190, 90), 3));
    // Five pins per side, at y 16, 24, 32, 40 and 48, each stroke running 7 units inward from the
    // board's edge.
    for (int y = 16; y <= 48; y += 8) {
        p.drawLine(QPointF(4, y), QPointF(11, y));
        p.drawLine(QPointF(53, y), QPointF(60, y));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 36));
    p.drawRoundedRect(QRectF(15, 15, 34, 34), 4, 4);
    p.setPen(QColor(240, 240, 240));
    QFont font;
    font.setPixelSize(24);
    font.setBold(true);
    p.setFont(font);
    // The lettering is centred in the dark square; its 24-pixel font scales with the painter, so
    // it is 6 pixels tall at size 16.
    p.drawText(QRectF(15, 15, 34, 34), Qt::AlignCenter, "CB");
    return pixmap;
}

} // namespace TIconSet
