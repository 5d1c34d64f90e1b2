// TProjectOptions: the options of one project and the ".jpf" file that holds them.
//
// A ".jpf" file is a component resource: a 25-byte resource header, then the stream
// "TPF0", the class name "TProjectOptions", an empty component name, the properties
// MainFile, OptionsFile, Classpath, DebugPort and BoardFile (texts left out when empty,
// DebugPort when 0), and two end markers. BoardFile comes last and only when set, so a
// project without one is the same file as before. It is little-endian and the same on every platform, so a
// file written elsewhere loads here and the other way round. Texts are stored as their
// bytes; on reading, bytes that are not UTF-8 are taken as Latin-1 (files written with a
// Windows code page).
//
// Reading never trusts the file: any fault (truncation, wrong header or signature, an
// unknown property, a value of the wrong kind, a name that is no regular file) throws
// IDE-50 with a detail line that names the fault; properties read before the fault keep
// their new values. Writing is atomic, and goes only where the caller says: the stored
// OptionsFile is kept in the format but never chosen as a place to write, since a
// project file copied from elsewhere could name any file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TProjectOptions {
public:
    std::string MainFile;      // the source the project belongs to
    std::string OptionsFile;   // the ".jpf" file that reads and writes use
    std::string Classpath;     // replaces the global class path while the project is active
    std::int32_t DebugPort = 0;   // a row of the Project Options dialog's port list
    // What is outside the simulated module when the project runs there; relative to
    // the project's folder unless absolute. Empty: the Board window's setup.
    std::string BoardFile;
};

// The project's board file as a path to open: empty, absolute, or BoardFile taken
// relative to projectFolder (the folder of the source and its project file; not the
// stored OptionsFile's, which may name another machine's folder).
std::string BoardFilePath(const TProjectOptions& options, const std::string& projectFolder);

// The source's folder + base name + ".jpf": "/p/Blink.java" gives "/p/Blink.jpf".
std::string ProjectFileName(const std::string& sourcePath);

// A new project: OptionsFile "options.jpf" (callers replace it), the global class path,
// DebugPort from the global port (its place in the known-port list, 0 when not there).
std::unique_ptr<TProjectOptions> NewProjectOptions();

std::vector<std::uint8_t> EncodeProjectFile(const TProjectOptions& options);
// Throws IDE-50 on any fault, the fault as its detail; `options` keeps what was read
// before it.
void DecodeProjectFile(std::span<const std::uint8_t> bytes, TProjectOptions& options);

// Reads options.OptionsFile; any failure is IDE-50, its detail naming the file and why,
// and saying that the file is left alone and the global options stand in (the caller
// opens the source without a project).
void LoadProjectFile(TProjectOptions& options);
// Writes the options to `path` atomically; a failure is IDE-17.
void WriteProjectFile(const TProjectOptions& options, const std::string& path);
