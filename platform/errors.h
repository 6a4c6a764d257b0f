// Runtime errors of the forms runtime, and the "skip the failing statement" rule.
#pragma once
#include <stdexcept>
#include <string>

namespace platform {

// Error numbers the runtime raises.
enum RuntimeErrorNumber : int {
    ErrOverflow = 6,
    ErrBadFileNameOrNumber = 52,
    ErrFileNotFound = 53,
    ErrFileAlreadyOpen = 55,
    ErrDiskFull = 61,
    ErrInputPastEnd = 62,
    ErrPermissionDenied = 70,
    ErrPathFileAccess = 75,
    ErrPathNotFound = 76,
    ErrInvalidPicture = 481,
};

// An error raised by a runtime statement. It leaves the running procedure and passes to its caller,
// up to the nearest procedure that handles errors.
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(int number, const std::string& description);
    int Number() const { return number_; }

private:
    int number_;
};

// Runs one statement; a runtime error it raises is dropped and the caller goes on with the next statement.
// Procedures that skip failing statements wrap each of them:
//     ResumeNext([&] { Kill(path); });
template <class Statement>
void ResumeNext(Statement&& statement) {
    try {
        statement();
    } catch (const RuntimeError&) {
    }
}

}  // namespace platform
