// Error.cpp: error values, their text and their comparison.
#include <shared_core/Error.hpp>

#include <ostream>

#include <platform/Win32Api.hpp>

#include <shared_core/LogDelimiters.hpp>

namespace velorin::core {
namespace {

// The property that setExpected writes and isExpected reads; isExpected holds only when the first
// property of this name has exactly this value.
constexpr const char* kExpectedProperty = "expected";
constexpr const char* kExpectedValue = "yes";

} // namespace

// The state behind an Error, shared by its copies until copyOnWrite gives a writer its own. The
// constructors fill it in field order: code, name, message, properties, cause, location.
struct Error::Impl
{
   // Zero means success: isError is false for an Impl with code 0, whatever its name or message
   // say.
   int code = 0;
   std::string name;
   std::string message;
   // Kept in insertion order; addProperty allows repeated names, and getProperty returns the first
   // match.
   Properties properties;
   Error cause;
   ErrorLocation location;
};

ErrorLock::~ErrorLock() = default;

// The boost constructors take the category's name as the error name, which is what operator== with
// an error_code compares. Without an explicit message the text comes from ec.message().
Error::Error(const boost::system::error_code& ec, const ErrorLocation& location)
   : impl_(std::make_shared<Impl>(Impl{ec.value(), ec.category().name(), ec.message(), {}, {}, location}))
{
}

Error::Error(const boost::system::error_code& ec, const Error& cause, const ErrorLocation& location)
   : impl_(std::make_shared<Impl>(
        Impl{ec.value(), ec.category().name(), ec.message(), {}, cause, location}))
{
}

Error::Error(const boost::system::error_code& ec, std::string message, const ErrorLocation& location)
   : impl_(std::make_shared<Impl>(
        Impl{ec.value(), ec.category().name(), std::move(message), {}, {}, location}))
{
}

Error::Error(const boost::system::error_code& ec,
             std::string message,
             const Error& cause,
             const ErrorLocation& location)
   : impl_(std::make_shared<Impl>(
        Impl{ec.value(), ec.category().name(), std::move(message), {}, cause, location}))
{
}

Error::Error(std::string name, int code, const ErrorLocation& location)
   : impl_(std::make_shared<Impl>(Impl{code, std::move(name), {}, {}, {}, location}))
{
}

Error::Error(std::string name, int code, const Error& cause, const ErrorLocation& location)
   : impl_(std::make_shared<Impl>(Impl{code, std::move(name), {}, {}, cause, location}))
{
}

Error::Error(std::string name, int code, std::string message, const ErrorLocation& location)
   : impl_(std::make_shared<Impl>(Impl{code, std::move(name), std::move(message), {}, {}, location}))
{
}

Error::Error(std::string name,
             int code,
             std::string message,
             const Error& cause,
             const ErrorLocation& location)
   : impl_(std::make_shared<Impl>(
        Impl{code, std::move(name), std::move(message), {}, cause, location}))
{
}

// Overwrites the value of the first property with this name, else appends one; later duplicates
// made by addProperty are left as they are.
void Error::addOrUpdateProperty(const std::string& name, const std::string& value)
{
   copyOnWrite();
   for (auto& property : impl_->properties)
   {
      if (property.first == name)
      {
         property.second = value;
         return;
      }
   }
   impl_->properties.emplace_back(name, value);
}

void Error::addOrUpdateProperty(const std::string& name, const char* value)
{
   addOrUpdateProperty(name, std::string(value));
}

void Error::addOrUpdateProperty(const std::string& name, int value)
{
   addOrUpdateProperty(name, std::to_string(value));
}

// Appends even when the name exists, so asString may list a name twice, while getProperty and
// isExpected read only the first.
void Error::addProperty(const std::string& name, const std::string& value)
{
   copyOnWrite();
   impl_->properties.emplace_back(name, value);
}

void Error::addProperty(const std::string& name, const char* value)
{
   addProperty(name, std::string(value));
}

void Error::addProperty(const std::string& name, int value)
{
   // std::to_string writes plain decimal digits whatever the locale.
   addProperty(name, std::to_string(value));
}

// Example: name "system", code 2, message "No such file", property description "x" gives "system
// error 2 (No such file) [description: x]; OCCURRED AT " and the location. A cause adds "; CAUSED
// BY: " and its own asString, recursively, so a chain of causes reads left to right.
std::string Error::asString() const
{
   std::string text = getSummary();
   const Properties& properties = getProperties();
   if (!properties.empty())
   {
      text += " [";
      for (std::size_t i = 0; i < properties.size(); ++i)
      {
         if (i > 0)
            text += ", ";
         text += properties[i].first + ": " + properties[i].second;
      }
      text += "]";
   }
   text = log::cleanDelimiters(text);
   text += "; OCCURRED AT " + log::cleanDelimiters(getLocation().asString());

   const Error& cause = getCause();
   if (cause.isError())
      text += "; CAUSED BY: " + cause.asString();
   return text;
}

// Every writer calls this first: a default Error has no Impl, so one is made; an Impl other copies
// still hold is cloned, so they keep their old values.
void Error::copyOnWrite()
{
   if (!impl_)
      impl_ = std::make_shared<Impl>();
   else if (impl_.use_count() > 1)
      impl_ = std::make_shared<Impl>(*impl_);
}

const Error& Error::getCause() const
{
   return impl().cause;
}

int Error::getCode() const
{
   return impl().code;
}

const ErrorLocation& Error::getLocation() const
{
   return impl().location;
}

const std::string& Error::getMessage() const
{
   return impl().message;
}

const std::string& Error::getName() const
{
   return impl().name;
}

const Error::Properties& Error::getProperties() const
{
   return impl().properties;
}

std::string Error::getProperty(const std::string& name) const
{
   for (const auto& property : getProperties())
   {
      if (property.first == name)
         return property.second;
   }
   return std::string();
}

std::string Error::getSummary() const
{
   return getName() + " error " + std::to_string(getCode()) + " (" + getMessage() + ")";
}

const Error::Impl& Error::impl() const
{
   if (impl_)
      return *impl_;
   // What every success value reads, so that reading one allocates nothing; made once
   // and never destroyed, as a host's static objects may read errors after main.
   static const Impl& empty = *new Impl();
   return empty;
}

bool Error::isError() const
{
   // An Error with an Impl but code 0, such as one built from a zero error_code, still counts as
   // success.
   return impl_ && impl_->code != 0;
}

bool Error::isExpected() const
{
   return getProperty(kExpectedProperty) == kExpectedValue;
}

// Equal when both are success, or both carry the same code and name; message, properties, cause
// and location are ignored, so two systemError(2) with different descriptions compare equal.
bool Error::operator==(const Error& other) const
{
   if (isError())
      return other.isError() && impl_->code == other.impl_->code && impl_->name == other.impl_->name;
   return !other.isError();
}

// A success Error equals any error_code of value 0, whatever its category.
bool Error::operator==(const boost::system::error_code& ec) const
{
   if (isError())
      return impl_->code == ec.value() && impl_->name == ec.category().name();
   return ec.value() == 0;
}

// Goes through addProperty, so a second call lists "expected: yes" twice in asString.
void Error::setExpected()
{
   addProperty(kExpectedProperty, kExpectedValue);
}

std::ostream& operator<<(std::ostream& os, const Error& error)
{
   return os << error.asString();
}

Error systemError(int code, const ErrorLocation& location)
{
   return Error(boost::system::error_code(code, platform::systemCategory()), location);
}

Error systemError(int code, const Error& cause, const ErrorLocation& location)
{
   return Error(boost::system::error_code(code, platform::systemCategory()), cause, location);
}

// The description is kept as a property, leaving the message as the category's text for the code.
Error systemError(int code, const std::string& description, const ErrorLocation& location)
{
   Error error = systemError(code, location);
   error.addProperty("description", description);
   return error;
}

// Code 1 makes isError true; the name is what operator== compares, so any two unknown errors
// compare equal.
Error unknownError(const std::string& message, const ErrorLocation& location)
{
   return Error("UnknownError", 1, message, location);
}

Error unknownError(const std::string& message, const Error& cause, const ErrorLocation& location)
{
   return Error("UnknownError", 1, message, cause, location);
}

} // namespace velorin::core
