// HttpDate.cpp: HTTP dates written and read, ISO 8601 times read, the test for an HTTP
// date in a text, and the fraction of a second as text.
//
// Names are English and digits plain whatever the host's locale, and the facet, names
// and expression here are built once and never destroyed, so that a host's static
// objects may write and read dates before main and after it.
#include <core/http/Util.hpp>

#include <cstdlib>
#include <iomanip>
#include <iterator>
#include <locale>
#include <sstream>
#include <string_view>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/regex.hpp>

#include <core/RegexUtils.hpp>

namespace velorin::core::http::util {

const char* const kHttpDateFormat = "%a, %d %b %Y %H:%M:%S GMT";

namespace {

// English whatever the host's locale: HTTP dates are never translated.
const char* const kShortWeekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kShortMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kGmt[] = {"GMT"};
const char* const kLongWeekdayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kLongMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

template <std::size_t N>
std::vector<std::string> nameList(const char* const (&names)[N])
{
   return std::vector<std::string>(std::begin(names), std::end(names));
}

// Built on first use and never destroyed, so that a host's static objects may write
// dates while they are built and after main has returned. It is only read once built,
// so the streams of many threads may hold it at once; its reference count of 1 keeps
// every locale from deleting it.
boost::posix_time::time_facet* httpDateFacet()
{
   static boost::posix_time::time_facet* const facet = [] {
      auto* built = new boost::posix_time::time_facet(kHttpDateFormat,
                                                      boost::posix_time::time_facet::period_formatter_type(),
                                                      boost::posix_time::time_facet::special_values_formatter_type(),
                                                      boost::posix_time::time_facet::date_gen_formatter_type(),
                                                      1);
      built->short_weekday_names(nameList(kShortWeekdayNames));
      built->short_month_names(nameList(kShortMonthNames));
      return built;
   }();
   return facet;
}

} // namespace

std::string formatHttpDate(const boost::posix_time::ptime& time)
{
   std::ostringstream stream;
   stream.imbue(std::locale(std::locale::classic(), httpDateFacet()));
   stream << time;
   return stream.str();
}

std::string formatMicroseconds(std::int64_t ticks, bool omitWhenZero)
{
   const std::int64_t fraction = std::llabs(ticks % 1000000);
   if (omitWhenZero && fraction == 0)
      return std::string();

   std::ostringstream stream;
   stream.imbue(std::locale::classic());
   stream << std::setw(6) << std::setfill('0') << fraction;
   return stream.str();
}

bool isValidHttpDate(const std::string& text)
{
   // Never destroyed, like every expression here, so that it serves after main too.
   static const boost::regex& httpDate = *new boost::regex(
      "(Mon|Tue|Wed|Thu|Fri|Sat|Sun),\\s\\d{2}\\s(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)"
      "\\s\\d{4}\\s\\d{2}:\\d{2}:\\d{2}\\sGMT");
   return regex_utils::searchText(text, httpDate, false, true);
}

namespace {

// Boost adds a parsed time of day to its date unchecked, so a value past ptime's last
// day can come out of a reading; it could not be written.
bool isWithinPtimeYears(const boost::posix_time::ptime& time)
{
   return time >= boost::posix_time::ptime(boost::posix_time::min_date_time) &&
          time <= boost::posix_time::ptime(boost::posix_time::max_date_time);
}

// A reading facet gathers its names through a stream of the host's global locale;
// handed over ready, they stay English. Never destroyed, so that it serves after main.
const boost::posix_time::time_input_facet::format_date_parser_type& englishDateParser()
{
   static const auto* const parser = new boost::posix_time::time_input_facet::format_date_parser_type(
      "", nameList(kShortMonthNames), nameList(kLongMonthNames), nameList(kShortWeekdayNames),
      nameList(kLongWeekdayNames));
   return *parser;
}

} // namespace

boost::posix_time::ptime parseDate(const std::string& text, const std::string& format)
{
   // Declared before the stream, whose locale still refers to it while it ends.
   boost::posix_time::time_input_facet facet(format, englishDateParser(),
                                             boost::posix_time::time_input_facet::special_values_parser_type(),
                                             boost::posix_time::time_input_facet::period_parser_type(),
                                             boost::posix_time::time_input_facet::date_gen_parser_type(), 1);
   std::istringstream stream(text);
   stream.imbue(std::locale(std::locale::classic(), &facet));

   boost::posix_time::ptime time(boost::posix_time::not_a_date_time);
   stream >> time;
   if (stream.fail() || (!time.is_special() && !isWithinPtimeYears(time)))
      return boost::posix_time::ptime(boost::posix_time::not_a_date_time);
   return time;
}

namespace {

bool isAsciiSpace(char c)
{
   return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char asciiLower(char c)
{
   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The fields of a date text read in order, by byte values alone, so that no locale
// takes part; white space may stand before and after the date.
class DateText
{
public:
   explicit DateText(std::string_view text) : text_(text), position_(0)
   {
      while (position_ < text_.size() && isAsciiSpace(text_[position_]))
         ++position_;
   }

   bool atEnd()
   {
      while (position_ < text_.size() && isAsciiSpace(text_[position_]))
         ++position_;
      return position_ == text_.size();
   }

   bool literal(char c)
   {
      if (position_ >= text_.size() || text_[position_] != c)
         return false;
      ++position_;
      return true;
   }

   bool oneOf(std::string_view characters)
   {
      if (position_ >= text_.size() || characters.find(text_[position_]) == std::string_view::npos)
         return false;
      ++position_;
      return true;
   }

   // Exactly count decimal digits; nothing is taken when they are not there.
   bool number(std::size_t count, int* value)
   {
      if (text_.size() - position_ < count)
         return false;
      int read = 0;
      for (std::size_t i = position_; i < position_ + count; ++i)
      {
         if (text_[i] < '0' || text_[i] > '9')
            return false;
         read = read * 10 + (text_[i] - '0');
      }
      position_ += count;
      *value = read;
      return true;
   }

   // One of the names, in any letter case; its index.
   template <std::size_t N>
   bool name(const char* const (&names)[N], int* index)
   {
      for (std::size_t i = 0; i < N; ++i)
      {
         const std::string_view candidate(names[i]);
         if (text_.size() - position_ < candidate.size())
            continue;
         bool same = true;
         for (std::size_t j = 0; same && j < candidate.size(); ++j)
            same = asciiLower(text_[position_ + j]) == asciiLower(candidate[j]);
         if (same)
         {
            position_ += candidate.size();
            *index = static_cast<int>(i);
            return true;
         }
      }
      return false;
   }

   // "HH:MM:SS".
   bool clock(int* hour, int* minute, int* second)
   {
      return number(2, hour) && literal(':') && number(2, minute) && literal(':') && number(2, second);
   }

   // A '.' and at least one digit, read as microseconds; none is zero. Digits beyond
   // the sixth are dropped.
   bool fraction(long* microseconds)
   {
      *microseconds = 0;
      if (!literal('.'))
         return true;
      std::size_t digits = 0;
      for (; position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9'; ++position_, ++digits)
      {
         if (digits < 6)
            *microseconds = *microseconds * 10 + (text_[position_] - '0');
      }
      for (std::size_t i = digits; i < 6; ++i)
         *microseconds *= 10;
      return digits > 0;
   }

private:
   std::string_view text_;
   std::size_t position_;
};

// The UTC time of the fields, or not-a-date-time when one is out of its range. A 60th
// second is a leap second and runs into the next minute; the offset is the local
// time's distance east of UTC.
boost::posix_time::ptime utcTime(int year,
                                 int month,
                                 int day,
                                 int hour,
                                 int minute,
                                 int second,
                                 long microseconds,
                                 int offsetMinutes)
{
   const boost::posix_time::ptime none(boost::posix_time::not_a_date_time);
   if (year < 1400 || year > 9999 || month < 1 || month > 12 || day < 1 ||
       day > boost::gregorian::gregorian_calendar::end_of_month_day(static_cast<unsigned short>(year),
                                                                     static_cast<unsigned short>(month)) ||
       hour > 23 || minute > 59 || second > 60)
      return none;
   const boost::posix_time::ptime time =
      boost::posix_time::ptime(boost::gregorian::date(static_cast<unsigned short>(year),
                                                      static_cast<unsigned short>(month),
                                                      static_cast<unsigned short>(day)),
                               boost::posix_time::hours(hour) + boost::posix_time::minutes(minute - offsetMinutes) +
                                  boost::posix_time::seconds(second) + boost::posix_time::microseconds(microseconds));
   return isWithinPtimeYears(time) ? time : none;
}

} // namespace

boost::posix_time::ptime parseHttpDate(const std::string& text)
{
   DateText date(text);
   int weekday = 0, day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0, zone = 0;
   if (!date.name(kShortWeekdayNames, &weekday) || !date.literal(',') || !date.literal(' ') || !date.number(2, &day) ||
       !date.literal(' ') || !date.name(kShortMonthNames, &month) || !date.literal(' ') || !date.number(4, &year) ||
       !date.literal(' ') || !date.clock(&hour, &minute, &second) || !date.literal(' ') ||
       !date.name(kGmt, &zone) || !date.atEnd())
      return boost::posix_time::ptime(boost::posix_time::not_a_date_time);
   return utcTime(year, month + 1, day, hour, minute, second, 0, 0);
}

boost::posix_time::ptime parseIsoDate(const std::string& text)
{
   const boost::posix_time::ptime none(boost::posix_time::not_a_date_time);
   DateText date(text);
   int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
   long microseconds = 0;
   if (!date.number(4, &year) || !date.literal('-') || !date.number(2, &month) || !date.literal('-') ||
       !date.number(2, &day) || !date.oneOf("Tt ") || !date.clock(&hour, &minute, &second) ||
       !date.fraction(&microseconds))
      return none;

   // No zone, or "Z", is UTC; an offset is "+HH", "+HHMM" or "+HH:MM", or with '-'.
   int offsetMinutes = 0;
   if (!date.oneOf("Zz"))
   {
      const bool east = date.literal('+');
      if (east || date.literal('-'))
      {
         int offsetHours = 0, minutes = 0;
         if (!date.number(2, &offsetHours))
            return none;
         const bool colon = date.literal(':');
         if (!date.number(2, &minutes) && colon)
            return none;
         if (offsetHours > 23 || minutes > 59)
            return none;
         offsetMinutes = (east ? 1 : -1) * (offsetHours * 60 + minutes);
      }
   }
   if (!date.atEnd())
      return none;
   return utcTime(year, month, day, hour, minute, second, microseconds, offsetMinutes);
}

} // namespace velorin::core::http::util
