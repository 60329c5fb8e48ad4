// Files that have no name until they are whole, so that nothing is left
// behind whatever ends the process: a crash, SIGKILL or a second stop signal.
//
// openUnnamedFile makes a file in a folder's file system that no name leads
// to (O_TMPFILE); linkIntoPlace then gives it its name when it is whole.
// Where the file system cannot make one, callers fall back on a file under a
// name of their own, known to their signal handler.
//
// A name appears only inside a NamingSection: the thread holds the stop
// signals off meanwhile, and endNaming, which their handler calls before it
// ends the process, from whatever thread it runs on, waits for the sections
// under way to end and lets no new one begin. A name a section makes is thus
// either gone or known to the handler when the process ends on a stop signal.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

// The stop signals: SIGINT (Ctrl-C), SIGTERM and SIGHUP, whose handler ends
// the process through endNaming.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A new empty file in `folder` open for reading and writing, of `mode` less
// the umask, that no name leads to; with `linkable` clear it can never get one
// either. -1 with errno on failure; unnamedFilesRefused tells the errors that
// mean only that the folder's file system makes no such file.
int openUnnamedFile(const std::string& folder, bool linkable, mode_t mode);
bool unnamedFilesRefused(int error);

// Gives the unnamed file open as `fd` the name `target`. A missing target is
// made at once; an existing one is replaced through `staging`, a name beside
// it that the caller owns: linked there, then renamed over the target (no
// call links over a name). Call it inside a NamingSection. False with errno
// when the file could not be put in place; `staging` is then gone.
bool linkIntoPlace(int fd, const std::string& target, const std::string& staging);

// For tests of the callers' fallback: every openUnnamedFile of the module
// fails with EOPNOTSUPP while set, as on a file system without unnamed files.
void refuseUnnamedFiles(bool refuse);

class NamingSection {
public:
    // Holds off the stop signals on this thread until the section ends; a
    // fault (SIGSEGV, SIGBUS, SIGFPE) is never held, as it cannot wait.
    NamingSection();
    ~NamingSection();
    NamingSection(const NamingSection&) = delete;
    NamingSection& operator=(const NamingSection&) = delete;

    // False once endNaming has begun: the section must make no name.
    bool allowed() const { return allowed_; }

private:
    sigset_t previous_;
    bool allowed_;
};

// Lets no NamingSection begin from now on and waits, up to a second, for
// those under way; async-signal-safe.
void endNaming();
