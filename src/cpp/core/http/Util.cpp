// Util.cpp: percent-encoding, field lists, query strings, cookie headers and
// multipart form bodies.
//
// The client chooses every byte of these texts, a form's boundary included, so each is
// split and searched in time linear in its length, whatever it holds.
#include <core/http/Util.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/algorithm/string/trim.hpp>
#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/stream.hpp>
#include <boost/regex.hpp>

#include <core/http/Message.hpp>

namespace velorin::core::http::util {
namespace {

// Membership of each byte value, looked up once per character of the text.
class DelimiterSet
{
public:
   explicit DelimiterSet(const char* delimiters) : single_(std::strlen(delimiters) == 1 ? *delimiters : '\0')
   {
      for (; *delimiters != '\0'; ++delimiters)
         members_[static_cast<unsigned char>(*delimiters)] = true;
   }

   bool contains(char c) const { return members_[static_cast<unsigned char>(c)]; }

   // The first delimiter at or after from, or the end. A set of one character, such as
   // the '&' of a form, is searched for with the library's memchr.
   std::size_t find(std::string_view text, std::size_t from) const
   {
      if (single_ != '\0')
         return std::min(text.find(single_, from), text.size());
      while (from < text.size() && !contains(text[from]))
         ++from;
      return from;
   }

private:
   std::array<bool, 256> members_{};
   char single_;
};

// The next run of characters between delimiters at or after position, which moves to
// its end; empty when none is left.
std::string_view nextPiece(std::string_view text, const DelimiterSet& delimiters, std::size_t* position)
{
   std::size_t begin = *position;
   while (begin < text.size() && delimiters.contains(text[begin]))
      ++begin;
   const std::size_t end = delimiters.find(text, begin);
   *position = end;
   return text.substr(begin, end - begin);
}

int hexDigitValue(char c)
{
   if (c >= '0' && c <= '9')
      return c - '0';
   if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
   if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
   return -1;
}

// The two characters read as a stream reads a hexadecimal integer: white space
// skipped, a sign taken, and the reading stopped at the first character that is not a
// digit. Two digits, the usual case, are read here; the rest goes to the stream.
bool readEscape(char first, char second, int* value)
{
   const int high = hexDigitValue(first);
   const int low = hexDigitValue(second);
   if (high >= 0 && low >= 0)
   {
      *value = high * 16 + low;
      return true;
   }

   std::istringstream stream(std::string{first, second});
   stream >> std::hex >> *value;
   return !stream.fail();
}

// Decodes from a view, so that a piece of a field list needs no string of its own first.
std::string decoded(std::string_view text)
{
   // Decoding never lengthens the text.
   std::string result(text.size(), '\0');
   std::size_t length = 0;
   for (std::size_t i = 0; i < text.size(); ++i)
   {
      const char c = text[i];
      if (c == '+')
      {
         result[length++] = ' ';
      }
      else if (c != '%')
      {
         result[length++] = c;
      }
      else
      {
         int value = 0;
         if (text.size() - i < 3 || !readEscape(text[i + 1], text[i + 2], &value))
            return std::string(text);
         result[length++] = static_cast<char>(static_cast<unsigned char>(value & 0xFF));
         i += 2;
      }
   }
   result.resize(length);
   return result;
}

} // namespace

std::string addQueryParams(const std::string& uri, const std::string& queryParams)
{
   return uri + (uri.find('?') == std::string::npos ? "?" : "&") + queryParams;
}

void buildQueryString(const Fields& fields, std::string* queryString)
{
   queryString->clear();
   for (const auto& field : fields)
   {
      *queryString += urlEncode(field.first, true);
      *queryString += '=';
      *queryString += urlEncode(field.second, true);
      *queryString += '&';
   }
   if (!queryString->empty())
      queryString->pop_back();
}

std::string fieldValue(const Fields& fields, const std::string& name)
{
   const auto field =
      std::find_if(fields.begin(), fields.end(), [&](const Fields::value_type& f) { return f.first == name; });
   return field == fields.end() ? std::string() : field->second;
}

namespace {

// The fields of parseFields; with wholeValue, a value runs from after the delimiter
// that ends the name to the end of its field, further value delimiters included.
void appendFields(const std::string& text,
                  const char* fieldDelimiters,
                  const char* valueDelimiters,
                  bool wholeValue,
                  FieldDecode decode,
                  Fields* fields)
{
   const DelimiterSet fieldDelimiterSet(fieldDelimiters);
   const DelimiterSet valueDelimiterSet(valueDelimiters);
   std::size_t fieldPosition = 0;
   for (std::string_view field = nextPiece(text, fieldDelimiterSet, &fieldPosition); !field.empty();
        field = nextPiece(text, fieldDelimiterSet, &fieldPosition))
   {
      std::size_t valuePosition = 0;
      const std::string_view name = nextPiece(field, valueDelimiterSet, &valuePosition);
      const std::string_view value = wholeValue ? field.substr(std::min(valuePosition + 1, field.size()))
                                                : nextPiece(field, valueDelimiterSet, &valuePosition);
      if (name.empty())
         continue;
      if (decode == FieldDecodeNone)
         fields->emplace_back(name, value);
      else
         fields->emplace_back(decoded(name), decoded(value));
   }
}

} // namespace

void parseCookieHeader(const std::string& text, Fields* fields)
{
   // Base64 values end in '=', which must stay theirs.
   appendFields(text, ";, ", "= ", true, FieldDecodeNone, fields);
}

void parseFields(const std::string& text,
                 const char* fieldDelimiters,
                 const char* valueDelimiters,
                 Fields* fields,
                 FieldDecode decode)
{
   appendFields(text, fieldDelimiters, valueDelimiters, false, decode, fields);
}

void parseForm(const std::string& body, Fields* fields)
{
   parseFields(body, "&", "=", fields, FieldDecodeForm);
}

namespace {

// "--" and the rest of the content type after "boundary=", trailing white space
// trimmed; empty without a boundary parameter.
std::string multipartBoundary(const std::string& contentType)
{
   const std::string parameter = "boundary=";
   const std::size_t position = contentType.find(parameter);
   if (position == std::string::npos)
      return std::string();
   return boost::algorithm::trim_copy("--" + contentType.substr(position + parameter.size()));
}

// The field name; the further parameters are read by readParameters, since an
// expression repeated over thousands of them would exhaust the engine.
const boost::regex& formDataDisposition()
{
   static const boost::regex& expression = *new boost::regex("form-data; name=\"([^\"]*)\"");
   return expression;
}

// The parameters after the name: each "; ", a name without ';', '=' or '"', '=' and
// a value, quoted (ending at its own closing quote) or bare (up to the next ';').
// False when the text is not such a list; the first "filename" value is kept.
bool readParameters(std::string_view parameters, bool* named, std::string* fileName)
{
   *named = false;
   std::size_t position = 0;
   while (position < parameters.size())
   {
      if (parameters.compare(position, 2, "; ") != 0)
         return false;
      position += 2;
      const std::size_t nameEnd = parameters.find_first_of(";=\"", position);
      if (nameEnd == std::string_view::npos || nameEnd == position || parameters[nameEnd] != '=')
         return false;
      const std::string_view name = parameters.substr(position, nameEnd - position);

      std::string_view value;
      position = nameEnd + 1;
      if (position < parameters.size() && parameters[position] == '"')
      {
         const std::size_t closing = parameters.find('"', position + 1);
         if (closing == std::string_view::npos)
            return false;
         value = parameters.substr(position + 1, closing - position - 1);
         position = closing + 1;
      }
      else
      {
         const std::size_t valueEnd = std::min(parameters.find_first_of(";\"", position), parameters.size());
         value = parameters.substr(position, valueEnd - position);
         position = valueEnd;
      }

      if (!*named && name == "filename")
      {
         *named = true;
         fileName->assign(value);
      }
   }
   return true;
}

// Finds a pattern in time linear in the text and the pattern whatever their bytes
// (Knuth, Morris and Pratt): the client chooses both the boundary and the body, and a
// body of near-matches must not make the search quadratic. Where no partial match is
// pending, the library's memchr skips to the next possible start.
class PatternSearch
{
public:
   explicit PatternSearch(std::string pattern) : pattern_(std::move(pattern)), border_(pattern_.size(), 0)
   {
      // border_[i]: the length of the longest proper prefix of the pattern's first i + 1
      // bytes that also ends them.
      std::size_t length = 0;
      for (std::size_t i = 1; i < pattern_.size(); ++i)
      {
         while (length > 0 && pattern_[i] != pattern_[length])
            length = border_[length - 1];
         if (pattern_[i] == pattern_[length])
            ++length;
         border_[i] = length;
      }
   }

   std::size_t size() const { return pattern_.size(); }

   // The first occurrence that starts at or after from, or npos.
   std::size_t find(std::string_view text, std::size_t from) const
   {
      if (pattern_.empty())
         return from <= text.size() ? from : std::string_view::npos;
      std::size_t matched = 0;
      for (std::size_t i = from; i < text.size(); ++i)
      {
         if (matched == 0)
         {
            i = text.find(pattern_[0], i);
            if (i == std::string_view::npos)
               return std::string_view::npos;
         }
         while (matched > 0 && text[i] != pattern_[matched])
            matched = border_[matched - 1];
         if (text[i] == pattern_[matched])
            ++matched;
         if (matched == pattern_.size())
            return i + 1 - matched;
      }
      return std::string_view::npos;
   }

private:
   std::string pattern_;
   std::vector<std::size_t> border_;
};

// One part between two delimiters: its header block, then its content.
void addPart(const char* begin, const char* end, Fields* fields, Files* files)
{
   boost::iostreams::stream<boost::iostreams::array_source> part(begin, end);
   Headers headers;
   parseHeaders(part, &headers);

   const std::string disposition = headerValue(headers, "Content-Disposition");
   boost::smatch match;
   bool named = false;
   std::string fileName;
   if (disposition.empty() ||
       !boost::regex_search(disposition, match, formDataDisposition(), boost::match_continuous) ||
       !readParameters(std::string_view(disposition).substr(static_cast<std::size_t>(match.length(0))), &named,
                       &fileName))
      return;

   // A part whose header block never ends is all headers.
   std::string content;
   if (!part.fail())
   {
      const std::streamoff offset = part.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
      if (offset >= 0 && offset <= end - begin)
         content.assign(begin + offset, end);
   }

   if (named)
   {
      std::string contentType = headerValue(headers, "Content-Type");
      if (contentType.empty())
         contentType = "application/octet-stream";
      files->emplace(match[1].str(), File{fileName, contentType, std::move(content)});
   }
   else
   {
      fields->emplace_back(match[1].str(), boost::algorithm::trim_copy(content));
   }
}

} // namespace

void parseMultipartForm(const std::string& contentType, const std::string& body, Fields* fields, Files* files)
{
   const std::string boundary = multipartBoundary(contentType);
   const PatternSearch firstDelimiter(boundary);
   const PatternSearch delimiter("\r\n" + boundary);

   std::size_t partStart = firstDelimiter.find(body, 0);
   if (partStart == std::string::npos)
      return;
   partStart += boundary.size();
   for (std::size_t partEnd = delimiter.find(body, partStart); partEnd != std::string::npos;
        partEnd = delimiter.find(body, partStart))
   {
      addPart(body.data() + partStart, body.data() + partEnd, fields, files);
      partStart = partEnd + delimiter.size();
   }
}

void parseQueryString(const std::string& queryString, Fields* fields)
{
   parseFields(queryString, "&", "=", fields, FieldDecodeQueryString);
}

std::string urlDecode(const std::string& text)
{
   return decoded(text);
}

std::string urlEncode(const std::string& text, bool spaceAsPlus)
{
   static const char kHexDigits[] = "0123456789ABCDEF";
   std::string encoded;
   encoded.reserve(text.size() * 3);
   for (const char c : text)
   {
      const unsigned char byte = static_cast<unsigned char>(c);
      if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
          std::string_view("!'()*-._~").find(c) != std::string_view::npos)
      {
         encoded += c;
      }
      else if (c == ' ' && spaceAsPlus)
      {
         encoded += '+';
      }
      else
      {
         encoded += '%';
         encoded += kHexDigits[byte >> 4];
         encoded += kHexDigits[byte & 0x0F];
      }
   }
   return encoded;
}

} // namespace velorin::core::http::util
