#include "SysUtils.h"

#include <utility>

Exception::Exception(String message) : FMessage(std::move(message)) {}

EOutOfMemory::EOutOfMemory() : Exception("Out of memory") {}

EInvalidCast::EInvalidCast() : Exception("Invalid class typecast") {}

String Format(const String& Pattern, const String& Argument)
{
    String result = Pattern;
    const auto at = result.find("%s");
    if (at != String::npos)
        result.replace(at, 2, Argument);
    return result;
}
