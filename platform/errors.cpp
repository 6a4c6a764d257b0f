/*
 * Maps runtime error numbers to their description text by searching a fixed table in order, and
 * gives a generic text for any number the table does not list. The one-argument RuntimeError
 * constructor uses this lookup, so every error it raises carries both a number and a text.
 */
#include "platform/errors.h"

namespace platform {

namespace {

struct ErrorText {
    int number;
    const char* description;
};

// The descriptions the forms runtime gives for the errors the layer raises (and a few neighbours).
constexpr ErrorText kDescriptions[] = {
    {5, "Invalid procedure call or argument"},
    {ErrOverflow, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {ErrBadFileNameOrNumber, "Bad file name or number"},
    {ErrFileNotFound, "File not found"},
    {54, "Bad file mode"},
    {ErrFileAlreadyOpen, "File already open"},
    {ErrDeviceIO, "Device I/O error"},
    {58, "File already exists"},
    {ErrDiskFull, "Disk full"},
    {ErrInputPastEnd, "Input past end of file"},
    {ErrTooManyFiles, "Too many files"},
    {68, "Device unavailable"},
    {ErrPermissionDenied, "Permission denied"},
    {71, "Disk not ready"},
    {ErrPathFileAccess, "Path/File access error"},
    {ErrPathNotFound, "Path not found"},
    {ErrInvalidPicture, "Invalid picture"},
};

constexpr const char* kUnknownError = "Application-defined or object-defined error";

}  // namespace

// The first matching entry wins: 53 gives "File not found", while a number not in the table, such
// as 1000, gives kUnknownError.
std::string ErrorDescription(int number) {
    for (const ErrorText& e : kDescriptions) {
        if (e.number == number) return e.description;
    }
    return kUnknownError;
}

RuntimeError::RuntimeError(int number, const std::string& description)
    : std::runtime_error(description), number_(number) {}

// Delegates to the two-argument constructor, so std::runtime_error's what() returns the looked-up
// text.
RuntimeError::RuntimeError(int number) : RuntimeError(number, ErrorDescription(number)) {}

}  // namespace platform
