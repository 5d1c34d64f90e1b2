// Writing a file so that a crash, a full disk or a failed write never leaves it half
// written: the bytes go to a temporary file in the same folder, are synced to disk and
// then renamed over the old file, and the folder is synced. The old file stays whole
// until the rename. A symbolic link is followed (also one whose target does not exist
// yet), so the link survives and its target is rewritten; an existing file keeps its
// permissions and, where the system allows, its owner and group. Only regular files are
// written: a folder, device, FIFO or socket of that name is refused before anything is
// opened.
//
// A folder that refuses the temporary file (no permission) while the file itself is
// writable gets the file rewritten in place, as editors do: not atomic, but the only
// way to save there.
//
// Temporary files are named ".corvane-" and six characters. One left behind by a
// killed process is removed by a later write into the same folder once it is an hour
// old and belongs to the same user (a live write holds its own for far less).
//
// Blocks on the disk (fsync). Two writes of one path at once: the last rename wins.
#pragma once

#include <string>
#include <string_view>

// Throws EError IDE-17 ("Unable to open file for writing `%s' (%d, %s).") with errno and
// its text when any step fails; the temporary file is removed then.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// How old a temporary file of ours must be before a write removes it, in seconds.
constexpr int kStaleTemporaryAge = 60 * 60;
