// The one way into the Win32 headers for the files of this folder.
#pragma once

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

// The wide call is always named in full; the macro would rename the widget set's and the
// application's MessageBox wherever they are declared or called after this.
#undef MessageBox
