/*
 * Switches the application between the desktop's own look and two looks built on the Fusion style.
 * The desktop's style name and palette are copied into a function-local static on the first
 * ApplyTheme call, so that copy holds what the application had before any theme here changed it.
 * Later calls for the desktop look restore from that copy. Light takes Fusion's standard palette
 * and dark takes DarkPalette.
 */
#include "EditorTheme.h"

#include "tOptions.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <optional>

namespace {

// The desktop's style name and palette, as found at the first call of DesktopLook.
struct TDesktopLook {
    QString style;
    QPalette palette;
};

// Taken once, before any theme of ours changes them.
const TDesktopLook& DesktopLook()
{
    // The static is built once, on the first call, and is never refreshed. ApplyTheme calls this
    // before it sets any style, so even a first theme of light or dark still records the desktop's
    // values.
    static const TDesktopLook look{QApplication::style()->name(), QApplication::palette()};
    return look;
}

void SetStyle(const QString& name)
{
    // The names are compared without case, and an unchanged style is not created again. A name the
    // factory does not know makes create return null, which leaves the present style in place.
    if (QApplication::style()->name().compare(name, Qt::CaseInsensitive) != 0)
        if (QStyle* style = QStyleFactory::create(name))
            QApplication::setStyle(style);
}

} // namespace

QPalette DarkPalette()
{
    // The disabled group below reuses dim and window, so these colours are named rather than
    // written inline.
    const QColor window(45, 46, 50), base(30, 31, 34), text(225, 226, 230), dim(125, 127, 134);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(38, 39, 43));
    p.setColor(QPalette::ToolTipBase, QColor(60, 62, 68));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dim);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(55, 57, 62));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 120, 120));
    p.setColor(QPalette::Light, QColor(75, 77, 83));
    p.setColor(QPalette::Midlight, QColor(62, 64, 70));
    p.setColor(QPalette::Mid, QColor(40, 41, 45));
    p.setColor(QPalette::Dark, QColor(25, 26, 28));
    p.setColor(QPalette::Shadow, QColor(10, 10, 12));
    p.setColor(QPalette::Highlight, QColor(38, 79, 140));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(110, 170, 255));
    p.setColor(QPalette::LinkVisited, QColor(170, 140, 255));
    // Every kind of disabled text takes the dim colour, so greyed controls read apart from enabled
    // ones on the dark base.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, dim);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(60, 62, 68));
    // A disabled field's base takes the window colour, so it blends into the window around it.
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    return p;
}

void ApplyTheme(int theme)
{
    // This is taken before the switch, so the desktop's look is recorded even when the first theme
    // applied is light or dark.
    const TDesktopLook& desktop = DesktopLook();
    switch (theme) {
    case kThemeLight:
        SetStyle("Fusion");
        // This uses Fusion's own standard palette rather than the desktop's, so the light look
        // does not depend on the desktop.
        QApplication::setPalette(QApplication::style()->standardPalette());
        break;
    case kThemeDark:
        SetStyle("Fusion");
        QApplication::setPalette(DarkPalette());
        break;
    // Any value other than light or dark falls back to the captured desktop look.
    default:
        SetStyle(desktop.style);
        QApplication::setPalette(desktop.palette);
        break;
    }
}
