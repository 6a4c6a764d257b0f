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
    ErrDeviceIO = 57,
    ErrDiskFull = 61,
    ErrInputPastEnd = 62,
    ErrTooManyFiles = 67,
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
    explicit RuntimeError(int number);  // with the runtime's description of the number
    int Number() const { return number_; }

private:
    int number_;
};

// The runtime's description of an error number, e.g. "File not found" for 53.
std::string ErrorDescription(int number);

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
