// The options store: the stored fields of tOptions, the recent files and the window
// placement, kept with QSettings in INI format (organisation "OstrandInc", application
// "CorvaneBrelk", in the user's config folder; tests point QSettings at a temporary
// folder). "Version" = 1 marks the layout; a store without it, or with another number,
// is ignored and the defaults stand.
//
// Loading and saving never report a missing or unreadable value: a failed read ends the
// load (or only its port or recent-file step) and what was read stays. A store that
// cannot be parsed at all is the exception: it is copied aside before anything can
// overwrite it, and the copy is reported. UI thread only.
#pragma once

#include <string>
#include <vector>

// Receives the window placement as the store reads it or sets its defaults. Values are
// named as they are stored: "MainLeft", ..., "DebugHeight", ..., "MessageHeight".
class IWindowPlacement {
public:
    virtual ~IWindowPlacement() = default;
    virtual void PlaceWindow(const std::string& valueName, int value) = 0;
    virtual int DesktopWidth() const = 0;
    virtual int DesktopHeight() const = 0;
};

// The twelve placement value names, in their load order.
const std::vector<std::string>& PlacementValueNames();

void OpenOptionsStore();
void CloseOptionsStore();
// Where the store lives (for messages and tests).
std::string OptionsStorePath();

// Empty when the value does not exist.
std::string ReadOptionString(const std::string& name);
// Throws IDE-3 when the value is missing or not an integer.
int ReadOptionInteger(const std::string& name);
void WriteOptionString(const std::string& name, const std::string& value);
void WriteOptionInteger(const std::string& name, int value);

// Who places the main, debugger and terminal windows; nullptr for nobody.
void SetPlacementTarget(IWindowPlacement* target);

void SetDefaultOptions();
void LoadOptions();
void SaveOptions();
void FreeOptions();

// Appends the machine's serial ports (not the console), then "sim", the built-in
// simulated module: at most kMaxValidPorts names in all, sim always among them.
void ListSerialPorts(std::vector<std::string>& list);
