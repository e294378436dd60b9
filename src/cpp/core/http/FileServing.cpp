// FileServing.cpp: files served below a base URI and the refusal of every path that
// could reach outside the root.
#include <core/http/FileServing.hpp>

#include <exception>
#include <string_view>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/regex.hpp>

#include <platform/Win32Api.hpp>

#include <core/http/Request.hpp>
#include <core/http/Response.hpp>
#include <core/http/Util.hpp>

namespace velorin::core::http::util {

void handleFileRequest(const std::string& rootPath,
                       const std::string& baseUri,
                       const Request& request,
                       Response* response)
{
   std::string uri = request.path();
   if (uri == baseUri.substr(0, baseUri.empty() ? 0 : baseUri.size() - 1))
   {
      response->redirectPermanently(request, baseUri);
      return;
   }
   if (!boost::algorithm::starts_with(uri, baseUri))
   {
      response->respondNotFound(request);
      return;
   }
   if (uri == baseUri)
      uri += "index.htm";

   const FilePath file = safeChildPath(rootPath, uri.substr(baseUri.size()));
   if (file.isEmpty())
   {
      response->respondNotFound(request);
      return;
   }
   response->setRevalidateCacheHeaders();
   response->setFileIfModified(file, request, NullOutputFilter());
}

bool isWebSocketUpgrade(const Request& request)
{
   static const boost::regex& upgradeWord = *new boost::regex("\\<Upgrade\\>", boost::regex::perl | boost::regex::icase);
   return boost::regex_search(request.headerValue("Connection"), upgradeWord);
}

std::string pathAfterPrefix(const Request& request, const std::string& prefix)
{
   std::string uri = request.uri();
   if (!prefix.empty() && boost::algorithm::starts_with(uri, prefix))
      uri.erase(0, prefix.size());
   return urlDecode(uri.substr(0, uri.find('?')));
}

namespace {

bool isSeparator(wchar_t unit)
{
   return unit == L'/' || unit == L'\\';
}

// The deepest part of the child that exists, found walking down from the root one name
// at a time and stopping at the first that is missing, so that the cost stays linear in
// the text however deep it goes. One question each: the entry's attributes, which a
// link answers for itself, whether its target exists or not, and which tell whether it
// is a link or junction (a reparse point). "." names no new entry.
FilePath deepestExistingPart(const FilePath& root, const FilePath& child, bool& reparsePointMet)
{
   const std::wstring text = child.getAbsolutePathW();
   std::size_t existingEnd = root.getAbsolutePathW().size();
   for (std::size_t start = existingEnd; start < text.size();)
   {
      if (isSeparator(text[start]))
      {
         ++start;
         continue;
      }
      std::size_t end = start;
      while (end < text.size() && !isSeparator(text[end]))
         ++end;
      if (end - start != 1 || text[start] != L'.')
      {
         const DWORD attributes = ::GetFileAttributesW(text.substr(0, end).c_str());
         if (attributes == INVALID_FILE_ATTRIBUTES)
            break;
         reparsePointMet = reparsePointMet || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
         existingEnd = end;
      }
      start = end;
   }
   return FilePath(text.substr(0, existingEnd));
}

// Whether the child, with its links followed, still lies within the root, its links
// followed too. A child that does not exist yet is judged by the deepest part of it
// that does; a link that leads nowhere is refused, since writing through it would
// make its target. A root that does not exist holds no link to follow.
bool resolvesWithin(const FilePath& root, const FilePath& child)
{
   if (!root.exists())
      return true;
   bool reparsePointMet = false;
   const FilePath deepest = deepestExistingPart(root, child, reparsePointMet);
   // Names below the root that are no links resolve to themselves, so the child
   // stays within the root wherever the root's own links lead.
   if (!reparsePointMet)
      return true;
   try
   {
      const FilePath resolvedRoot(root.getCanonicalPath());
      return FilePath(deepest.getCanonicalPath()).isWithin(resolvedRoot);
   }
   catch (const std::exception&)
   {
      return false;
   }
}

} // namespace

FilePath safeChildPath(const std::string& rootPath, const std::string& relativePath)
{
   // Besides '/', Windows reads '\' as a separator; a NUL ends the name early. Devices,
   // streams and names Windows trims are the path type's own refusals.
   static constexpr std::string_view kRefusedPathCharacters("\\\0", 2);
   if (boost::algorithm::starts_with(relativePath, "/") || relativePath.find("..") != std::string::npos ||
       relativePath.find_first_of(kRefusedPathCharacters) != std::string::npos)
      return FilePath();

   // The completed root, so that a relative root compares with the completed child.
   const FilePath root = FilePath(rootPath).completePath(std::string());
   FilePath child;
   if (root.completeChildPath(relativePath, child))
      return FilePath();
   return resolvesWithin(root, child) ? child : FilePath();
}

} // namespace velorin::core::http::util
