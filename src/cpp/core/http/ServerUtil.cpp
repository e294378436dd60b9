// ServerUtil.cpp: what a server needs beside its messages: the framing of one chunk of
// a chunked body, and the checks of a host name or address.
//
// Both address checks ask the system through Boost.Asio (Windows Sockets): its parser
// for a literal address, held to the plain forms, and its resolver for a name.
#include <core/http/Util.hpp>

#include <locale>
#include <sstream>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace velorin::core::http::util {

std::string chunkFrame(const std::string& data)
{
   std::ostringstream frame;
   frame.imbue(std::locale::classic());
   frame << std::hex << data.size() << "\r\n" << data << "\r\n";
   return frame.str();
}

bool hostResolves(const std::string& host)
{
   boost::asio::io_context context;
   boost::asio::ip::tcp::resolver resolver(context);
   boost::system::error_code ec;
   const boost::asio::ip::tcp::resolver::results_type results =
      resolver.resolve(host, std::string(), boost::asio::ip::resolver_base::address_configured, ec);
   return !ec && !results.empty();
}

bool isIpAddress(const std::string& host)
{
   // Tries IPv6 first, then IPv4. Windows' parser also takes short IPv4 forms ("1.2.3")
   // and bracketed IPv6 ("[::1]"), which are no literal addresses: IPv4 must stand in
   // its own dotted form, IPv6 without brackets.
   boost::system::error_code ec;
   const boost::asio::ip::address address = boost::asio::ip::make_address(host, ec);
   if (ec)
      return false;
   if (address.is_v4())
      return address.to_string() == host;
   return host.find_first_of("[]") == std::string::npos;
}

} // namespace velorin::core::http::util
