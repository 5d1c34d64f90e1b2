// OutputFile: a file of the linker (the image, a listing) that is written whole or not
// at all. The bytes are kept in memory until Commit hands them to the atomic writer, so
// a file destroyed without Commit leaves no trace and the target as it was. Commit
// follows links, keeps permissions, refuses targets that are not regular files and
// syncs before it renames (see AtomicWrite.h); its failures are IDE-17 with the
// target's name, errno and its text. Not thread-safe.
#pragma once

#include <string>
#include <string_view>

class OutputFile {
public:
    explicit OutputFile(std::string path) : path(std::move(path)) {}

    void Write(std::string_view bytes) { data.append(bytes); }
    void Commit();
    const std::string& Path() const { return path; }

private:
    std::string path;
    std::string data;
};
