// OutputFile: a file that is written whole or not at all.
//
// The constructor creates a temporary file beside the target, so a folder that cannot
// take the file fails at once; the bytes are kept until Commit, which writes them, closes
// the file and renames it over the target. A file destroyed without Commit leaves no trace
// and the target as it was. Every failure is IDE-17 with the target's name, errno and its
// text. Not thread-safe; two OutputFiles for one target may both commit (the last wins).
#pragma once

#include <string>
#include <string_view>

class OutputFile {
public:
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(std::string_view bytes) { data.append(bytes); }
    void Commit();
    const std::string& Path() const { return path; }

private:
    [[noreturn]] void Fail(int error);
    void Discard();

    std::string path;
    std::string temporaryPath;
    std::string data;
    int fd = -1;
};
