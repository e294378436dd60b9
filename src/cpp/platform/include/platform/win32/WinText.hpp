// WinText.hpp: conversion between multibyte text and UTF-16.
#pragma once

#include <platform/win32/WinBase.hpp>

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH multiByteStr, int multiByteCount,
                        LPWSTR wideCharStr, int wideCharCount);

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wideCharStr, int wideCharCount,
                        LPSTR multiByteStr, int multiByteCount, LPCCH defaultChar,
                        LPBOOL usedDefaultChar);

#include <string>

namespace velorin::platform {

// The layer's own UTF-8/UTF-16 conversions for stand-ins that meet Linux text:
// lenient as the functions above, and never failed by a test hook.
std::wstring utf16FromUtf8(const std::string& text);
std::string utf8FromUtf16(const wchar_t* text, std::size_t length);

// Linux names are bytes: in the wide form of a path, a byte that does not decode as
// UTF-8 is the lone surrogate U+DC00 + byte, so every name keeps its bytes both ways.
// Any other unpaired surrogate stands for no byte: no name here holds it, and a path
// holding it names nothing (its bytes are empty; its text has U+FFFD). The layer's
// own forms, never failed by a test hook:
std::string bytesFromWidePath(const wchar_t* path, std::size_t length);
std::wstring widePathFromBytes(const std::string& path);

// From UTF-8 to the ANSI code page (Windows-1252) of the narrow texts the stand-ins
// give, such as a process snapshot's names; a character the code page lacks becomes
// '?', as Windows' best fit does at worst.
std::string ansiFromUtf8(const std::string& text);

} // namespace velorin::platform
