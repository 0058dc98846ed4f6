// The one way into the Win32 headers for the files of this folder. The program's own names
// (MessageBox, MB_OK, IDYES, ...) are declared first: <windows.h> defines macros of the same
// names, which would otherwise rewrite those declarations.
#pragma once

#include "platform/application.h"
#include "platform/dialogs.h"

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// The wide call is always named in full; the macro would rename TApplication::MessageBox.
#undef MessageBox
