// A file size limit on this process while the object lives (as after ulimit -f), for the
// programs it starts meanwhile: limits are inherited through fork and exec.
#pragma once

#include <sys/resource.h>

class TFileSizeLimited {
 public:
  explicit TFileSizeLimited(rlim_t Bytes) {
    ::getrlimit(RLIMIT_FSIZE, &Previous);
    const struct rlimit Limited = {Bytes, Previous.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &Limited);
  }
  ~TFileSizeLimited() { ::setrlimit(RLIMIT_FSIZE, &Previous); }
  TFileSizeLimited(const TFileSizeLimited&) = delete;
  TFileSizeLimited& operator=(const TFileSizeLimited&) = delete;

 private:
  struct rlimit Previous = {};
};
