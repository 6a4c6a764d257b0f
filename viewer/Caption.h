// The caption that all of the program's windows carry, the viewer's and the shell's; the single-instance
// test looks for it.
#pragma once

inline constexpr const char* kCaption = "Tavirmo Ekran Koruyucusu";
