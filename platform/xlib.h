// The X headers of the layer, in one place. Xlib defines common words as macros (None, Bool, Status,
// True, False), which would rewrite any later name of that spelling: an enumerator None, gtest's Bool().
// Here they become a type and constants of the same meaning, so that this header and the layer's other
// headers can come in any order. An X header not listed here (Xft, XTest) brings the macros along when
// it is read first; only the headers between it and this one see them.
#pragma once
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#undef Bool
#undef Status
#undef True
#undef False
#undef None

typedef int Bool;
typedef int Status;
inline constexpr Bool True = 1;
inline constexpr Bool False = 0;
inline constexpr XID None = 0;  // no resource: no window, atom, cursor or pixmap
