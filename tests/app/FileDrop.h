#pragma once
// Files dropped on a window of an X display as a file manager drops them, or data as another
// program drops it: the drag-and-drop protocol of the X desktop spoken by a source window of the
// test's own, which offers the files' addresses (text/uri-list) or the data's types and hands them
// over when the target asks.
#include <string>
#include <utility>
#include <vector>

namespace kx::test {

// Drops the files on the top-level window Target at the point (X, Y) of the screen. True once the
// target took the drop and said it has finished with it (within Seconds); else false and Why says
// where it stopped.
bool DropFiles(const std::string& display, unsigned long target, int x, int y,
               const std::vector<std::string>& files, double seconds, std::string& why);
// The same for data of one to three types (a type such as "text/rtf" and its bytes each), as
// another program drops what a person dragged out of it.
bool DropData(const std::string& display, unsigned long target, int x, int y,
              const std::vector<std::pair<std::string, std::string>>& data, double seconds, std::string& why);

}  // namespace kx::test
