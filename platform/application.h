// The application and screen objects, the command line, End, and the run loop of the forms runtime.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/pictures.h"

namespace platform {

// The application object.
class Application {
public:
    std::string Title;
    // The program file's icon, which windows of the system's own dialogs (the password dialogs) carry.
    std::optional<platform::Picture> Icon;
    bool TaskVisible() const { return taskVisible_; }
    void SetTaskVisible(bool visible);   // false: loaded and later forms skip the task list
    std::string Path() const;            // folder of the program file, as a Windows path
    std::string EXEName() const;         // file name of the program without extension

private:
    bool taskVisible_ = true;
};
extern Application App;

// The screen object.
class ScreenObject {
public:
    float Width() const;            // twips
    float Height() const;           // twips
    float TwipsPerPixelX() const;   // 1440 / DPI; DPI from Xft.dpi, else 96
    float TwipsPerPixelY() const;
    int PixelWidth() const;
    int PixelHeight() const;
};
extern ScreenObject Screen;

// The argument text: argv[1..] joined by single spaces.
void SetCommandLine(int argc, char** argv);
const std::string& Command();
// The program's own file, for App.Path and App.EXEName.
void SetProgramPath(const std::string& hostPath);

// End: ends the program at once; no unload events run. Tests may replace what it does (the default
// flushes output and exits with status 0).
[[noreturn]] void End();
void SetEndHandler(std::function<void()> handler);

// Runs the message loop for as long as any form is loaded.
void RunWhileFormsLoaded();

}  // namespace platform
