// A temporary folder and a helper that expects a catalogue error, for every test binary
// (also those with a status sink of their own).
#pragma once

#include "EError.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

// A file's bytes; "" for one that cannot be read.
inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TempDir {
public:
    TempDir()
    {
        path = std::filesystem::temp_directory_path() /
               ("corvane-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;

private:
    static inline int counter = 0;
};

// Runs f and returns the EError it throws; fails the test when it throws nothing.
inline EError ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EError& e) {
        return e;
    }
    ADD_FAILURE() << "no error thrown";
    return EError(IDE, 1, 0);
}

#define EXPECT_ERROR(expr, cat, code)                                                     \
    do {                                                                                  \
        EError e_ = ::ErrorOf([&] { (void)(expr); });                                       \
        EXPECT_TRUE(e_.Is(cat, code)) << "got " << e_.Text();                             \
    } while (0)
