// The themes of Global Options' editor page: the desktop's own look, or a light or a dark
// one of our own (Qt's Fusion style with a full palette, so that it looks right on a plain
// desktop without a platform theme too). UI thread only.
#pragma once

#include <QPalette>

// The application's style and palette for the theme (kThemeDesktop, kThemeLight or
// kThemeDark); the desktop's are those the application had before the first call.
void ApplyTheme(int theme);
// Every role of both colour groups, the disabled ones greyed.
QPalette DarkPalette();
