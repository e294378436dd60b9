// RegexUtils.cpp: regular-expression filter chains, wildcards and text search.
#include <core/RegexUtils.hpp>

#include <sstream>

#include <boost/iostreams/copy.hpp>
#include <boost/iostreams/filtering_stream.hpp>

#include <core/StringUtils.hpp>

namespace velorin::core::regex_utils {
namespace {

constexpr std::size_t kInputPropertyLength = 50;
constexpr std::streamsize kFilterBufferSize = 128;

// \Q...\E quoting ends at the first "\E", so each "\E" of the text closes the
// quote, is matched as an escaped backslash and a plain E, and the quote reopens.
std::string quoteLiteral(const std::string& text)
{
   std::string quoted = "\\Q";
   std::size_t start = 0;
   for (std::size_t found = text.find("\\E"); found != std::string::npos; found = text.find("\\E", start))
   {
      quoted.append(text, start, found - start);
      quoted += "\\E\\\\E\\Q";
      start = found + 2;
   }
   quoted.append(text, start, std::string::npos);
   quoted += "\\E";
   return quoted;
}

} // namespace

Error filterString(const std::string& input,
                   const std::vector<boost::iostreams::regex_filter>& filters,
                   std::string* output)
{
   try
   {
      std::istringstream inputStream(input);
      inputStream.exceptions(std::ios::failbit | std::ios::badbit);
      std::ostringstream outputStream;
      outputStream.exceptions(std::ios::failbit | std::ios::badbit);

      boost::iostreams::filtering_ostream filteringStream;
      for (const boost::iostreams::regex_filter& filter : filters)
         filteringStream.push(filter);
      filteringStream.push(outputStream);

      // Copying closes the chain, which is when each filter does its replacing.
      boost::iostreams::copy(inputStream, filteringStream, kFilterBufferSize);
      *output = outputStream.str();
      return Success();
   }
   catch (const std::exception& e)
   {
      Error error = systemError(5, ERROR_LOCATION);
      error.addProperty("what", e.what());
      error.addProperty("input", input.substr(0, kInputPropertyLength));
      return error;
   }
}

Error filterString(const std::string& input,
                   const boost::iostreams::regex_filter& filter,
                   std::string* output)
{
   return filterString(input, std::vector<boost::iostreams::regex_filter>{filter}, output);
}

boost::regex regexForWildcard(const std::string& wildcard)
{
   if (wildcard.find('*') == std::string::npos)
      return boost::regex();
   return wildcardPatternToRegex(wildcard);
}

bool searchText(const std::string& text, const boost::regex& regex, bool continuous, bool caseSensitive)
{
   detail::requirePattern(regex);
   const boost::match_flag_type flags = continuous ? boost::match_continuous : boost::match_default;
   if (caseSensitive)
      return boost::regex_search(text, regex, flags);
   return boost::regex_search(string_utils::toLower(text), regex, flags);
}

// A wildcard "p0*p1*...*pk" matches from the leftmost p0 that the later pieces can
// follow in order, to the end of the last pk. Written as ".*" between the pieces, the
// engine tries every split of the text among the stars, and every start: hostile text
// takes time of a power of its length, or exceeds the engine's bounds and fails. The
// expression here finds the same matches in one pass per piece:
// - after the first p0 the match either exists or no later start has one (the pieces
//   that follow fit after a later position only if they fit after an earlier one), so
//   (*COMMIT) ends the search there;
// - each middle piece takes its earliest place, and (?>...) keeps the engine from
//   trying later ones: that leaves the most room for the pieces after it;
// - the last piece takes its last place, which is where the match ends;
// - [\s\S] is any character, whatever the match flags say of '.'.
boost::regex wildcardPatternToRegex(const std::string& wildcard)
{
   std::vector<std::string> pieces;
   std::size_t pieceStart = 0;
   while (true)
   {
      const std::size_t star = wildcard.find('*', pieceStart);
      pieces.push_back(wildcard.substr(pieceStart, star - pieceStart));
      if (star == std::string::npos)
         break;
      pieceStart = wildcard.find_first_not_of('*', star);
      if (pieceStart == std::string::npos)
         pieceStart = wildcard.size();
   }

   std::string expression = quoteLiteral(pieces.front());
   if (pieces.size() > 1)
   {
      expression += "(*COMMIT)";
      for (std::size_t i = 1; i + 1 < pieces.size(); ++i)
         expression += "(?>[\\s\\S]*?" + quoteLiteral(pieces[i]) + ")";
      expression += "[\\s\\S]*" + quoteLiteral(pieces.back());
   }
   return boost::regex(expression);
}

} // namespace velorin::core::regex_utils
