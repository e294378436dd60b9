// Win32PathRoot.hpp: where a path's root ends, read one way for the path value and for
// the text the file system gets.
//
// A root name is a first name ending in ':' (a drive, "C:") or, after exactly two
// separators, a network name ("//server"); a root directory is the separator run
// after it, or at the start. Windows keeps "\\server\share" whole as the root of a
// network path: ".." climbs above neither a drive's root directory nor a share.
//
//   readWin32PathRoot(std::wstring_view(L"//srv/share/../x")).floorEnd == 11   // "//srv/share"
#pragma once

#include <cstddef>
#include <string_view>

namespace velorin::platform {

struct Win32PathRoot
{
   std::size_t nameSize = 0;       // the root name is path[0, nameSize)
   bool hasDirectory = false;
   std::size_t relativeStart = 0;  // where the names after the root begin
   // ".." never climbs above path[0, floorEnd): the root, and the share after a
   // network name. Without a root directory the path is relative and has no floor:
   // floorEnd is then relativeStart, and a ".." there stays.
   std::size_t floorEnd = 0;

   bool hasShare() const { return floorEnd > relativeStart; }
};

template <typename Char>
Win32PathRoot readWin32PathRoot(std::basic_string_view<Char> path)
{
   const auto isSeparator = [](Char c) { return c == Char('/') || c == Char('\\'); };
   Win32PathRoot root;
   const std::size_t size = path.size();
   if (size == 0)
      return root;

   bool networkName = false;
   if (size >= 2 && isSeparator(path[0]) && isSeparator(path[1]) && (size == 2 || !isSeparator(path[2])))
   {
      std::size_t end = 2;
      while (end < size && !isSeparator(path[end]))
         ++end;
      root.nameSize = end;
      networkName = true;
   }
   else if (!isSeparator(path[0]))
   {
      std::size_t end = 0;
      while (end < size && path[end] != Char(':') && !isSeparator(path[end]))
         ++end;
      if (end < size && path[end] == Char(':'))
         root.nameSize = end + 1;
   }

   std::size_t position = root.nameSize;
   if (position < size && isSeparator(path[position]))
   {
      root.hasDirectory = true;
      while (position < size && isSeparator(path[position]))
         ++position;
   }
   root.relativeStart = position;

   // The share is the first name after the network name, whatever it holds: Windows
   // reads "\\server\..\x" as the share "..".
   root.floorEnd = position;
   if (networkName && root.hasDirectory)
   {
      while (root.floorEnd < size && !isSeparator(path[root.floorEnd]))
         ++root.floorEnd;
   }
   return root;
}

} // namespace velorin::platform
