// JsonContainers.cpp: arrays, objects, their members and iterators.
//
// Iterators hold their container handle and an index and look the element up when
// dereferenced, so they survive changes that move the container's storage. Element
// and member views are fresh handles aliasing the document. Operations applied to a
// value of another kind read as an empty container and change nothing.
#include <shared_core/json/Json.hpp>

#include <algorithm>
#include <cstring>

#include "JsonImpl.hpp"
#include "JsonNesting.hpp"

namespace velorin::core::json {
namespace {

// Builds a new root handle whose document holds an empty array for kArrayType and an empty object
// for any other type; the root starts out holding null.
std::shared_ptr<ValueAccess::Impl> newContainerImpl(rapidjson::Type type)
{
   auto impl = newRootImpl();
   if (type == rapidjson::kArrayType)
      impl->value->SetArray();
   else
      impl->value->SetObject();
   return impl;
}

const std::string& emptyName()
{
   // The string is never destroyed, so the reference handed out for a Member without an Impl stays
   // valid even while statics are being torn down.
   static const std::string& name = *new std::string();
   return name;
}

} // namespace

Array::Array() : Value(newContainerImpl(rapidjson::kArrayType))
{
}

Array::Array(const Array& other) : Value(static_cast<const Value&>(other))
{
}

// Other is passed on as a const Value, so this uses Value's copy constructor and other keeps its
// handle; both then refer to the same value.
Array::Array(Array&& other) : Value(static_cast<const Value&>(other))
{
}

Array::Array(std::shared_ptr<Impl> impl) : Value(std::move(impl))
{
}

Array::~Array() = default;

Array::Iterator Array::begin() const
{
   return Iterator(this, 0);
}

void Array::clear()
{
   RapidValue& array = ValueAccess::rapid(*this);
   if (array.IsArray())
      array.Clear();
}

Array::Iterator Array::end() const
{
   return Iterator(this, getSize());
}

// Erasing shifts later elements down one place, so the returned iterator keeps the index and names
// the next element. For example, erasing index 1 of [a,b,c] returns an iterator at index 1, which
// now reads c. An index past the end erases nothing.
Array::Iterator Array::erase(Iterator position)
{
   RapidValue& array = ValueAccess::rapid(*this);
   // A value that is not an array, or an empty array, yields an iterator at index 0, which equals
   // begin() and end().
   if (!array.IsArray() || array.Empty())
      return Iterator(this, 0);
   if (position.index_ >= 0 && position.index_ < array.Size())
      array.Erase(array.Begin() + position.index_);
   return Iterator(this, position.index_);
}

Array::Iterator Array::erase(Iterator first, Iterator last)
{
   RapidValue& array = ValueAccess::rapid(*this);
   if (!array.IsArray() || array.Empty())
      return Iterator(this, 0);
   // Both bounds are clamped into [0, size] and last is kept at or above first. For size 4, first
   // -2 and last 10 erase 0..4; first 3 and last 1 erase nothing and return index 3.
   std::int64_t size = array.Size();
   std::int64_t from = std::min(std::max<std::int64_t>(first.index_, 0), size);
   std::int64_t to = std::min(std::max(last.index_, from), size);
   if (from < to)
      array.Erase(array.Begin() + from, array.Begin() + to);
   return Iterator(this, from);
}

Value Array::getBack() const
{
   unsigned size = getSize();
   // An empty array asks for index 0, which getValueAt turns into a null Value.
   return getValueAt(size == 0 ? 0 : size - 1);
}

Value Array::getFront() const
{
   return getValueAt(0);
}

unsigned Array::getSize() const
{
   const RapidValue& array = ValueAccess::rapid(*this);
   return array.IsArray() ? array.Size() : 0;
}

Value Array::getValueAt(unsigned index) const
{
   RapidValue& array = ValueAccess::rapid(*this);
   // Out of range, or not an array, gives a fresh null Value that is not tied to this document.
   if (!array.IsArray() || index >= array.Size())
      return Value();
   return ValueAccess::elementView(*this, index);
}

bool Array::isEmpty() const
{
   return getSize() == 0;
}

Array& Array::operator=(const Array& other)
{
   Value::operator=(other);
   return *this;
}

Array& Array::operator=(Array&& other) noexcept
{
   Value::operator=(std::move(other));
   return *this;
}

Value Array::operator[](unsigned index) const
{
   return getValueAt(index);
}

void Array::push_back(const Value& value)
{
   RapidValue& array = ValueAccess::rapid(*this);
   if (!array.IsArray())
      return;
   // Copied first: the value may be an element of this array, which growing moves.
   RapidValue copy;
   // Elements sit one level below this array, so an array at depth 998 lets the value nest one
   // level: an empty array fits, but an array holding an array is refused and logged.
   if (!copyInto(copy, ValueAccess::current(value), roomBelow(ValueAccess::depth(*this) + 1)))
   {
      logNestingRefused(ERROR_LOCATION);
      return;
   }
   // PushBack moves copy's content into the new last element, leaving copy null.
   array.PushBack(copy, sharedAllocator());
}

Array::ReverseIterator Array::rbegin() const
{
   return ReverseIterator(end());
}

Array::ReverseIterator Array::rend() const
{
   return ReverseIterator(begin());
}

Object::Object() : Value(newContainerImpl(rapidjson::kObjectType))
{
}

Object::Object(const Object& other) : Value(static_cast<const Value&>(other))
{
}

Object::Object(Object&& other) : Value(static_cast<const Value&>(other))
{
}

Object::Object(std::shared_ptr<Impl> impl) : Value(std::move(impl))
{
}

Object::~Object() = default;

Object::Iterator Object::begin() const
{
   return Iterator(this, 0);
}

void Object::clear()
{
   ValueAccess::rapid(*this).SetObject();
}

Object::Iterator Object::end() const
{
   return Iterator(this, getSize());
}

bool Object::erase(const char* name)
{
   RapidValue& object = ValueAccess::rapid(*this);
   if (!object.IsObject())
      return false;
   // Only the first member of that name is removed when names repeat. EraseMember keeps the order
   // of the rest, and later members shift down one index.
   auto member = findMember(object, name, std::strlen(name));
   if (member == object.MemberEnd())
      return false;
   object.EraseMember(member);
   return true;
}

bool Object::erase(const std::string& name)
{
   return erase(name.c_str());
}

Object::Iterator Object::erase(Iterator position)
{
   RapidValue& object = ValueAccess::rapid(*this);
   if (object.IsObject() && position.index_ >= 0 && position.index_ < object.MemberCount())
      object.EraseMember(object.MemberBegin() + position.index_);
   // The returned iterator keeps the erased index, which now names the following member. An
   // out-of-range index changes nothing.
   return Iterator(this, position.index_);
}

Object::Iterator Object::find(const char* name) const
{
   RapidValue& object = ValueAccess::rapid(*this);
   if (!object.IsObject())
      return end();
   auto member = findMember(object, name, std::strlen(name));
   // A missing name gives MemberEnd, whose offset is MemberCount, so the result equals end().
   return Iterator(this, member - object.MemberBegin());
}

Object::Iterator Object::find(const std::string& name) const
{
   return find(name.c_str());
}

unsigned Object::getSize() const
{
   const RapidValue& object = ValueAccess::rapid(*this);
   return object.IsObject() ? object.MemberCount() : 0;
}

bool Object::hasMember(const char* name) const
{
   RapidValue& object = ValueAccess::rapid(*this);
   return object.IsObject() && findMember(object, name, std::strlen(name)) != object.MemberEnd();
}

bool Object::hasMember(const std::string& name) const
{
   return hasMember(name.c_str());
}

void Object::insert(const std::string& name, const Value& value)
{
   if (!ValueAccess::rapid(*this).IsObject())
      return;
   // Copied first: adding the member may move the storage the value lives in.
   RapidValue copy;
   // Members sit one level below this object, so the room is counted from depth + 1, as for
   // Array::push_back.
   if (!copyInto(copy, ValueAccess::current(value), roomBelow(ValueAccess::depth(*this) + 1)))
   {
      logNestingRefused(ERROR_LOCATION);
      return;
   }
   // Operator[] replaces the first member of that name, or appends a null member when there is
   // none. The copy must be taken before that call, because the call may move the storage the
   // value lives in.
   moveInto(ValueAccess::rapid((*this)[name]), copy);
}

void Object::insert(const Member& member)
{
   insert(member.getName(), member.getValue());
}

bool Object::isEmpty() const
{
   return getSize() == 0;
}

Object& Object::operator=(const Object& other)
{
   Value::operator=(other);
   return *this;
}

Object& Object::operator=(Object&& other) noexcept
{
   Value::operator=(std::move(other));
   return *this;
}

// Looking up a missing name adds it. On {"a":1}, obj["b"] appends "b":null at index 1 and returns
// a view of that null.
Value Object::operator[](const char* name)
{
   RapidValue& object = ValueAccess::rapid(*this);
   if (!object.IsObject())
      return Value();
   std::size_t length = std::strlen(name);
   auto member = findMember(object, name, length);
   if (member == object.MemberEnd())
   {
      // The key's characters are copied with the shared allocator, so the member does not depend
      // on name's storage.
      RapidValue key(name, static_cast<rapidjson::SizeType>(length), sharedAllocator());
      RapidValue null;
      object.AddMember(key, null, sharedAllocator());
      // AddMember appends, so the new member is the last one.
      member = object.MemberEnd() - 1;
   }
   auto index = static_cast<rapidjson::SizeType>(member - object.MemberBegin());
   // The view records the object and the index, so it can find its slot again after later
   // additions move the member storage.
   return ValueAccess::memberView(*this, index);
}

Value Object::operator[](const std::string& name)
{
   return (*this)[name.c_str()];
}

Object::ReverseIterator Object::rbegin() const
{
   return ReverseIterator(end());
}

Object::ReverseIterator Object::rend() const
{
   return ReverseIterator(begin());
}

Object::Member::Member() = default;

Object::Member::Member(std::shared_ptr<Impl> impl) : impl_(std::move(impl))
{
}

const std::string& Object::Member::getName() const
{
   // A default-constructed Member has no Impl and reports an empty name.
   return impl_ ? impl_->name : emptyName();
}

Value Object::Member::getValue() const
{
   if (!impl_)
      return Value();
   // This shares the member's own view rather than allocating a new block.
   return ValueAccess::memberValue(impl_);
}

namespace {

// The iterator has checked the index against the container's size.
Value elementAt(const Array& array, std::int64_t index)
{
   // Operator* picks this overload or the Object one by the container type of the iterator.
   return ValueAccess::elementView(array, static_cast<rapidjson::SizeType>(index));
}

Object::Member elementAt(const Object& object, std::int64_t index)
{
   return ValueAccess::member(object, static_cast<rapidjson::SizeType>(index));
}

} // namespace

namespace detail {

template <typename Container, typename Element>
IndexIterator<Container, Element>::IndexIterator() : container_(nullptr), index_(0)
{
}

template <typename Container, typename Element>
IndexIterator<Container, Element>::IndexIterator(const Container* container, std::int64_t index) :
   container_(container),
   index_(index)
{
}

template <typename Container, typename Element>
Element IndexIterator<Container, Element>::operator*() const
{
   // A null container or an index outside [0, size) dereferences to a default Element, either a
   // null Value or an empty Member.
   if (container_ == nullptr || index_ < 0 || index_ >= container_->getSize())
      return Element();
   return elementAt(*container_, index_);
}

template <typename Container, typename Element>
IndexIterator<Container, Element>& IndexIterator<Container, Element>::operator++()
{
   // Incrementing stops at getSize(), so stepping past end() stays at end().
   if (container_ != nullptr && index_ < container_->getSize())
      ++index_;
   return *this;
}

template <typename Container, typename Element>
IndexIterator<Container, Element> IndexIterator<Container, Element>::operator++(int)
{
   // The postfix form returns the position from before the step.
   IndexIterator previous = *this;
   ++*this;
   return previous;
}

template <typename Container, typename Element>
IndexIterator<Container, Element>& IndexIterator<Container, Element>::operator--()
{
   // Decrementing stops at 0, so stepping before begin() stays at begin().
   if (index_ > 0)
      --index_;
   return *this;
}

template <typename Container, typename Element>
IndexIterator<Container, Element> IndexIterator<Container, Element>::operator--(int)
{
   IndexIterator previous = *this;
   --*this;
   return previous;
}

// Explicit instantiations emit the iterator members defined here for the two element types that
// Array and Object use.
template class IndexIterator<Array, Value>;
template class IndexIterator<Object, Object::Member>;

} // namespace detail

} // namespace velorin::core::json
