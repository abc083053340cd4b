#include "DirectoryHandle.h"

#include <winioctl.h>
#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "Wide.h"
#include "Win32Errors.h"

namespace kalvix {
namespace {

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// STATUS_BUFFER_OVERFLOW, which ntstatus.h defines only apart from windows.h.
constexpr auto kBufferOverflow = static_cast<NTSTATUS>(0x80000005);

SystemError FromStatus(NTSTATUS status) {
    return SystemErrorFromCode(RtlNtStatusToDosError(status));
}

// Opens `name` relative to `directory`, the entry itself where it is a reparse point.
SystemError OpenRelative(HANDLE directory, std::wstring_view name, ACCESS_MASK access,
                         ULONG options, Handle& out) {
    // A UNICODE_STRING counts bytes in 16 bits: no name of an entry is that long.
    if (name.size() > 0xFFFE / sizeof(wchar_t))
        return SystemErrorFromCode(ERROR_FILENAME_EXCED_RANGE);
    UNICODE_STRING string;
    string.Buffer = const_cast<wchar_t*>(name.data());
    string.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    string.MaximumLength = string.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &string, OBJ_CASE_INSENSITIVE, directory, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    const NTSTATUS status =
        NtOpenFile(&handle, access | SYNCHRONIZE, &attributes, &io, kShareAll,
                   options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT);
    if (!NT_SUCCESS(status))
        return FromStatus(status);
    out = Handle(handle);
    return {};
}

// The path of what `handle` is open on as a program names it, "\\?\C:\dir".
SystemError DosPath(HANDLE handle, std::wstring& out) {
    out.resize(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(handle, out.data(), static_cast<DWORD>(out.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return LastSystemError();
        if (length < out.size()) {
            out.resize(length);
            return {};
        }
        out.resize(length);  // the size it needs, its terminator included
    }
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The path of what `handle` is open on within its volume ("\dir\name"), however long:
// GetFinalPathNameByHandleW stops at MAX_PATH on some systems (Wine).
SystemError NameOf(HANDLE handle, std::wstring& out) {
    std::vector<std::byte> buffer(1024);
    for (;;) {
        IO_STATUS_BLOCK io{};
        auto* name = reinterpret_cast<FILE_NAME_INFORMATION*>(buffer.data());
        const NTSTATUS status =
            NtQueryInformationFile(handle, &io, name, static_cast<ULONG>(buffer.size()),
                                   static_cast<FILE_INFORMATION_CLASS>(9));  // FileNameInformation
        const std::size_t needed = offsetof(FILE_NAME_INFORMATION, FileName) + name->FileNameLength;
        if (status == kBufferOverflow && needed > buffer.size()) {
            buffer.resize(needed);
            continue;
        }
        if (!NT_SUCCESS(status))
            return FromStatus(status);
        out.assign(name->FileName, name->FileNameLength / sizeof(wchar_t));
        return {};
    }
}

// False when `entry`, opened as `name` relative to `directory`, is not that entry: the
// system followed a link. Where the system cannot name the handles, it is taken at its
// word that it opened the entry itself. The directory's path is asked for each time: the
// parallel walk renames a directory it has opened before it walks it, and a path kept
// from before would no longer name it.
bool IsEntryItself(HANDLE directory, HANDLE entry, std::wstring_view name) {
    std::wstring parentPath, entryPath;
    if (NameOf(directory, parentPath) || NameOf(entry, entryPath))
        return true;
    const std::size_t separator = parentPath.empty() || parentPath.back() != L'\\' ? 1 : 0;
    const std::size_t base = parentPath.size() + separator;
    return entryPath.size() == base + name.size() &&
           SameName(std::wstring_view(entryPath).substr(0, parentPath.size()), parentPath) &&
           (separator == 0 || entryPath[parentPath.size()] == L'\\') &&
           SameName(std::wstring_view(entryPath).substr(base), name);
}

EntryKind KindOf(DWORD attributes) {
    const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return directory ? EntryKind::LinkToDirectory : EntryKind::OtherLink;
    return directory ? EntryKind::Directory : EntryKind::File;
}

bool IsHidden(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

}  // namespace

void Handle::Close() {
    if (handle_ != nullptr)
        CloseHandle(handle_);
    handle_ = nullptr;
}

std::wstring FullPath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return path;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

SystemError OpenDirectoryByPath(const std::wstring& path, Handle& out) {
    // "\\?\" lifts the limit of MAX_PATH from the full path of a drive's or a share's
    // directory.
    std::wstring name = path;
    if (path.size() >= MAX_PATH - 12) {
        if (!path.starts_with(L"\\\\"))
            name = L"\\\\?\\" + path;
        else if (!path.starts_with(L"\\\\?\\") && !path.starts_with(L"\\\\.\\"))
            name = L"\\\\?\\UNC\\" + path.substr(2);
    }
    const HANDLE handle =
        CreateFileW(name.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE, kShareAll,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return LastSystemError();
    Handle opened(handle);
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return LastSystemError();
    if ((basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return SystemErrorFromCode(ERROR_DIRECTORY);
    out = std::move(opened);
    return {};
}

SystemError OpenSubdirectoryByHandle(HANDLE directory, std::wstring_view name, Handle& out,
                                     Reached& reached) {
    Handle opened;
    if (const SystemError error =
            OpenRelative(directory, name, FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                         FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT, opened))
        return error;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(opened.Get(), FileAttributeTagInfo, &tag, sizeof tag))
        return LastSystemError();
    reached = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
                      !IsEntryItself(directory, opened.Get(), name)
                  ? Reached::Link
                  : Reached::Entry;
    if (reached == Reached::Entry)
        out = std::move(opened);
    return {};
}

bool OpenSameSubdirectory(HANDLE directory, std::wstring_view name,
                          const DirectoryIdentity& identity, Handle& out) {
    Handle opened;
    Reached reached = Reached::Entry;
    DirectoryIdentity found;
    if (OpenSubdirectoryByHandle(directory, name, opened, reached) || !opened ||
        IdentityByHandle(opened.Get(), found) || found.inode != identity.inode)
        return false;
    out = std::move(opened);
    return true;
}

SystemError ListByHandle(HANDLE directory, Listing& out) {
    out.Clear();
    // One buffer a thread, for every directory it lists: a deep walk holds many open.
    thread_local std::vector<std::byte> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(directory, kind, buffer.data(),
                                          static_cast<DWORD>(buffer.size()))) {
            const DWORD code = GetLastError();
            // An empty root lists nothing at all, which is no failure.
            return code == ERROR_NO_MORE_FILES || code == ERROR_FILE_NOT_FOUND
                       ? SystemError{}
                       : SystemErrorFromCode(code);
        }
        kind = FileIdBothDirectoryInfo;
        for (std::size_t at = 0;;) {
            // With each entry's file index, which a journal of the run records.
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
            const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            out.Add(Utf8FromWide(name), KindOf(entry->FileAttributes),
                    IsHidden(entry->FileAttributes),
                    static_cast<std::uint64_t>(entry->FileId.QuadPart));
            if (entry->NextEntryOffset == 0)
                break;
            at += entry->NextEntryOffset;
        }
    }
}

SystemError RenameByHandle(HANDLE directory, std::wstring_view from, std::wstring_view to) {
    Handle entry;
    if (const SystemError error = OpenRelative(directory, from, DELETE | FILE_READ_ATTRIBUTES,
                                               FILE_OPEN_FOR_BACKUP_INTENT, entry)) {
        // A followed link's target may refuse what the link would not (the current
        // directory shares no deletion): the link is what to report.
        Handle probe;
        if (!OpenRelative(directory, from, FILE_READ_ATTRIBUTES, FILE_OPEN_FOR_BACKUP_INTENT,
                          probe) &&
            !IsEntryItself(directory, probe.Get(), from))
            return SystemErrorFromCode(kLinkNotRenamed);
        return error;
    }
    if (!IsEntryItself(directory, entry.Get(), from))
        return SystemErrorFromCode(kLinkNotRenamed);
    // The kernel's own call: SetFileInformationByHandle reads the new name as a path of
    // its own on some systems (Wine), where RootDirectory then makes it invalid.
    const std::size_t bytes = to.size() * sizeof(wchar_t);
    // The size of the structure and the name, as the system expects it even where that is
    // more than the name needs: Wine refuses less than the structure for a one-letter name.
    const std::size_t size = sizeof(FILE_RENAME_INFORMATION) + bytes;
    std::vector<std::byte> buffer(size);
    auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = directory;
    rename->FileNameLength = static_cast<ULONG>(bytes);
    std::memcpy(rename->FileName, to.data(), bytes);
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = NtSetInformationFile(entry.Get(), &io, rename, static_cast<ULONG>(size),
                                                 FileRenameInformation);
    return NT_SUCCESS(status) ? SystemError{} : FromStatus(status);
}

SystemError IdentifyByHandle(HANDLE directory, std::wstring_view name, EntryIdentity& out,
                             bool& isDirectory) {
    Handle entry;
    if (const SystemError error =
            OpenRelative(directory, name, FILE_READ_ATTRIBUTES, FILE_OPEN_FOR_BACKUP_INTENT, entry))
        return error;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(entry.Get(), &information))
        return LastSystemError();
    out.device = information.dwVolumeSerialNumber;
    out.inode = std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;
    isDirectory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return {};
}

SystemError FileIndexByHandle(HANDLE directory, std::wstring_view name, std::uint64_t& out) {
    Handle entry;
    if (const SystemError error =
            OpenRelative(directory, name, FILE_READ_ATTRIBUTES, FILE_OPEN_FOR_BACKUP_INTENT, entry))
        return error;
    DirectoryIdentity identity;  // FileInternalInformation serves files as well
    if (const SystemError error = IdentityByHandle(entry.Get(), identity))
        return error;
    out = identity.inode;
    return {};
}

SystemError VolumeSerialByHandle(HANDLE handle, std::uint64_t& out) {
    DWORD serial = 0;
    if (!GetVolumeInformationByHandleW(handle, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        return LastSystemError();
    out = serial;
    return {};
}

SystemError RemoveByHandle(HANDLE directory, std::wstring_view name) {
    Handle entry;
    if (const SystemError error = OpenRelative(directory, name, DELETE | FILE_READ_ATTRIBUTES,
                                               FILE_OPEN_FOR_BACKUP_INTENT, entry))
        return error;
    if (!IsEntryItself(directory, entry.Get(), name))
        return SystemErrorFromCode(kLinkNotRenamed);
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(entry.Get(), FileDispositionInfo, &disposition,
                                    sizeof disposition))
        return LastSystemError();
    return {};
}

SystemError MakeCurrentByHandle(HANDLE directory) {
    // A path the system cannot name is one it cannot make current either.
    std::wstring path;
    if (DosPath(directory, path))
        return {};
    // SetCurrentDirectoryW takes the path without "\\?\".
    if (path.starts_with(L"\\\\?\\UNC\\"))
        path.replace(0, 8, L"\\\\");
    else if (path.starts_with(L"\\\\?\\"))
        path.erase(0, 4);
    if (SetCurrentDirectoryW(path.c_str()))
        return {};
    const DWORD code = GetLastError();
    return code == ERROR_FILENAME_EXCED_RANGE ? SystemError{} : SystemErrorFromCode(code);
}

// The file index alone: the walk never enters a reparse point, and so never another volume.
// The volume's serial number would cost a query of the volume (which Wine cannot always
// answer without a note on standard error) at every directory.
SystemError IdentityByHandle(HANDLE directory, DirectoryIdentity& out) {
    LARGE_INTEGER index{};
    IO_STATUS_BLOCK io{};
    const NTSTATUS status =
        NtQueryInformationFile(directory, &io, &index, sizeof index,
                               static_cast<FILE_INFORMATION_CLASS>(6));  // FileInternalInformation
    if (!NT_SUCCESS(status))
        return FromStatus(status);
    out.device = 0;
    out.inode = static_cast<std::uint64_t>(index.QuadPart);
    return {};
}

bool IsRemoteByHandle(HANDLE directory) {
    constexpr ULONG kRemoteDevice = 0x10;  // FILE_REMOTE_DEVICE, which only the DDK defines
    FILE_FS_DEVICE_INFORMATION device{};
    IO_STATUS_BLOCK io{};
    if (!NT_SUCCESS(NtQueryVolumeInformationFile(directory, &io, &device, sizeof device,
                                                 FileFsDeviceInformation)))
        return false;
    return device.DeviceType == FILE_DEVICE_NETWORK_FILE_SYSTEM ||
           (device.Characteristics & kRemoteDevice) != 0;
}

}  // namespace kalvix
