// Writing a file so that a crash, a full disk or a failed write never leaves it half
// written: the bytes go to a temporary file in the same folder, are flushed to disk and
// then renamed over the old file. The old file stays whole until the rename; its
// permissions are kept. A symbolic link is followed, so the link itself survives.
#pragma once

#include <string>
#include <string_view>

// Throws EError IDE-17 ("Unable to open file for writing `%s' (%d, %s).") with errno and
// its text when any step fails; the temporary file is removed then.
void WriteFileAtomically(const std::string& path, std::string_view bytes);
