// Opens a file with the program the desktop associates with it (the log and error listings).
// Behind this small interface so that tests record what would be opened instead of starting an
// editor. The process-wide opener is installed from the main thread before any log is shown;
// worker threads never open files.
#pragma once

#include <QString>

namespace veltra::diagnostics {

class FileOpener {
  public:
    virtual ~FileOpener() = default;
    // Raises veltra::Error naming the file when it cannot be opened.
    virtual void open(const QString& path) = 0;
};

// Through the system's default program (sys::openWithDefaultProgram).
class DefaultFileOpener : public FileOpener {
  public:
    void open(const QString& path) override;
};

// The opener in force: the installed one, else a DefaultFileOpener.
FileOpener& fileOpener();
// Installs o (not owned; nullptr returns to the default) and answers the one it replaces.
FileOpener* setFileOpener(FileOpener* o);

}  // namespace veltra::diagnostics
