// The debugger's tree lines as the Debug Adapter Protocol's variables. A line reads
// "<type> <name> = <value>" (an element "[i] = <value>", a variable out of scope
// "<name> out of scope", a class of the static variables "<class> "); the variable
// shows the value as the Debugger window does, and an object, array or class that opens
// gets a reference by which the client asks for what is below it.
//
// References count from 1 and stay valid until Clear (the program runs again): the
// lines they name belong to the data view, which is refreshed only after the next stop.
#pragma once

#include <string>
#include <vector>

class TDebugLine;

struct TDapVariable {
    std::string name;
    std::string value;
    std::string type;
};

TDapVariable VariableOf(const TDebugLine& line);
// True when the line has something below it to show (opened or not yet).
bool OpensFurther(const TDebugLine& line);

class TDapHandles {
public:
    // The reference of a line, the same for the same line.
    int Of(TDebugLine& line);
    // The line of a reference; null for one never given or given before Clear.
    TDebugLine* At(long long reference) const;
    void Clear() { lines.clear(); }

private:
    std::vector<TDebugLine*> lines;
};
