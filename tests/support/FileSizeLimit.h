// Runs a save as it runs on a full disk: in a forked child whose files may not
// grow past a limit (RLIMIT_FSIZE), so the write that would pass it fails the
// way a write to a full file system does. The parent then looks at what is
// left on disk.
#pragma once

#include <functional>
#include <optional>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// What the action returned in the child; nothing when the child did not end
// normally.
inline std::optional<bool> RunWithFileSizeLimit(rlim_t limitBytes,
                                                const std::function<bool()> &action) {
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        // The write past the limit then fails with EFBIG instead of killing the process.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limitBytes, limitBytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(3);
        // _exit: the child must not run the parent's exit handlers.
        _exit(action() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}
