// The small common base of the toolchain's objects: only the destructor is virtual.
#pragma once

class CObject {
public:
    virtual ~CObject() = default;
};
