/*
 * Implements the overlay as an SQLite VFS whose file handles point at strings held by the current
 * TMemoryOverlay. Open copies a file from the disk into the overlay's files map on first use, or
 * makes an empty one when creation is asked for. Every later read, write and truncation acts on
 * that string. Delete only moves a name from files to deleted, and Access and Open treat deleted
 * names as absent even while the disk keeps them. Path, randomness, sleep and time calls go to the
 * default disk VFS.
 */
#include "db/memory_overlay.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <new>
#include <stdexcept>

namespace {

// Set by the constructor and cleared by the destructor; while it is null, Open fails with
// SQLITE_CANTOPEN and Delete with an I/O error.
TMemoryOverlay* current = nullptr;

// Files without a name (SQLite's temporary files) live as long as the overlay.
std::list<std::string> unnamedFiles;

// SQLite hands each handle as szOsFile bytes, so base must come first for the casts in DataOf and
// Open; data points into files or unnamedFiles, whose elements keep their address as others are
// added.
struct TOverlayFile {
  sqlite3_file base;
  std::string* data;
};

std::string& DataOf(sqlite3_file* file) { return *reinterpret_cast<TOverlayFile*>(file)->data; }

int Close(sqlite3_file*) { return SQLITE_OK; }

// Copies what lies between offset and the end; 100 bytes asked at offset 4000 of a 4050-byte file
// copy 50 and zero the other 50.
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  const std::string& data = DataOf(file);
  auto* out = static_cast<char*>(buffer);
  const auto size = static_cast<sqlite3_int64>(data.size());
  const sqlite3_int64 available =
      offset >= size ? 0 : std::min<sqlite3_int64>(amount, size - offset);
  if (available > 0) std::memcpy(out, data.data() + offset, static_cast<std::size_t>(available));
  if (available < amount) {
    // SQLite requires the rest filled with zeros on a short read.
    std::memset(out + available, 0, static_cast<std::size_t>(amount - available));
    return SQLITE_IOERR_SHORT_READ;
  }
  return SQLITE_OK;
}

// The string grows to offset plus amount first, any gap filled with zero bytes; an allocation
// failure becomes SQLITE_NOMEM instead of an exception reaching SQLite.
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  std::string& data = DataOf(file);
  try {
    const auto end = static_cast<std::size_t>(offset) + static_cast<std::size_t>(amount);
    if (end > data.size()) data.resize(end);
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
  std::memcpy(data.data() + offset, buffer, static_cast<std::size_t>(amount));
  return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  std::string& data = DataOf(file);
  // Only shrinks: a size past the current end leaves the string as it is.
  if (static_cast<std::size_t>(size) < data.size()) data.resize(static_cast<std::size_t>(size));
  return SQLITE_OK;
}

int Sync(sqlite3_file*, int) { return SQLITE_OK; }

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  *size = static_cast<sqlite3_int64>(DataOf(file).size());
  return SQLITE_OK;
}

// Locks always succeed and nothing is reported reserved, since the copies exist only in this
// process's memory.
int Lock(sqlite3_file*, int) { return SQLITE_OK; }
int Unlock(sqlite3_file*, int) { return SQLITE_OK; }
int CheckReservedLock(sqlite3_file*, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}
int FileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
// As the disk's own files answer, so that SQLite reads a journal the way it
// wrote it: the same sector size and the same promise that writing one
// sector leaves the others intact.
int SectorSize(sqlite3_file*) { return 4096; }
int DeviceCharacteristics(sqlite3_file*) { return SQLITE_IOCAP_POWERSAFE_OVERWRITE; }

// Version 1 of the method table: the shared-memory and memory-mapping entries stay null.
const sqlite3_io_methods kFileMethods = {1,
                                         Close,
                                         Read,
                                         Write,
                                         Truncate,
                                         Sync,
                                         FileSize,
                                         Lock,
                                         Unlock,
                                         CheckReservedLock,
                                         FileControl,
                                         SectorSize,
                                         DeviceCharacteristics,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr};

sqlite3_vfs* DiskVfs() { return sqlite3_vfs_find(nullptr); }

bool ExistsOnDisk(const char* name) { return access(name, F_OK) == 0; }

// The content of `name` on the disk; false when it cannot be read.
bool ReadFromDisk(const char* name, std::string& content) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Stopping at the end of the file sets only failbit, so only badbit counts as a failed read.
  return !in.bad();
}

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* overlayFile = reinterpret_cast<TOverlayFile*>(file);
  // pMethods stays null until the open succeeds, so SQLite calls no Close on a handle that failed.
  overlayFile->base.pMethods = nullptr;
  if (current == nullptr) return SQLITE_CANTOPEN;
  try {
    if (name == nullptr) {
      overlayFile->data = &unnamedFiles.emplace_back();
    } else {
      auto found = current->files.find(name);
      if (found == current->files.end()) {
        std::string content;
        // A name deleted in the overlay counts as absent even when the disk has it, so it is not
        // read back; without the create flag an absent file fails to open.
        const bool gone = current->deleted.count(name) > 0;
        if (!gone && ExistsOnDisk(name)) {
          if (!ReadFromDisk(name, content)) return SQLITE_CANTOPEN;
        } else if ((flags & SQLITE_OPEN_CREATE) == 0) {
          return SQLITE_CANTOPEN;
        }
        // Reopening a deleted name with create revives it as an empty file.
        current->deleted.erase(name);
        found = current->files.emplace(name, std::move(content)).first;
      }
      overlayFile->data = &found->second;
    }
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
  overlayFile->base.pMethods = &kFileMethods;
  if (outFlags != nullptr) *outFlags = flags;
  return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int) {
  if (current == nullptr) return SQLITE_IOERR_DELETE;
  current->files.erase(name);
  // Even a name never opened is recorded, hiding the disk's file from later Access and Open calls.
  current->deleted.insert(name);
  return SQLITE_OK;
}

// Whatever check is asked, a name exists when the overlay holds it, or when the disk has it and it
// was not deleted here.
int Access(sqlite3_vfs*, const char* name, int, int* result) {
  *result = current != nullptr && (current->files.count(name) > 0 ||
                                   (current->deleted.count(name) == 0 && ExistsOnDisk(name)));
  return SQLITE_OK;
}

int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  sqlite3_vfs* disk = DiskVfs();
  return disk->xFullPathname(disk, name, size, out);
}

int Randomness(sqlite3_vfs*, int size, char* out) {
  sqlite3_vfs* disk = DiskVfs();
  return disk->xRandomness(disk, size, out);
}

int Sleep(sqlite3_vfs*, int microseconds) {
  sqlite3_vfs* disk = DiskVfs();
  return disk->xSleep(disk, microseconds);
}

int CurrentTime(sqlite3_vfs*, double* now) {
  sqlite3_vfs* disk = DiskVfs();
  return disk->xCurrentTime(disk, now);
}

int GetLastError(sqlite3_vfs*, int, char*) { return 0; }

sqlite3_vfs MadeVfs() {
  sqlite3_vfs made{};
  made.iVersion = 1;
  made.szOsFile = sizeof(TOverlayFile);
  // Copied from the disk VFS, whose FullPathname writes the paths.
  made.mxPathname = DiskVfs()->mxPathname;
  made.zName = "tracport-memory-overlay";
  made.xOpen = Open;
  made.xDelete = Delete;
  made.xAccess = Access;
  made.xFullPathname = FullPathname;
  made.xRandomness = Randomness;
  made.xSleep = Sleep;
  made.xCurrentTime = CurrentTime;
  made.xGetLastError = GetLastError;
  return made;
}

// Registered once, under its name, never as the default.
void RegisterOverlayVfs() {
  // The function-local statics register once; a failed first registration is thrown again on every
  // later call.
  static sqlite3_vfs vfs = MadeVfs();
  static const int registered = sqlite3_vfs_register(&vfs, 0);
  if (registered != SQLITE_OK) throw std::runtime_error("cannot register the in-memory overlay");
}

}  // namespace

TMemoryOverlay::TMemoryOverlay() {
  // One at a time, because the callbacks reach the overlay through the single pointer current.
  if (current != nullptr) throw std::logic_error("one in-memory overlay at a time");
  RegisterOverlayVfs();
  current = this;
}

TMemoryOverlay::~TMemoryOverlay() {
  // Handles point into files and unnamedFiles, so connections on the overlay have to be closed
  // before it is destroyed.
  current = nullptr;
  unnamedFiles.clear();
}

// Matches the zName set in MadeVfs, the name sqlite3_open_v2 looks the VFS up by.
const char* TMemoryOverlay::VfsName() { return "tracport-memory-overlay"; }
