// A stand-in for the system killing the app at one exact point: preloaded into a run
// (LD_PRELOAD), it counts the calls that change a directory's entries (rename, unlink, remove)
// whose path holds one of the texts in KILL_AT_MATCH (separated by "|"), writes each to the file
// KILL_AT_LOG, and on the KILL_AT_CALL-th of them kills the process with SIGKILL before the
// call is made. KILL_AT_CALL 0 (or unset) only counts, which is how a scenario learns how many
// such calls a step makes.
//
//   LD_PRELOAD=libkill_at_call.so KILL_AT_MATCH="lumetta.settings|.ru.mp4" KILL_AT_CALL=2 lumetta ...
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool matches(const char* path) {
    const char* match = std::getenv("KILL_AT_MATCH");
    if (!path || !match || !*match) return false;
    const std::string all = match;
    for (std::size_t start = 0; start <= all.size();) {
        const std::size_t end = std::min(all.find('|', start), all.size());
        const std::string part = all.substr(start, end - start);
        if (!part.empty() && std::strstr(path, part.c_str())) return true;
        start = end + 1;
    }
    return false;
}

// Counts the call when one of its paths matches; dies on the chosen one.
void reach(const char* op, const char* path, const char* other = nullptr) {
    if (!matches(path) && !matches(other)) return;
    static int count = 0;
    ++count;
    if (const char* log = std::getenv("KILL_AT_LOG"); log && *log) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%d %s %s%s%s\n", count, op, path ? path : "", other ? " " : "", other ? other : "");
            std::fclose(f);
        }
    }
    const char* at = std::getenv("KILL_AT_CALL");
    if (at && std::atoi(at) == count) ::raise(SIGKILL);
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int rename(const char* from, const char* to) {
    reach("rename", from, to);
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    reach("renameat", from, to);
    return real<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}

int unlink(const char* path) {
    reach("unlink", path);
    return real<int (*)(const char*)>("unlink")(path);
}

int unlinkat(int dir, const char* path, int flags) {
    reach("unlinkat", path);
    return real<int (*)(int, const char*, int)>("unlinkat")(dir, path, flags);
}

int remove(const char* path) {
    reach("remove", path);
    return real<int (*)(const char*)>("remove")(path);
}

} // extern "C"
