// WinCrt.hpp: C-runtime functions whose Windows behaviour differs from glibc's.
#pragma once

#include <cstdint>
#include <cstdio>

#include <platform/win32/WinBase.hpp>

// The C runtime's low-level files (<io.h>, <fcntl.h>), for binary reading only: the
// flags must be _O_RDONLY | _O_BINARY, and text mode, which would turn CR LF into LF,
// is refused. A failure returns -1 and sets errno to the Windows C runtime's number
// (ENOENT 2, EBADF 9, EACCES 13, EINVAL 22, ENAMETOOLONG 38), never a Linux-only one;
// a failure armed by a test sets errno to the code it was armed with.
constexpr int _O_RDONLY = 0;
constexpr int _O_BINARY = 0x8000;

// The path is text in the ANSI code page; '\' separates as '/' does.
int _open(const char* fileName, int openFlag, ...);

// Up to bufferSize bytes; 0 at the end of the file.
int _read(int fd, void* buffer, unsigned int bufferSize);

int _close(int fd);

// Command pipes.
//
// _popen runs the command with /bin/sh -c where Windows runs %COMSPEC% /c. A pipe read
// in text mode ("r" or "rt") delivers each CR LF as LF, as the Windows runtime does.
// _pclose returns the command's exit status, or -1 with errno; where the system reaps
// the shell itself (SIGCHLD ignored) the close is a normal one, with the status 0. The
// shell sees the environment as the environment stand-ins hold it.
std::FILE* _popen(const char* command, const char* mode);
int _pclose(std::FILE* stream);
int _fileno(std::FILE* stream);

// Terminals.
//
// _get_osfhandle gives the handle behind a descriptor, the same one on every call; it
// belongs to the runtime and is never closed by the caller. It names the descriptor
// itself, so it follows what the descriptor is redirected to. A descriptor that is not
// open gives -1 with errno EBADF.
std::intptr_t _get_osfhandle(int fd);

// A terminal is the console here: its mode is that of a console screen buffer
// (processed output, wrap at line end). Any other handle, a file, a pipe or a device
// such as /dev/null, fails with 6, as a handle that is no console does on Windows.
BOOL GetConsoleMode(HANDLE consoleHandle, LPDWORD mode);
