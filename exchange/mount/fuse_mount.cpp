#define FUSE_USE_VERSION 35
#include "fuse_mount.h"

#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

namespace mount {
namespace {

MountedVolume& mounted() {
  return *static_cast<MountedVolume*>(fuse_get_context()->private_data);
}

// The file's name from a path of the mount ("/NOTES.TXT"); a path inside a folder names
// nothing, as the volume has none.
bool fileNameOf(const char* path, std::string_view* name) {
  if (path == nullptr || path[0] != '/') return false;
  *name = std::string_view(path + 1);
  return !name->empty() && name->find('/') == std::string_view::npos;
}

bool isRoot(const char* path) { return path != nullptr && std::strcmp(path, "/") == 0; }

void fillFile(const FileAttributes& a, struct stat* st) {
  std::memset(st, 0, sizeof *st);
  st->st_mode = S_IFREG | (a.readOnly ? 0444 : 0644);
  st->st_nlink = 1;
  st->st_size = off_t(a.bytes);
  st->st_blocks = blkcnt_t((a.bytes + 511) / 512);
  st->st_blksize = 512;
  st->st_uid = getuid();
  st->st_gid = getgid();
  st->st_mtime = st->st_atime = st->st_ctime = time_t(a.modified.value_or(0));
}

void* onInit(struct fuse_conn_info* conn, struct fuse_config* cfg) {
  // An open with O_TRUNC comes as one request, so that emptying a file and writing it
  // again reaches the volume as one change at the close.
  if (conn->capable & FUSE_CAP_ATOMIC_O_TRUNC) conn->want |= FUSE_CAP_ATOMIC_O_TRUNC;
  // A file removed while open goes at once (the volume has no room for hidden names).
  cfg->hard_remove = 1;
  // Names are found in either case and sizes change at a close: the kernel asks each time.
  cfg->entry_timeout = 0;
  cfg->negative_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->use_ino = 0;
  return fuse_get_context()->private_data;
}


int onGetattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  if (isRoot(path)) {
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFDIR | (mounted().readOnly() ? 0555 : 0755);
    st->st_nlink = 2;
    st->st_uid = getuid();
    st->st_gid = getgid();
    return 0;
  }
  FileAttributes a;
  int r = 0;
  std::string_view name;
  if (fi != nullptr) {
    r = mounted().attributes(fi->fh, &a);
  } else {
    if (!fileNameOf(path, &name)) return -ENOENT;
    r = mounted().attributes(name, &a);
  }
  if (r == 0) fillFile(a, st);
  return r;
}

int onReaddir(const char* path, void* buf, fuse_fill_dir_t filler, off_t, struct fuse_file_info*,
              enum fuse_readdir_flags) {
  if (!isRoot(path)) return -ENOTDIR;
  filler(buf, ".", nullptr, 0, fuse_fill_dir_flags(0));
  filler(buf, "..", nullptr, 0, fuse_fill_dir_flags(0));
  for (const FileAttributes& a : mounted().list()) {
    struct stat st;
    fillFile(a, &st);
    if (filler(buf, a.name.c_str(), &st, 0, fuse_fill_dir_flags(0)) != 0) break;
  }
  return 0;
}

int onOpen(const char* path, struct fuse_file_info* fi) {
  std::string_view name;
  if (!fileNameOf(path, &name)) return -ENOENT;
  const bool writing = (fi->flags & O_ACCMODE) != O_RDONLY;
  Handle h = 0;
  const int r = mounted().open(name, writing, (fi->flags & O_TRUNC) != 0, &h);
  if (r == 0) fi->fh = h;
  return r;
}

int onCreate(const char* path, mode_t, struct fuse_file_info* fi) {
  std::string_view name;
  if (!fileNameOf(path, &name)) return -EINVAL;
  Handle h = 0;
  const int r = mounted().create(name, &h);
  if (r == 0) fi->fh = h;
  return r;
}

int onRead(const char*, char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
  return int(mounted().read(fi->fh, uint64_t(offset), size, buf));
}

int onWrite(const char*, const char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
  return int(mounted().write(fi->fh, uint64_t(offset), buf, size));
}

int onTruncate(const char* path, off_t size, struct fuse_file_info* fi) {
  if (size < 0) return -EINVAL;
  if (fi != nullptr) return mounted().truncate(fi->fh, uint64_t(size));
  std::string_view name;
  if (!fileNameOf(path, &name)) return -ENOENT;
  return mounted().truncate(name, uint64_t(size));
}

int onFlush(const char*, struct fuse_file_info* fi) { return mounted().flush(fi->fh); }

int onFsync(const char*, int, struct fuse_file_info* fi) { return mounted().flush(fi->fh); }

int onRelease(const char*, struct fuse_file_info* fi) { return mounted().release(fi->fh); }

int onRename(const char* from, const char* to, unsigned int flags) {
  std::string_view a, b;
  if (!fileNameOf(from, &a)) return -ENOENT;
  if (!fileNameOf(to, &b)) return -EINVAL;
  if (flags & RENAME_EXCHANGE) return -EINVAL;
  if (flags & RENAME_NOREPLACE) {
    FileAttributes existing;
    if (mounted().attributes(b, &existing) == 0) return -EEXIST;
  }
  return mounted().rename(a, b);
}

int onUnlink(const char* path) {
  std::string_view name;
  if (!fileNameOf(path, &name)) return -ENOENT;
  return mounted().remove(name);
}

int onUtimens(const char* path, const struct timespec tv[2], struct fuse_file_info* fi) {
  if (tv != nullptr && tv[1].tv_nsec == UTIME_OMIT) return 0;
  const int64_t seconds =
      tv == nullptr || tv[1].tv_nsec == UTIME_NOW ? int64_t(std::time(nullptr)) : tv[1].tv_sec;
  if (fi != nullptr) return mounted().setModified(fi->fh, seconds);
  if (isRoot(path)) return 0;
  std::string_view name;
  if (!fileNameOf(path, &name)) return -ENOENT;
  return mounted().setModified(name, seconds);
}

// The volume keeps no modes or owners: a change to the ones shown is refused, asking for
// them as they are (as cp -p does) succeeds.
int onChmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
  struct stat st;
  if (const int r = onGetattr(path, &st, fi); r != 0) return r;
  return (mode & 07777) == (st.st_mode & 07777) ? 0 : -EPERM;
}

int onChown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi) {
  struct stat st;
  if (const int r = onGetattr(path, &st, fi); r != 0) return r;
  const bool sameUser = uid == uid_t(-1) || uid == st.st_uid;
  const bool sameGroup = gid == gid_t(-1) || gid == st.st_gid;
  return sameUser && sameGroup ? 0 : -EPERM;
}

int onMkdir(const char*, mode_t) { return -EPERM; }

int onStatfs(const char*, struct statvfs* s) {
  const SpaceAttributes space = mounted().space();
  std::memset(s, 0, sizeof *s);
  s->f_bsize = s->f_frsize = 512;
  s->f_blocks = space.blocks;
  s->f_bfree = s->f_bavail = space.freeBlocks;
  s->f_files = space.files;
  s->f_namemax = 10;
  if (mounted().readOnly()) s->f_flag |= ST_RDONLY;
  return 0;
}

struct fuse_operations operations() {
  struct fuse_operations ops;
  std::memset(&ops, 0, sizeof ops);
  ops.init = onInit;
  ops.getattr = onGetattr;
  ops.readdir = onReaddir;
  ops.open = onOpen;
  ops.create = onCreate;
  ops.read = onRead;
  ops.write = onWrite;
  ops.truncate = onTruncate;
  ops.flush = onFlush;
  ops.fsync = onFsync;
  ops.release = onRelease;
  ops.rename = onRename;
  ops.unlink = onUnlink;
  ops.utimens = onUtimens;
  ops.chmod = onChmod;
  ops.chown = onChown;
  ops.mkdir = onMkdir;
  ops.statfs = onStatfs;
  return ops;
}

// libfuse's own options: the source shown by mount and df, read-only, permission checks
// by the modes shown (so a protected file is read-only for every user but root, whom the
// volume refuses itself).
std::vector<std::string> fuseArguments(const MountedVolume& volume, const MountOptions& o) {
  std::string source;
  for (char c : o.source) {
    if (c == ',' || c == '\\') source.push_back('\\');
    source.push_back(c);
  }
  std::string opts = "fsname=" + source + ",subtype=rt11,default_permissions";
  if (volume.readOnly()) opts += ",ro";
  return {"rt11", "-o", opts};
}

}  // namespace

int serveMount(MountedVolume& volume, const MountOptions& options, std::string* why) {
  std::vector<std::string> words = fuseArguments(volume, options);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  struct fuse_args args = FUSE_ARGS_INIT(int(argv.size()), argv.data());
  const struct fuse_operations ops = operations();
  struct fuse* fuse = fuse_new(&args, &ops, sizeof ops, &volume);
  fuse_opt_free_args(&args);
  if (fuse == nullptr) {
    *why = "the FUSE session could not be set up";
    return 1;
  }
  if (fuse_mount(fuse, options.directory.c_str()) != 0) {
    fuse_destroy(fuse);
    *why = "cannot mount it on " + options.directory;
    return 1;
  }
  struct fuse_session* session = fuse_get_session(fuse);
  if (fuse_set_signal_handlers(session) != 0 || fuse_daemonize(options.foreground ? 1 : 0) != 0) {
    fuse_unmount(fuse);
    fuse_destroy(fuse);
    *why = "cannot serve the mount";
    return 1;
  }
  const int loop = fuse_loop(fuse);
  fuse_remove_signal_handlers(session);
  fuse_unmount(fuse);
  fuse_destroy(fuse);  // destroy: every change written
  if (loop < 0) {
    *why = "the mount ended: " + std::string(std::strerror(-loop));
    return 1;
  }
  return 0;
}

}  // namespace mount
