// WindowsPathGrammar.cpp: root names, elements, parents, normal and relative forms
// and completion of Windows paths, independent of the host's own path rules.
#include "WindowsPathGrammar.hpp"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace velorin::core::windows_path {
namespace {

// Element spellings returned by the cursor and the normal and relative forms. Because they point
// into static storage, views of them stay valid after any call returns.
constexpr std::wstring_view kDot = L".";
constexpr std::wstring_view kDotDot = L"..";
constexpr std::wstring_view kRootDirectory = L"/";

// The grammar's reading of a name or of a path's end needs no more than its units, so
// it reads plain ASCII text held as bytes as well as wide text.
template <typename Unit>
constexpr Unit kDotUnit[] = {Unit('.')};
// Single-unit arrays with static storage, so the "." and "/" views filenameOf returns outlive the
// call for both text widths.
template <typename Unit>
constexpr Unit kSlashUnit[] = {Unit('/')};

// True only for "." and ".." themselves: the length is at most two and both ends are dots, so "a."
// and "..." count as names.
template <typename Unit>
bool isDotOrDotDot(std::basic_string_view<Unit> name)
{
   return (name.size() == 1 || name.size() == 2) && name[0] == Unit('.') && name.back() == Unit('.');
}

// The single reading of a root for both widths. Callers use nameSize as the end of the root name,
// hasDirectory for the separator run after it, and relativeStart as the offset where names begin.
template <typename Unit>
RootParts splitRootOf(std::basic_string_view<Unit> path)
{
   return platform::readWin32PathRoot(path);
}

template <typename Unit>
std::basic_string_view<Unit> filenameOf(std::basic_string_view<Unit> path)
{
   if (path.empty())
      return path;
   const RootParts root = splitRootOf(path);
   const std::size_t size = path.size();
   if (size > root.relativeStart)
   {
      // A trailing separator makes the last element the implicit ".", so "C:/a/" gives ".".
      if (isSeparator(path[size - 1]))
         return std::basic_string_view<Unit>(kDotUnit<Unit>, 1);
      std::size_t start = size;
      // Walks back to the separator before the last name but never into the root, so "C:/a/b"
      // gives "b".
      while (start > root.relativeStart && !isSeparator(path[start - 1]))
         --start;
      return path.substr(start);
   }
   // No names follow the root: a root directory gives "/", and a bare root name such as "C:" gives
   // itself.
   if (root.hasDirectory)
      return std::basic_string_view<Unit>(kSlashUnit<Unit>, 1);
   return path.substr(0, root.nameSize);
}

template <typename Unit>
std::basic_string_view<Unit> extensionOf(std::basic_string_view<Unit> filename)
{
   // Guards ".." from reading as the extension "." of stem ".".
   if (isDotOrDotDot(filename))
      return std::basic_string_view<Unit>();
   // Taken from the last dot: "a.tar.gz" gives ".gz", ".gitignore" is all extension, and "a" gives
   // an empty view.
   const std::size_t dot = filename.rfind(Unit('.'));
   return dot == std::basic_string_view<Unit>::npos ? std::basic_string_view<Unit>() : filename.substr(dot);
}

template <typename Unit>
std::basic_string_view<Unit> stemOf(std::basic_string_view<Unit> filename)
{
   if (isDotOrDotDot(filename))
      return filename;
   // Cuts at the same dot as extensionOf, so stem plus extension is the whole filename: "a.tar.gz"
   // gives "a.tar", ".gitignore" an empty stem.
   const std::size_t dot = filename.rfind(Unit('.'));
   return dot == std::basic_string_view<Unit>::npos ? filename : filename.substr(0, dot);
}

template <typename Unit>
std::basic_string_view<Unit> parentPathOf(std::basic_string_view<Unit> path)
{
   const RootParts root = splitRootOf(path);
   std::size_t end = path.size();
   if (end > root.relativeStart)
   {
      if (isSeparator(path[end - 1]))
      {
         // The last element is the "." of a trailing separator.
         while (end > root.relativeStart && isSeparator(path[end - 1]))
            --end;
         return path.substr(0, end);
      }
      // "C:/a//b" first loses "b", then the separator run before it, leaving "C:/a".
      std::size_t cut = end;
      while (cut > root.relativeStart && !isSeparator(path[cut - 1]))
         --cut;
      while (cut > root.relativeStart && isSeparator(path[cut - 1]))
         --cut;
      // For "C:/a" the cut reaches the root, so the result is "C:/". For a single relative name
      // "a" both sizes are zero and the result is empty.
      if (cut > root.relativeStart)
         return path.substr(0, cut);
      // Only the root is left: keep one separator of the root directory.
      return path.substr(0, root.nameSize + (root.hasDirectory ? 1 : 0));
   }
   // A bare root: C:/ gives C:, / and C: give nothing.
   return root.hasDirectory ? path.substr(0, root.nameSize) : std::basic_string_view<Unit>();
}

// Elements as UTF-16 strings; only a network name holds separators, and \\server
// is //server.
int compareElements(std::wstring_view a, std::wstring_view b)
{
   // Compares code units, so case matters. When one element is a prefix of the other, the shorter
   // one orders first.
   const std::size_t common = std::min(a.size(), b.size());
   for (std::size_t i = 0; i < common; ++i)
   {
      // Maps '\' to '/' only for comparison, so a network root name spelled with either separator
      // matches.
      const wchar_t left = a[i] == L'\\' ? L'/' : a[i];
      const wchar_t right = b[i] == L'\\' ? L'/' : b[i];
      if (left != right)
         return left < right ? -1 : 1;
   }
   return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool sameElement(std::wstring_view a, std::wstring_view b)
{
   return a.size() == b.size() && compareElements(a, b) == 0;
}

// The views point into path, which must outlive the returned vector.
std::vector<std::wstring_view> elementsOf(std::wstring_view path)
{
   std::vector<std::wstring_view> elements;
   ElementCursor cursor(path);
   std::wstring_view element;
   while (cursor.next(element))
      elements.push_back(element);
   return elements;
}

// Letters compare without case; spelled holds upper-case ASCII.
bool equalsIgnoringAsciiCase(std::wstring_view name, std::string_view spelled)
{
   if (name.size() != spelled.size())
      return false;
   for (std::size_t i = 0; i < name.size(); ++i)
   {
      // Folds only a to z, so other letters must match exactly. "nul" compares equal to "NUL".
      const wchar_t unit = name[i] >= L'a' && name[i] <= L'z' ? name[i] - (L'a' - L'A') : name[i];
      if (unit != static_cast<wchar_t>(spelled[i]))
         return false;
   }
   return true;
}

// Windows opens a device for these names in any folder, whatever follows their first
// dot and with spaces before it ("nul.txt", "CON .log"); COM and LPT also take the
// superscript digits.
bool isDeviceName(std::wstring_view name)
{
   // Everything from the first dot on is ignored. With no dot, find gives npos and the whole name
   // is kept. "COM1 .log" leaves "COM1 " here and "COM1" after the trim.
   std::wstring_view device = name.substr(0, name.find(L'.'));
   while (!device.empty() && device.back() == L' ')
      device.remove_suffix(1);
   for (const std::string_view fixed : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
   {
      if (equalsIgnoringAsciiCase(device, fixed))
         return true;
   }
   // Numbered devices take exactly one digit after COM or LPT, so "COM10" is not a device.
   if (device.size() != 4 || !(equalsIgnoringAsciiCase(device.substr(0, 3), "COM") ||
                               equalsIgnoringAsciiCase(device.substr(0, 3), "LPT")))
      return false;
   const wchar_t digit = device[3];
   return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

} // namespace

// Names are read from relativeStart, past the root's text. The first call to next starts at the
// root name.
ElementCursor::ElementCursor(std::wstring_view path)
   : path_(path), root_(splitRoot(path)), position_(root_.relativeStart)
{
}

bool ElementCursor::next(std::wstring_view& element)
{
   // Each case falls through when its element is absent, so a single call always returns the next
   // element that exists. "a/b/" yields "a", "b", "."; "C:/a" yields "C:", "/", "a".
   switch (stage_)
   {
      case Stage::RootName:
         stage_ = Stage::RootDirectory;
         if (root_.nameSize > 0)
         {
            element = path_.substr(0, root_.nameSize);
            return true;
         }
         [[fallthrough]];
      case Stage::RootDirectory:
         stage_ = Stage::Names;
         if (root_.hasDirectory)
         {
            element = kRootDirectory;
            return true;
         }
         [[fallthrough]];
      case Stage::Names:
      {
         const std::size_t size = path_.size();
         if (position_ >= size)
         {
            stage_ = Stage::Done;
            return false;
         }
         std::size_t end = position_;
         while (end < size && !isSeparator(path_[end]))
            ++end;
         element = path_.substr(position_, end - position_);
         std::size_t nextName = end;
         // Skips the whole separator run, so "a//b" gives "a" then "b".
         while (nextName < size && isSeparator(path_[nextName]))
            ++nextName;
         if (nextName == size)
            stage_ = nextName > end ? Stage::TrailingDot : Stage::Done;
         position_ = nextName;
         return true;
      }
      case Stage::TrailingDot:
         stage_ = Stage::Done;
         element = kDot;
         return true;
      case Stage::Done:
         break;
   }
   return false;
}

void append(std::wstring& path, std::wstring_view element)
{
   if (element.empty())
      return;
   // No '/' is added when the element brings its own separator, when path is empty, or after a
   // separator or ':'. So "C:" plus "x" gives "C:x", and "C:/a" plus "b" gives "C:/a/b".
   if (!isSeparator(element.front()) && !path.empty() && path.back() != L':' && !isSeparator(path.back()))
      path += L'/';
   path.append(element);
}

int compare(std::wstring_view a, std::wstring_view b)
{
   // Identical text skips the element walk.
   if (a == b)
      return 0;
   ElementCursor left(a);
   ElementCursor right(b);
   std::wstring_view leftElement;
   std::wstring_view rightElement;
   while (true)
   {
      const bool haveLeft = left.next(leftElement);
      const bool haveRight = right.next(rightElement);
      if (!haveLeft || !haveRight)
         return haveLeft ? 1 : (haveRight ? -1 : 0);
      if (const int order = compareElements(leftElement, rightElement); order != 0)
         return order;
   }
}

std::wstring complete(std::wstring_view path, std::wstring_view base)
{
   if (path.empty())
      return std::wstring(base);

   const RootParts pathRoot = splitRoot(path);
   const RootParts baseRoot = splitRoot(base);
   std::wstring result;
   if (pathRoot.nameSize > 0)
   {
      if (pathRoot.hasDirectory)
         return std::wstring(path);
      // C:x: its drive, then the base's folders, then its own names.
      result = path.substr(0, pathRoot.nameSize);
      if (baseRoot.hasDirectory)
         append(result, kRootDirectory);
      append(result, base.substr(baseRoot.relativeStart));
      append(result, path.substr(pathRoot.relativeStart));
   }
   else if (pathRoot.hasDirectory)
   {
      // \x: the root directory of the base's drive.
      result = base.substr(0, baseRoot.nameSize);
      append(result, path);
   }
   else
   {
      // Plain relative text: "x" with base "C:/w" gives "C:/w/x".
      result = base;
      append(result, path);
   }
   return result;
}

std::wstring_view extension(std::wstring_view filename)
{
   return extensionOf(filename);
}

std::string_view extension(std::string_view filename)
{
   return extensionOf(filename);
}

std::wstring_view filename(std::wstring_view path)
{
   return filenameOf(path);
}

std::string_view filename(std::string_view path)
{
   return filenameOf(path);
}

bool hasRootDirectory(std::wstring_view path)
{
   return splitRoot(path).hasDirectory;
}

bool isAbsolute(std::wstring_view path)
{
   const RootParts root = splitRoot(path);
   // Both are needed: "/x" and "C:x" are not absolute, "C:/x" is.
   return root.nameSize > 0 && root.hasDirectory;
}

bool isWithin(std::wstring_view path, std::wstring_view scope)
{
   if (compare(path, scope) == 0)
      return true;

   // Dot elements are resolved before matching, so "C:/a/b/../c" lies within "C:/a".
   const std::wstring normalPath = lexicallyNormal(path);
   const std::wstring normalScope = lexicallyNormal(scope);
   if (normalScope.size() > normalPath.size())
      return false;

   ElementCursor pathCursor(normalPath);
   ElementCursor scopeCursor(normalScope);
   std::wstring_view pathElement;
   std::wstring_view scopeElement;
   while (true)
   {
      if (!scopeCursor.next(scopeElement))
         return true;
      // The final "." of a trailing separator is the folder itself; a "." that leads a
      // relative scope is a name to match like any other.
      ElementCursor rest = scopeCursor;
      std::wstring_view following;
      // A final "." ends the match: scope "C:/a/" contains "C:/a/b".
      if (scopeElement == kDot && !rest.next(following))
         return true;
      if (!pathCursor.next(pathElement) || !sameElement(pathElement, scopeElement))
         return false;
   }
}

std::wstring lexicallyNormal(std::wstring_view path)
{
   if (path.empty())
      return std::wstring();

   const RootParts root = splitRoot(path);
   // The root's elements, the share included, stay whatever they hold.
   const std::size_t floorElements =
      (root.nameSize > 0 ? 1 : 0) + (root.hasDirectory ? 1 : 0) + (root.hasShare() ? 1 : 0);
   const std::vector<std::wstring_view> elements = elementsOf(path);

   std::vector<std::wstring_view> kept;
   kept.reserve(elements.size());
   for (std::size_t i = 0; i < elements.size(); ++i)
   {
      const std::wstring_view element = elements[i];
      if (i < floorElements)
      {
         kept.push_back(element);
         continue;
      }
      // The first and last "." are kept: a leading "." stays, and "a/b/" keeps its final "." as
      // "a/b/.".
      if (element == kDot && i != 0 && i + 1 != elements.size())
         continue;
      if (element == kDotDot)
      {
         // ".." takes away the name before it; never ".", another "..", or the root,
         // above which it is nothing when the path is rooted.
         if (kept.size() > floorElements && kept.back() != kDot && kept.back() != kDotDot)
         {
            kept.pop_back();
            continue;
         }
         // Above a root directory ".." vanishes: "C:/.." gives "C:/". In a relative path with
         // nothing to remove it stays, so "../a" remains "../a".
         if (kept.size() == floorElements && root.hasDirectory)
            continue;
      }
      kept.push_back(element);
   }
   // "a/.." removes everything and gives ".".
   if (kept.empty())
      return std::wstring(kDot);

   std::wstring result;
   result.reserve(path.size());
   std::size_t i = 0;
   // Root elements come first in kept and join without a separator, so "C:" and "/" give "C:/".
   // Names are then joined with '/': "C:/a/./b/../c" gives "C:/a/c".
   if (root.nameSize > 0)
      result.append(kept[i++]);
   if (root.hasDirectory)
      result.append(kept[i++]);
   for (const std::size_t firstName = i; i < kept.size(); ++i)
   {
      if (i > firstName)
         result += L'/';
      result.append(kept[i]);
   }
   return result;
}

std::wstring lexicallyRelative(std::wstring_view path, std::wstring_view base)
{
   const std::vector<std::wstring_view> pathElements = elementsOf(path);
   const std::vector<std::wstring_view> baseElements = elementsOf(base);

   std::size_t common = 0;
   // Different drives, or relative against rooted text, share no first element and give "".
   while (common < pathElements.size() && common < baseElements.size() &&
          sameElement(pathElements[common], baseElements[common]))
      ++common;
   if (common == 0)
      return std::wstring();
   if (common == pathElements.size() && common == baseElements.size())
      return std::wstring(kDot);

   // Each name left in the base is one level up; "." is none and ".." one fewer.
   long levels = 0;
   // Path "C:/a/b/c" against base "C:/a/x/y" shares three elements and counts two levels, giving
   // "../../b/c".
   for (std::size_t i = common; i < baseElements.size(); ++i)
   {
      if (baseElements[i] == kDotDot)
         --levels;
      else if (!baseElements[i].empty() && baseElements[i] != kDot)
         ++levels;
   }
   // A base that climbs above the common part, such as "C:/a/.." against "C:/a/b", has no relative
   // form.
   if (levels < 0)
      return std::wstring();
   // Path "C:/a" against base "C:/a/." shares every path element and climbs no level, giving ".".
   if (levels == 0 && common == pathElements.size())
      return std::wstring(kDot);

   std::wstring result;
   for (; levels > 0; --levels)
      append(result, kDotDot);
   for (std::size_t i = common; i < pathElements.size(); ++i)
      append(result, pathElements[i]);
   return result;
}

std::wstring_view parentPath(std::wstring_view path)
{
   return parentPathOf(path);
}

std::string_view parentPath(std::string_view path)
{
   return parentPathOf(path);
}

bool readsAsAnotherEntry(std::wstring_view path)
{
   const std::wstring_view names = path.substr(splitRoot(path).relativeStart);
   // Any ':' after the root names a stream, so "C:/a:b" is another entry.
   if (names.find(L':') != std::wstring_view::npos)
      return true;
   // Splits on single separators, so a separator run yields empty names, which are skipped.
   // Stepping past end leaves start beyond the size, which ends the loop.
   for (std::size_t start = 0; start < names.size();)
   {
      std::size_t end = start;
      while (end < names.size() && !isSeparator(names[end]))
         ++end;
      const std::wstring_view name = names.substr(start, end - start);
      // "a.txt." and "a.txt " end in a dot or space; "." and ".." are excluded first, so
      // "dir/../x" stays false.
      if (!name.empty() && !isDotOrDotDot(name) && (name.back() == L' ' || name.back() == L'.' || isDeviceName(name)))
         return true;
      start = end + 1;
   }
   return false;
}

RootParts splitRoot(std::wstring_view path)
{
   return splitRootOf(path);
}

RootParts splitRoot(std::string_view path)
{
   return splitRootOf(path);
}

std::wstring_view stem(std::wstring_view filename)
{
   return stemOf(filename);
}

std::string_view stem(std::string_view filename)
{
   return stemOf(filename);
}

} // namespace velorin::core::windows_path
