// Message boxes, and the dialog that asks for secrets in masked fields.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/secret_text.h"
#include "platform/types.h"

namespace platform {

constexpr int vbOK = 1;

// A modal box with the prompt, an OK button and, for style vbCritical (16), the critical-error icon.
// An empty title shows App.Title. Closes on Enter, Esc, a click on OK or a close request; returns vbOK.
// Timers and other windows keep being served while it waits.
int MsgBox(std::string_view prompt, int buttons = 0, std::string_view title = {});

// For tests: the window of the box that is showing now, 0 when none.
long CurrentMessageBoxWindow();
// For tests: the prompt of that box, empty when none shows.
std::string CurrentMessageBoxPrompt();

struct SecretField {
    std::string_view label;
    SecretText* text;
};

// What a dialog's check says of the secrets typed into it: nothing when it accepts them; otherwise the
// line the dialog shows and the field that gets the focus. The check wipes the fields to type again.
struct SecretRefusal {
    std::string note;
    std::size_t focus = 0;
};
using SecretCheck = std::function<std::optional<SecretRefusal>()>;

// A modal dialog with a line of text, one masked field for each entry and OK / Cancel buttons, owned
// by the given window (0: none): it stays above it (WM_TRANSIENT_FOR) and shows over its middle.
// Tab, Shift+Tab and the arrow keys move between fields; Enter is OK; Esc, Cancel and a close request
// cancel. True for OK. Timers and other windows keep being served while it waits.
// With a check, OK closes the dialog only when the check accepts what was typed; a refusal's line shows
// in the dialog, which waits for another try. A note, when given, shows from the start.
bool AskSecrets(std::string_view title, std::string_view prompt, std::span<const SecretField> fields, HWND owner,
                const SecretCheck& check = {}, std::string_view note = {});

// For tests: the window of the secret dialog that is showing now, 0 when none.
long CurrentSecretDialogWindow();
// For tests: the line that dialog shows about the last try, empty when none.
std::string CurrentSecretDialogNote();

}  // namespace platform
