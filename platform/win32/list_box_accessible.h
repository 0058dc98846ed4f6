// What a screen reader is told of a list box: the system's own account of the list, with its
// name, and while it holds no item the words drawn inside it as its description.
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

// The answer to WM_GETOBJECT for the client area of List, or 0 where the system's
// accessibility library cannot be had: then the list is left to answer for itself. The
// library is loaded on the first question, so that a start without a screen reader does not
// pay for it. An empty Name or EmptyDescription leaves that answer to the system.
LRESULT AnswerListObject(HWND List, WPARAM WParam, const std::wstring& Name,
                         const std::wstring& EmptyDescription) noexcept;
