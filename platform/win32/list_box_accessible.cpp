#include "platform/win32/list_box_accessible.h"

#include <oleacc.h>

#include <new>
#include <utility>

namespace {

using TCoInitializeEx = HRESULT(WINAPI*)(void*, DWORD);
using TCreateStdAccessibleObject = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
using TLresultFromObject = LRESULT(WINAPI*)(REFIID, WPARAM, IUnknown*);
using TSysAllocString = BSTR(WINAPI*)(const OLECHAR*);

template <class TFunction>
TFunction FunctionOf(HMODULE Library, const char* Name) {
  if (!Library) return nullptr;
  // Through the generic function pointer type, which converts to any other without a warning.
  return reinterpret_cast<TFunction>(reinterpret_cast<void (*)()>(GetProcAddress(Library, Name)));
}

// From the system's folder only: the program is often started in Downloads, where a library of
// the same name could lie.
HMODULE SystemLibrary(const wchar_t* Name) {
  return LoadLibraryExW(Name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

struct TAccessibilityLibrary {
  TCreateStdAccessibleObject CreateStdAccessibleObject = nullptr;
  TLresultFromObject LresultFromObject = nullptr;
  TSysAllocString SysAllocString = nullptr;

  bool Usable() const { return CreateStdAccessibleObject && LresultFromObject && SysAllocString; }
};

// Loaded once, on the window's thread, the program's only one: COM, which carries the answer
// to the screen reader's process, is started there as a single-threaded apartment and kept.
const TAccessibilityLibrary& AccessibilityLibrary() {
  static const TAccessibilityLibrary Loaded = [] {
    TAccessibilityLibrary Library;
    const auto CoInitializeEx =
        FunctionOf<TCoInitializeEx>(SystemLibrary(L"ole32.dll"), "CoInitializeEx");
    const HRESULT Com = CoInitializeEx ? CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) : E_FAIL;
    if (FAILED(Com) && Com != RPC_E_CHANGED_MODE) return Library;
    const HMODULE Oleacc = SystemLibrary(L"oleacc.dll");
    Library.CreateStdAccessibleObject =
        FunctionOf<TCreateStdAccessibleObject>(Oleacc, "CreateStdAccessibleObject");
    Library.LresultFromObject = FunctionOf<TLresultFromObject>(Oleacc, "LresultFromObject");
    Library.SysAllocString =
        FunctionOf<TSysAllocString>(SystemLibrary(L"oleaut32.dll"), "SysAllocString");
    return Library;
  }();
  return Loaded;
}

bool IsSelf(const VARIANT& Child) { return Child.vt == VT_I4 && Child.lVal == CHILDID_SELF; }

// The system's own object for the list, which counts its items and says where it is, with two
// answers of its own: the list's name, which Windows would otherwise look for in a label
// beside it, and the description while the list is empty. Interfaces other than these are the
// system object's.
class TListAccessible final : public IAccessible {
 public:
  // Takes over the reference to System.
  TListAccessible(IAccessible* System, HWND List, std::wstring Name,
                  std::wstring EmptyDescription) noexcept
      : System(System),
        List(List),
        Name(std::move(Name)),
        EmptyDescription(std::move(EmptyDescription)) {}
  TListAccessible(const TListAccessible&) = delete;
  TListAccessible& operator=(const TListAccessible&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Interface, void** Object) override {
    if (!Object) return E_POINTER;
    if (Interface == __uuidof(IUnknown) || Interface == __uuidof(IDispatch) ||
        Interface == __uuidof(IAccessible)) {
      *Object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    return System->QueryInterface(Interface, Object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG Left = --References;
    if (Left == 0) delete this;
    return Left;
  }

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT Child, BSTR* Text) override {
    if (!Text || !IsSelf(Child) || Name.empty()) return System->get_accName(Child, Text);
    return Answer(Name, Text);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT Child, BSTR* Text) override {
    if (!Text || !IsSelf(Child) || EmptyDescription.empty() ||
        SendMessageW(List, LB_GETCOUNT, 0, 0) != 0)
      return System->get_accDescription(Child, Text);
    return Answer(EmptyDescription, Text);
  }

  // The rest is the system's.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* Count) override {
    return System->GetTypeInfoCount(Count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT Index, LCID Locale, ITypeInfo** Info) override {
    return System->GetTypeInfo(Index, Locale, Info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID Interface, LPOLESTR* Names, UINT Count,
                                          LCID Locale, DISPID* Ids) override {
    return System->GetIDsOfNames(Interface, Names, Count, Locale, Ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID Member, REFIID Interface, LCID Locale, WORD Flags,
                                   DISPPARAMS* Parameters, VARIANT* Result, EXCEPINFO* Failure,
                                   UINT* ArgumentError) override {
    return System->Invoke(Member, Interface, Locale, Flags, Parameters, Result, Failure,
                          ArgumentError);
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** Parent) override {
    return System->get_accParent(Parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* Count) override {
    return System->get_accChildCount(Count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT Child, IDispatch** Object) override {
    return System->get_accChild(Child, Object);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT Child, BSTR* Value) override {
    return System->get_accValue(Child, Value);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT Child, VARIANT* Role) override {
    return System->get_accRole(Child, Role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT Child, VARIANT* State) override {
    return System->get_accState(Child, State);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT Child, BSTR* Help) override {
    return System->get_accHelp(Child, Help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* File, VARIANT Child, LONG* Topic) override {
    return System->get_accHelpTopic(File, Child, Topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT Child, BSTR* Shortcut) override {
    return System->get_accKeyboardShortcut(Child, Shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* Child) override {
    return System->get_accFocus(Child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* Children) override {
    return System->get_accSelection(Children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT Child, BSTR* Action) override {
    return System->get_accDefaultAction(Child, Action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG Flags, VARIANT Child) override {
    return System->accSelect(Flags, Child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* Left, LONG* Top, LONG* Width, LONG* Height,
                                        VARIANT Child) override {
    return System->accLocation(Left, Top, Width, Height, Child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG Direction, VARIANT Start, VARIANT* End) override {
    return System->accNavigate(Direction, Start, End);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG Left, LONG Top, VARIANT* Child) override {
    return System->accHitTest(Left, Top, Child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT Child) override {
    return System->accDoDefaultAction(Child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT Child, BSTR Name) override {
    return System->put_accName(Child, Name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT Child, BSTR Value) override {
    return System->put_accValue(Child, Value);
  }

 private:
  ~TListAccessible() { System->Release(); }

  static HRESULT Answer(const std::wstring& Words, BSTR* Text) {
    *Text = AccessibilityLibrary().SysAllocString(Words.c_str());
    return *Text ? S_OK : E_OUTOFMEMORY;
  }

  ULONG References = 1;
  IAccessible* const System;
  const HWND List;
  const std::wstring Name;
  const std::wstring EmptyDescription;
};

}  // namespace

LRESULT AnswerListObject(HWND List, WPARAM WParam, const std::wstring& Name,
                         const std::wstring& EmptyDescription) noexcept {
  try {
    std::wstring OwnName = Name, Words = EmptyDescription;
    const TAccessibilityLibrary& Library = AccessibilityLibrary();
    if (!Library.Usable()) return 0;
    IAccessible* System = nullptr;
    if (FAILED(Library.CreateStdAccessibleObject(List, OBJID_CLIENT, __uuidof(IAccessible),
                                                 reinterpret_cast<void**>(&System))) ||
        !System) {
      return 0;
    }
    auto* Answer =
        new (std::nothrow) TListAccessible(System, List, std::move(OwnName), std::move(Words));
    if (!Answer) {
      System->Release();
      return 0;
    }
    // The answer holds a reference of its own to the object while the caller takes it.
    const LRESULT Result = Library.LresultFromObject(__uuidof(IAccessible), WParam, Answer);
    Answer->Release();
    return Result < 0 || FAILED(static_cast<HRESULT>(Result)) ? 0 : Result;
  } catch (...) {
    return 0;  // the copy of the words had no memory: the system's own answer stands
  }
}
