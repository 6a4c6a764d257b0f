// Xlib for the layer's own files. Xlib defines common words as macros (None, Bool, Status, True, False),
// which would rewrite any later name of that spelling: an enumerator None, gtest's Bool(). Here they
// become a type and constants of the same meaning, so this header and others may come in any order. The
// other X headers that a file needs come after it; they keep working, as they see the same names.
#pragma once
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#undef Bool
#undef Status
#undef True
#undef False
#undef None

typedef int Bool;
typedef int Status;
inline constexpr Bool True = 1;
inline constexpr Bool False = 0;
inline constexpr XID None = 0;  // no resource: no window, atom, cursor, pixmap
