#include "tests/platform/win32/file_call_faults.h"

#include <map>
#include <optional>
#include <utility>

#include "platform/win32/file_calls.h"

namespace {

struct TFaultPlan {
  std::vector<TRecordedSyscall> Calls;        // the reads, writes and flushes
  std::vector<std::string> Made;              // every call
  std::map<std::size_t, DWORD> Failures;      // index in Calls -> error code
  std::map<std::size_t, DWORD> CallFailures;  // index in Made -> error code
  std::map<std::size_t, bool> Empty;          // index in Calls -> stores nothing
  std::map<std::size_t, DWORD> PartWay;       // index in Calls -> error after its first byte
  std::optional<std::pair<std::size_t, DWORD>> FullFrom;  // index in Calls, error code
  bool ShortWrites = false;
  bool FrozenTimes = false;
  std::optional<FILETIME> LastWrite;    // as first reported, while the times are frozen
  std::optional<LARGE_INTEGER> Change;  // likewise

  // Records a call of the table; true when it is to fail (the last error set).
  bool Next(const char* Name) {
    const std::size_t Index = Made.size();
    Made.emplace_back(Name);
    const auto Failure = CallFailures.find(Index);
    if (Failure == CallFailures.end()) return false;
    SetLastError(Failure->second);
    return true;
  }

  // Records a read, write or flush as well.
  bool Next(const char* Name, TSyscall Call, const OVERLAPPED* Where, DWORD Count) {
    const std::size_t Index = Calls.size();
    const std::int64_t Offset =
        Where ? static_cast<std::int64_t>((std::uint64_t{Where->OffsetHigh} << 32) | Where->Offset)
              : 0;
    Calls.push_back({Call, Offset, Count});
    if (Next(Name)) return true;
    if (Call == TSyscall::Write && FullFrom && Index >= FullFrom->first) {
      SetLastError(FullFrom->second);
      return true;
    }
    const auto Failure = Failures.find(Index);
    if (Failure == Failures.end()) return false;
    SetLastError(Failure->second);
    return true;
  }
};

TFaultPlan& Plan() {
  static TFaultPlan ThePlan;
  return ThePlan;
}

const TFileCalls& System() {
  static const TFileCalls Calls = TFileCalls::System();
  return Calls;
}

DWORD WINAPI GetFullPathNameShim(LPCWSTR Name, DWORD Size, LPWSTR Buffer, LPWSTR* Part) {
  if (Plan().Next("GetFullPathNameW")) return 0;
  return System().GetFullPathNameW(Name, Size, Buffer, Part);
}

DWORD WINAPI GetFileAttributesShim(LPCWSTR Name) {
  if (Plan().Next("GetFileAttributesW")) return INVALID_FILE_ATTRIBUTES;
  return System().GetFileAttributesW(Name);
}

HANDLE WINAPI CreateFileShim(LPCWSTR Name, DWORD Access, DWORD Share,
                             LPSECURITY_ATTRIBUTES Security, DWORD Disposition, DWORD Flags,
                             HANDLE Template) {
  if (Plan().Next("CreateFileW")) return INVALID_HANDLE_VALUE;
  return System().CreateFileW(Name, Access, Share, Security, Disposition, Flags, Template);
}

DWORD WINAPI GetFileTypeShim(HANDLE File) {
  if (Plan().Next("GetFileType")) return FILE_TYPE_UNKNOWN;
  return System().GetFileType(File);
}

BOOL WINAPI GetFileInformationByHandleShim(HANDLE File, LPBY_HANDLE_FILE_INFORMATION Info) {
  if (Plan().Next("GetFileInformationByHandle")) return FALSE;
  if (!System().GetFileInformationByHandle(File, Info)) return FALSE;
  if (Plan().FrozenTimes) Info->ftLastWriteTime = Plan().LastWrite.value_or(Info->ftLastWriteTime);
  if (Plan().FrozenTimes) Plan().LastWrite = Info->ftLastWriteTime;
  return TRUE;
}

BOOL WINAPI GetFileInformationByHandleExShim(HANDLE File, FILE_INFO_BY_HANDLE_CLASS Class,
                                             LPVOID Info, DWORD Size) {
  if (Plan().Next("GetFileInformationByHandleEx")) return FALSE;
  if (!System().GetFileInformationByHandleEx(File, Class, Info, Size)) return FALSE;
  if (Plan().FrozenTimes && Class == FileBasicInfo) {
    auto& Basic = *static_cast<FILE_BASIC_INFO*>(Info);
    Basic.ChangeTime = Plan().Change.value_or(Basic.ChangeTime);
    Plan().Change = Basic.ChangeTime;
  }
  return TRUE;
}

BOOL WINAPI ReadFileShim(HANDLE File, LPVOID Buffer, DWORD Count, LPDWORD Got, LPOVERLAPPED Where) {
  if (Got) *Got = 0;
  if (Plan().Next("ReadFile", TSyscall::Read, Where, Count)) return FALSE;
  return System().ReadFile(File, Buffer, Count, Got, Where);
}

BOOL WINAPI WriteFileShim(HANDLE File, LPCVOID Buffer, DWORD Count, LPDWORD Put,
                          LPOVERLAPPED Where) {
  if (Put) *Put = 0;
  const std::size_t Index = Plan().Calls.size();
  if (Plan().Next("WriteFile", TSyscall::Write, Where, Count)) return FALSE;
  if (Plan().Empty.contains(Index)) return TRUE;
  if (const auto Failure = Plan().PartWay.find(Index); Failure != Plan().PartWay.end()) {
    System().WriteFile(File, Buffer, 1, Put, Where);
    SetLastError(Failure->second);
    return FALSE;
  }
  if (Plan().ShortWrites && Count > 1) Count = 1;
  return System().WriteFile(File, Buffer, Count, Put, Where);
}

BOOL WINAPI FlushFileBuffersShim(HANDLE File) {
  if (Plan().Next("FlushFileBuffers", TSyscall::Flush, nullptr, 0)) return FALSE;
  return System().FlushFileBuffers(File);
}

const char* __cdecl WineVersionShim() { return "shim"; }

// The handle is closed all the same: a test's file must not stay held after a failed close.
BOOL WINAPI CloseHandleShim(HANDLE Handle) {
  const bool Fails = Plan().Next("CloseHandle");
  const DWORD Code = GetLastError();
  const BOOL Closed = System().CloseHandle(Handle);
  if (!Fails) return Closed;
  SetLastError(Code);
  return FALSE;
}

}  // namespace

namespace SyscallFaults {

void Reset() {
  Plan() = TFaultPlan{};
  TFileCalls& Calls = FileCalls();
  Calls = System();
  Calls.GetFullPathNameW = GetFullPathNameShim;
  Calls.GetFileAttributesW = GetFileAttributesShim;
  Calls.CreateFileW = CreateFileShim;
  Calls.GetFileType = GetFileTypeShim;
  Calls.GetFileInformationByHandle = GetFileInformationByHandleShim;
  Calls.GetFileInformationByHandleEx = GetFileInformationByHandleExShim;
  Calls.ReadFile = ReadFileShim;
  Calls.WriteFile = WriteFileShim;
  Calls.FlushFileBuffers = FlushFileBuffersShim;
  Calls.CloseHandle = CloseHandleShim;
  Calls.WineGetVersion = nullptr;
}
void Fail(std::size_t Index, int Code) {
  Plan().Failures[Plan().Calls.size() + Index] = static_cast<DWORD>(Code);
}
void ShortWrites(bool On) { Plan().ShortWrites = On; }
void FailWritesFrom(std::size_t Index, int Code) {
  Plan().FullFrom.emplace(Plan().Calls.size() + Index, static_cast<DWORD>(Code));
}
const std::vector<TRecordedSyscall>& Calls() { return Plan().Calls; }

}  // namespace SyscallFaults

namespace FileCallFaults {

const std::vector<std::string>& Made() { return Plan().Made; }
void FailCall(std::size_t Index, DWORD Code) {
  Plan().CallFailures[Plan().Made.size() + Index] = Code;
}
void StoreNothing(std::size_t Index) { Plan().Empty[Plan().Calls.size() + Index] = true; }
void FailAfterOneByte(std::size_t Index, DWORD Code) {
  Plan().PartWay[Plan().Calls.size() + Index] = Code;
}
void FreezeTimes() { Plan().FrozenTimes = true; }
void UnderWine(bool On) { FileCalls().WineGetVersion = On ? WineVersionShim : nullptr; }

}  // namespace FileCallFaults
