#pragma once

#include "os/types.h"

#include <string>
#include <sys/types.h>

// Files and folders. "/" separates folders; relative names are taken against the current
// directory. Every call reports failure by its result and leaves errno set.

bool FileExists(const std::string& name); // something other than a folder is there
bool DirectoryExists(const std::string& name);
bool DeleteFile(const std::string& name);
// Fails when `to` exists (nothing is replaced) or lies on another file system.
bool RenameFile(const std::string& from, const std::string& to);
// Renames over an existing `to`, in one step.
bool ReplaceFile(const std::string& from, const std::string& to);
// A byte-for-byte copy, flushed to the disk before it returns. The copy is readable and
// writable by its owner only. With `replace` false an existing `to` makes it fail.
bool CopyFile(const std::string& from, const std::string& to, bool replace = false);
// Creates a new empty file, owner-only, named `prefix` followed by a unique suffix, and
// gives its name; empty on failure. Other permissions are narrowed by the umask, as for any
// new file.
std::string CreateUniqueFile(const std::string& prefix, mode_t permissions = 0600);
// A folder in which this user may create files.
bool IsWritableDirectory(const std::string& name);
// Creates the folder and the missing folders above it; true when it exists afterwards.
bool CreateDirectories(const std::string& dir, mode_t permissions = 0700);

// The absolute form of `name`, with "." and ".." and repeated "/" resolved by name (links are
// not followed). An empty name stays empty.
std::string ExpandFileName(const std::string& name);
std::string GetCurrentDir();
bool SetCurrentDir(const std::string& dir);
// The full name of the running program file.
std::string ProgramFileName();

constexpr ULONG FIL_QUERYFULLNAME = 5;
// With FIL_QUERYFULLNAME, writes the full name of `path` (zero-terminated) into `buffer`.
APIRET DosQueryPathInfo(PCSZ path, ULONG level, PVOID buffer, ULONG size);
