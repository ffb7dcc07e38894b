// Strings and exceptions of the runtime layer.
#pragma once

#include <exception>
#include <new>
#include <string>

// An 8-bit byte string: names and messages are bytes, never re-encoded.
using String = std::string;

// Base of every failure the system raises: a message and nothing else.
class Exception : public std::exception {
public:
    explicit Exception(String Message);

    const String& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    String FMessage;
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory();
};

class EInvalidCast : public Exception {
public:
    EInvalidCast();
};

// Replaces the first "%s" of Pattern with Argument.
String Format(const String& Pattern, const String& Argument);

// Runs an allocating step and reports exhaustion of the heap as EOutOfMemory.
template <class TStep>
decltype(auto) WithHeap(TStep&& Step)
{
    try {
        return Step();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}
