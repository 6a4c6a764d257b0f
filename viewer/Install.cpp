// Copies the program into the system directory as a screen saver.
#include <array>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/system.h"
#include "viewer/Form1.h"

namespace {

constexpr platform::UINT kDirectoryBufferSize = 145;

}  // namespace

void Form1Window::ekran_koruyucu_yap() {
    std::array<char, kDirectoryBufferSize> buffer{};  // all NUL
    const platform::UINT length = platform::GetSystemDirectoryA(buffer.data(), kDirectoryBufferSize);
    // No directory, or one too long for the buffer (then nothing was written): there is nowhere to copy to.
    if (length == 0 || length >= kDirectoryBufferSize) throw platform::RuntimeError(platform::ErrPathNotFound);
    const std::string directory(buffer.data(), length);

    const std::string name = platform::App.EXEName();
    const std::string source = platform::App.Path() + "\\" + name + ".exe";
    const std::string destination = directory + "\\" + name + ".scr";
    platform::FileCopy(source, destination);
}
